// The ending scenes' timing and framing: the push-in zoom, the workshop's light and the order in which the
// units lose power, the units closing in, and the factory's windows and sign.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('./load');

// A 2D context that keeps the current transform and records every filled rectangle where it lands.
function fakeContext() {
  let m = [1, 0, 0, 1, 0, 0];
  const stack = [];
  const rects = [];
  const grad = { addColorStop() {} };
  const apply = (x, y) => [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
  const c = {
    rects,
    canvas: { width: 0, height: 0 },
    save() { stack.push(m.slice()); },
    restore() { m = stack.pop(); },
    translate(x, y) { m[4] += m[0] * x + m[2] * y; m[5] += m[1] * x + m[3] * y; },
    scale(x, y) { m[0] *= x; m[1] *= x; m[2] *= y; m[3] *= y; },
    fillRect(x, y, w, h) {
      const [x0, y0] = apply(x, y);
      const [x1, y1] = apply(x + w, y + h);
      rects.push({ x0, y0, x1, y1, style: c.fillStyle });
    },
    createLinearGradient: () => grad,
    createRadialGradient: () => grad,
  };
  for (const k of ['beginPath', 'arc', 'fill', 'moveTo', 'lineTo', 'closePath', 'stroke', 'rotate', 'setTransform',
    'ellipse', 'fillText', 'clearRect', 'drawImage']) c[k] = () => {};
  return c;
}

// scenes.js alone: images that never load, no document needed until a darkened sprite is drawn.
function loadScenes() {
  class Image {}
  return loadPage(['story/scenes.js'], { Image });
}

const S = loadScenes();
const WS_U = S.get('WS_U');
const F = { dust: [], stars: [], ord: [] };

test('the frame pushes in about its centre: not at all at the start, by 7 % at the end', () => {
  const W = 800;
  const H = 500;
  for (const [p, z] of [[0, 1], [0.5, 1.035], [1, 1.07]]) {
    const c = fakeContext();
    S.drawScene(c, W, H, { id: 'dust', p: {} }, 0, p, F, 0);
    // the backdrop fill, the first rectangle after the black: the plain room filling the stage
    const r = c.rects[1];
    const near = (a, b) => Math.abs(a - b) < 1e-6;
    assert.ok(near(r.x1 - r.x0, W * z) && near(r.y1 - r.y0, H * z), `p ${p}: ${r.x1 - r.x0} x ${r.y1 - r.y0}`);
    assert.ok(near((r.x0 + r.x1) / 2, W / 2) && near((r.y0 + r.y1) / 2, H / 2), `p ${p}: centred`);
  }
});

test('when the power goes off, the units go dark one by one in tableau order, Foreman first, Mobile last', () => {
  assert.strictEqual(WS_U[0].k, 'foreman');
  assert.strictEqual(WS_U[6].k, 'mobile');
  const q = { mode: 'off' };
  for (let i = 0; i < 7; i++) {
    const at = (i + 0.5) / 7;
    assert.strictEqual(S.wsOn(q, i, 0, at - 0.001), 1, `unit ${i} still on just before p ${at.toFixed(3)}`);
    assert.strictEqual(S.wsOn(q, i, 0, at + 0.001), 0, `unit ${i} dark just after p ${at.toFixed(3)}`);
  }
  assert.ok(S.wsLight(q, 0, 0.76) > 0);
  assert.strictEqual(S.wsLight(q, 0, 0.77), 0, 'the light is gone by p 0.77');
  assert.strictEqual(S.wsLight(q, 0, 1), 0);
});

test('after the switch is pressed at 13.3 s the units dim in turn from 13.6 s to 16.3 s, all dark by 17.1 s', () => {
  const q = { mode: 'press', pt: 13300 };
  const rows = [
    // [unit, ms, power]
    [0, 13600, 1],
    [0, 14000, 0.5],
    [0, 14400, 0],
    [1, 14050, 1],
    [1, 14450, 0.5],
    [6, 16300, 1],
    [6, 16700, 0.5],
    [6, 17100, 0],
  ];
  for (const [i, t, on] of rows) assert.ok(Math.abs(S.wsOn(q, i, t, 0) - on) < 1e-9, `unit ${i} at ${t} ms`);
  for (let i = 0; i < 7; i++) {
    assert.strictEqual(S.wsOn(q, i, 13599, 0), 1, `unit ${i} is up before the press takes`);
    assert.strictEqual(S.wsOn(q, i, 17100, 0), 0, `unit ${i} is dark by 17.1 s`);
  }
  // the other modes keep every unit running
  for (const mode of ['wait', 'close']) assert.strictEqual(S.wsOn({ mode }, 3, 20000, 0.9), 1, mode);
});

test('the units close in over 38 s by default, about 37 % of the way after a 14-s scene', () => {
  assert.ok(Math.abs(S.wsClose({ mode: 'close' }, 14000) - 0.368) < 0.001);
  assert.strictEqual(S.wsClose({ mode: 'close', cs: 7000 }, 14000), 1);
  assert.strictEqual(S.wsClose({ mode: 'wait' }, 14000), 0);
});

test('the factory sign is lit for the first half of the scene; windows go dark in their random order', () => {
  assert.strictEqual(S.signLit(0.49), true);
  assert.strictEqual(S.signLit(0.51), false);
  const ord = [...Array(50).keys()].reverse();
  // window 0 has the last threshold (49/50), window 49 the first (0)
  assert.strictEqual(S.windowState(ord, 0, 0), 1);
  assert.strictEqual(S.windowState(ord, 49, 0.1), 0);
  assert.strictEqual(S.windowState(ord, 0, 0.8), 1);
  assert.strictEqual(S.windowState(ord, 0, 0.875), -1, 'flickers near its threshold');
  for (let i = 0; i < 50; i++) assert.strictEqual(S.windowState(ord, i, 1), 0, `window ${i} dark at the end`);
});

test('easing runs from 0 to 1 through the middle, symmetric', () => {
  for (const [k, v] of [[0, 0], [0.25, 0.125], [0.5, 0.5], [0.75, 0.875], [1, 1]]) assert.strictEqual(S.ez(k), v);
});
