// The start sequence, the last statement of the game script: post-processing, the saved night's
// world as the menu backdrop, the settings, the main menu, then the frame loop.

function boot() {
  postInit();
  // Until world assembly and the frame loop land, the sequence runs as far as what exists.
  if (typeof build === 'function') build();
  applySet();
  mainMenu();
  if (typeof loop === 'function') requestAnimationFrame(loop);
}

boot();
