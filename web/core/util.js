// Small helpers every file of the page uses: element lookup and uniform randomness.
// Writes no globals besides these functions.

function $(sel) { return document.querySelector(sel); }
function rnd(n) { return Math.floor(Math.random() * n); }
function rr(a, b) { return a + Math.random() * (b - a); }
function clamp(v, a, b) { return Math.max(a, Math.min(b, v)); }
function lerp(a, b, t) { return a + (b - a) * t; }
