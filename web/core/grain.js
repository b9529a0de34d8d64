// Film grain over the whole window: a small canvas of grey noise, stretched and blended by the
// style sheet. The frame loop calls grain(now) on every drawn frame; it repaints at most every 70 ms.
// The noise is drawn once, three canvases' worth, from a stream of its own, and each repaint shows a window of
// it at a new place: repainting from Math.random made 20,736 numbers a time, most of a frame's garbage, and moved
// the game's own random stream.

const GRAIN = { cv: /** @type {HTMLCanvasElement} */ (document.getElementById('grain')), ctx: null, img: null,
  px: null, noise: null, rng: mkRng(0x6a17), last: -1e9 };

// Opaque grey pixels as the canvas's bytes read them (red, green, blue, alpha on a little-endian machine).
function grainInit() {
  GRAIN.ctx = GRAIN.cv.getContext('2d');
  GRAIN.img = GRAIN.ctx.createImageData(GRAIN.cv.width, GRAIN.cv.height);
  GRAIN.px = new Uint32Array(GRAIN.img.data.buffer);
  GRAIN.noise = new Uint32Array(3 * GRAIN.px.length);
  for (let i = 0; i < GRAIN.noise.length; i++) {
    const v = (GRAIN.rng() * 256) | 0;
    GRAIN.noise[i] = 0xff000000 | (v << 16) | (v << 8) | v;
  }
}

function grain(now) {
  if (now - GRAIN.last < 70) return;
  GRAIN.last = now;
  if (!GRAIN.img) grainInit();
  const n = GRAIN.px.length;
  const at = Math.floor(GRAIN.rng() * (GRAIN.noise.length - n + 1));
  GRAIN.px.set(GRAIN.noise.subarray(at, at + n));
  GRAIN.ctx.putImageData(GRAIN.img, 0, 0);
}
