// core/calm.js: the Comfort settings at work. The one gate every flashing light passes when flashing is
// reduced, the steady levels of the strobes that then stand still, and the factor every camera effect (head bob,
// fear roll, shake) is scaled by. Writes CALM and the page's `calm` class.

// With flashing reduced the frame's brightness turns at most FLASH_MAX times a second. The gated lights take two
// of those turns at most; the third is left for what cannot wait its turn: a kill, a scene's own cut, the
// player's own switch of the flashlight.
const FLASH_MAX = 3;
const FLASH_GAP = 1000 / (FLASH_MAX - 1); // ms between two changes of the gated lights
const MOTION_K = [0, 0.35, 1]; // camera effects by the Camera motion choice: off, reduced, full

const CALM = { t: -1e9 };       // frame time (ms) of the last change any gated light made

// The rate limiter. g is what one light shows ({ v }), want what it would show now. With flashing reduced a
// change waits until FLASH_GAP has passed since the last change of any gated light, so together they take at
// most two turns a second; a want that passes before its turn is never shown, and the light holds instead.
function flashGate(gate, g, want, now, reduce) {
  if (reduce && g.v !== undefined && want !== g.v) {
    if (now - gate.t < FLASH_GAP) return g.v;
    gate.t = now;
  }
  g.v = want;
  return want;
}

function reduceFlash() {
  return setNum('flash') === 1;
}

// A light whose changes tell the player something (the beam cutting out, night 5's power) on the frame clock.
function calm(g, want) {
  return flashGate(CALM, g, want, LOOP.t, reduceFlash());
}

// The strobing part of a level: as it is, or nothing when flashing is reduced, so the level holds still.
function flick(x) {
  return reduceFlash() ? 0 : x;
}

function motionK() {
  return MOTION_K[setNum('motion')];
}

// The style sheet's blinks (the title, the low battery, the eyes of the prologue) turn into fades.
function calmSet() {
  document.body.classList.toggle('calm', reduceFlash());
}
