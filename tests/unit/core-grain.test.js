// The film grain: every pixel an opaque grey of a uniformly drawn level, new noise at each repaint, and nothing
// drawn from Math.random, whose seeded stream belongs to the game.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

function grainPage() {
  const puts = [];
  const ctx2d = {
    createImageData: (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }),
    putImageData: (img) => puts.push(Uint8Array.from(img.data)),
  };
  const cv = { width: 192, height: 108, getContext: () => ctx2d };
  const math = Object.create(Math);
  math.random = () => { throw new Error('the grain drew from Math.random'); };
  loadPage(['core/util.js', 'core/grain.js'], { Math: math, document: { getElementById: () => cv } })
    .run('grain(1000); grain(1050); grain(1100);');
  return puts;
}

test('each repaint is new noise of opaque greys, levels spread evenly, none from Math.random', () => {
  const puts = grainPage();
  assert.equal(puts.length, 2, 'a repaint at most every 70 ms');
  const [a, b] = puts;
  const bins = new Array(16).fill(0);
  let same = 0;
  for (let i = 0; i < a.length; i += 4) {
    assert.ok(a[i] === a[i + 1] && a[i] === a[i + 2] && a[i + 3] === 255, `pixel ${i / 4} is an opaque grey`);
    bins[a[i] >> 4]++;
    if (a[i] === b[i]) same++;
  }
  const per = a.length / 4 / 16;
  for (const n of bins) assert.ok(Math.abs(n - per) < 0.1 * per, `levels by sixteenths: ${bins}`);
  // Two independent repaints share a level at about one pixel in 256.
  assert.ok(same < a.length / 4 / 50, `${same} pixels kept their level`);
});
