// Small helpers every file of the page uses: element lookup, uniform randomness and plane distances.
// Writes no globals besides these functions.

function $(sel) { return document.querySelector(sel); }
function rnd(n) { return Math.floor(Math.random() * n); }
function rr(a, b) { return a + Math.random() * (b - a); }
function clamp(v, a, b) { return Math.max(a, Math.min(b, v)); }
function lerp(a, b, t) { return a + (b - a) * t; }
// The length of (x, y). Math.hypot answers with a boxed number, garbage at every call from code run each frame.
function hyp(x, y) { return Math.sqrt(x * x + y * y); }
// A stream of its own (mulberry32) for what must not draw from Math.random: painting a texture or the film grain
// would otherwise shift what a seeded night draws next. Returns uniform numbers in [0, 1).
function mkRng(seed) {
  let s = seed >>> 0;
  return function () {
    s = (s + 0x6d2b79f5) | 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
