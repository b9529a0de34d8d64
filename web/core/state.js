// The global game state with its initial values and the difficulty (the settings record SET is core/options.js's).
// Progress and settings are filled from storage by core/store.js; the owners named beside each
// variable change them during play.

let level = 1, cyc = 1, maxLvl = 1, NC = 0, RD = 0, LEGACY = false; // progress (store.js)
let grid = null, items = /** @type {Item[]} */ ([]), enemies = /** @type {Unit[]} */ ([]), decor = []; // the night's world (world/)
let state = 'boot';                                                    // game flow (screens.js, flow.js)
let keys = {}, yaw = 0, pitch = 0;                                     // input and look
let bat = 1, sta = 1, got = 0, light = true, fear = 0, heartG = 0, pulseT = 0, elapsed = 0;
let world = null, exitM = null, exitSign = null, exitGlow = null, exitOpen = false;
let lockT = 0, bobT = 0, stepT = 0, dyingT = 0, dyingE = /** @type {Unit} */ (null), ambT = 8;
let backTo = 'main', baseAmb = 0.5, shake = 0, lastClock = '';
let fl = { t: 0, off: false };                                         // flashlight flicker

let dif = 1, EXTU = false;
let FINP = 0;   // a finale won but not yet decided: 1 after night 5, 2 after night 6 (story/cinema.js)
let JX = false; // the next end card owes the player the Extreme announcement (story/cinema.js)
