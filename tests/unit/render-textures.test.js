// Painted textures without a browser: each is painted once per key and shared; night 5 has its own wall and floor.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

// A canvas whose context accepts and records every drawing call; counts the canvases made, i.e. the paintings.
// Extra globals (a Math) go to the page.
function textures(globals = {}) {
  const made = { canvases: 0, calls: [] };
  const ctx2d = new Proxy({}, {
    get: (o, k) => (k in o ? o[k] : (...a) => {
      made.calls.push(k + ' ' + a.join(' '));
      return { addColorStop: (...s) => made.calls.push('stop ' + s.join(' ')) };
    }),
    set: (o, k, v) => { made.calls.push(k + ' = ' + v); o[k] = v; return true; },
  });
  function CanvasTexture(image) {
    this.image = image;
    this.repeat = { x: 1, y: 1, set(x, y) { this.x = x; this.y = y; } };
  }
  const ctx = loadPage(['core/util.js', 'world/textures.js'], {
    level: 1,
    document: { createElement() { made.canvases++; return { getContext: () => ctx2d }; } },
    THREE: { CanvasTexture, RepeatWrapping: 1000, sRGBEncoding: 3001 },
    ...globals,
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

test('painting draws nothing from Math.random, and each texture looks the same whatever was painted before', () => {
  // A seeded night's layout must not depend on which textures were painted before it.
  const noRandom = Object.create(Math);
  noRandom.random = () => { throw new Error('painting drew from Math.random'); };
  const makers = [
    ['wallTex', 1], ['floorTex', 1], ['wallTex', 5], ['floorTex', 5], ['ceilTex'], ['bloodTex'], ['rustTex'],
    ['grimeTex'], ['ragTex'], ['plateTex'], ['faceTex', 1, 'mannequin'],
  ];
  // Each maker's drawing calls, painted in the given order on a fresh page whose load drew salt.
  const load = (salt) => ({ getRandomValues: (a) => a.fill(salt) });
  const paint = (order, salt = 7) => {
    const ctx = textures({ Math: noRandom, crypto: load(salt) });
    const out = {};
    for (const [f, n, arg] of order) {
      ctx.level = n || 1;
      const from = ctx.made.calls.length;
      ctx[f](arg);
      out[f + (n || '')] = ctx.made.calls.slice(from);
    }
    return out;
  };
  const forward = paint(makers);
  const backward = paint([...makers].reverse());
  for (const k of Object.keys(forward)) assert.deepEqual(backward[k], forward[k], k);
  assert.notDeepEqual(forward.wallTex1, forward.wallTex5);
  // another load paints new surfaces
  assert.notDeepEqual(paint(makers, 8).wallTex1, forward.wallTex1);
});
