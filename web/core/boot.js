// The start sequence, the last statement of the game script: post-processing, the saved night's
// world as the menu backdrop, the settings, the main menu, then the frame loop.

function boot() {
  postInit();
  build();
  applySet();
  mainMenu();
  requestAnimationFrame(loop);
}

boot();
