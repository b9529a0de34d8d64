// Painted textures without a browser: each is painted once per key and shared; night 5 has its own wall and floor.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

// A canvas whose context accepts every drawing call; counts the canvases made, i.e. the paintings.
function textures() {
  const made = { canvases: 0 };
  const ctx2d = new Proxy({}, {
    get: (o, k) => (k in o ? o[k] : (k.startsWith('create') ? () => ({ addColorStop() {} }) : () => {})),
    set: (o, k, v) => { o[k] = v; return true; },
  });
  function CanvasTexture(image) {
    this.image = image;
    this.repeat = { x: 1, y: 1, set(x, y) { this.x = x; this.y = y; } };
  }
  const ctx = loadPage(['core/util.js', 'world/textures.js'], {
    level: 1,
    document: { createElement() { made.canvases++; return { getContext: () => ctx2d }; } },
    THREE: { CanvasTexture, RepeatWrapping: 1000, sRGBEncoding: 3001 },
  });
  ctx.made = made;
  return ctx;
}

test('night 5 paints its own wall and floor; the other nights share one pair', () => {
  const ctx = textures();
  const first = [ctx.wallTex(), ctx.floorTex()];
  ctx.level = 2;
  assert.deepEqual([ctx.wallTex(), ctx.floorTex()], first, 'night 2 reuses night 1');
  ctx.level = 5;
  const archive = [ctx.wallTex(), ctx.floorTex()];
  assert.notEqual(archive[0], first[0]);
  assert.notEqual(archive[1], first[1]);
  ctx.level = 1;
  assert.deepEqual([ctx.wallTex(), ctx.floorTex()], first, 'back on night 1 nothing is repainted');
  assert.equal(ctx.made.canvases, 4);
});

test('every maker paints once per key', () => {
  const ctx = textures();
  const makers = [
    ['ceilTex'], ['bloodTex'], ['glowTex'], ['rustTex'], ['grimeTex'], ['ragTex'], ['plateTex'],
    ['signTex', true], ['signTex', false], ['faceTex', 'mannequin'],
  ];
  const once = makers.map(([f, a]) => ctx[f](a));
  const again = makers.map(([f, a]) => ctx[f](a));
  assert.equal(ctx.made.canvases, makers.length);
  once.forEach((t, i) => assert.equal(again[i], t, makers[i].join(' ')));
  assert.notEqual(ctx.signTex(true), ctx.signTex(false), 'open and closed signs are two textures');
});

test('textures repeat as laid out: floor and ceiling once per cell, the rest once', () => {
  const ctx = textures();
  const cases = [['wallTex', 1], ['floorTex', 21], ['ceilTex', 21], ['bloodTex', 1], ['rustTex', 1]];
  for (const [f, n] of cases) {
    const t = ctx[f]();
    assert.deepEqual([t.repeat.x, t.repeat.y, t.wrapS, t.wrapT, t.encoding, t.anisotropy],
      [n, n, 1000, 1000, 3001, 4], f);
  }
});
