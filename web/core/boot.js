// The start sequence, the last statement of the game script: post-processing, the saved night's
// world as the menu backdrop, the settings, the main menu, then the frame loop; behind the health
// warning, once the warning has painted.

function boot() {
  postInit();
  build();
  applySet();
  mainMenu();
  requestAnimationFrame(loop);
}

// With the health warning up, the world is built once the warning has painted: boot holds the page's one
// thread for about a second, and with the engine and fonts answered at once nothing else lets the browser
// paint before it. A hidden window paints nothing, so it boots at once, or as soon as it is hidden.
function bootAfterWarning() {
  let booted = false;
  const go = () => {
    if (booted) return;
    booted = true;
    boot();
  };
  if (document.visibilityState === 'hidden') return go();
  new PerformanceObserver(go).observe({ type: 'paint', buffered: true });
  addEventListener('visibilitychange', go, { once: true });
  setTimeout(go, 3000); // a paint that never reports itself must not keep the game from starting
}

if (document.getElementById('warn_scr')) bootAfterWarning();
else boot();
