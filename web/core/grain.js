// Film grain over the whole window: a small canvas of grey noise, stretched and blended by the
// style sheet. The frame loop calls grain(now) on every drawn frame; it repaints at most every 70 ms.

const GRAIN = { cv: /** @type {HTMLCanvasElement} */ (document.getElementById('grain')), ctx: null, img: null,
  last: -1e9 };

function grain(now) {
  if (now - GRAIN.last < 70) return;
  GRAIN.last = now;
  if (!GRAIN.img) {
    GRAIN.ctx = GRAIN.cv.getContext('2d');
    GRAIN.img = GRAIN.ctx.createImageData(GRAIN.cv.width, GRAIN.cv.height);
  }
  const d = GRAIN.img.data;
  for (let i = 0; i < d.length; i += 4) {
    const v = (Math.random() * 256) | 0;
    d[i] = d[i + 1] = d[i + 2] = v;
    d[i + 3] = 255;
  }
  GRAIN.ctx.putImageData(GRAIN.img, 0, 0);
}
