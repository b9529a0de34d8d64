// The pad's rules that need no browser: the sticks' dead zone, which way a screen's focus is pushed, what a pad adds
// to the intent of a frame, and the hints naming the pad's buttons only while the pad was used last.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

const FILES = ['core/util.js', 'core/tables.js', 'core/state.js', 'core/options.js', 'core/input.js', 'core/pad.js'];

// A standard pad as navigator.getGamepads gives it: buttons held by index, four axes.
function fixture(held = [], axes = [0, 0, 0, 0], mapping = 'standard') {
  const buttons = [];
  for (let i = 0; i < 17; i++) buttons.push({ pressed: held.includes(i), value: held.includes(i) ? 1 : 0 });
  return { connected: true, mapping, buttons, axes };
}

function load() {
  const noop = () => {};
  const ctx = loadPage(FILES, {
    addEventListener: noop,
    document: { addEventListener: noop, getElementById: () => null },
    R: { domElement: { addEventListener: noop } },
    resize: noop,
    navigator: { pads: [], getGamepads() { return this.pads; } },
  });
  ctx.run('var camNight = false, camOn = false;');
  return ctx;
}

const near = (a, b) => Math.abs(a - b) < 1e-9;

test('a stick inside the dead zone is let go; beyond it the push starts from nothing and reaches 1', () => {
  const ctx = load();
  const DZ = ctx.get('PAD_DEAD');
  // [x, y, expected length of the result]
  const cases = [[0, 0, 0], [0.1, 0.1, 0], [DZ, 0, 0], [0, -DZ * 0.99, 0], [1, 0, 1], [0, -1, 1], [Math.SQRT1_2, Math.SQRT1_2, 1],
    [2, 0, 1], [(1 + DZ) / 2, 0, 0.5], [0, -(1 + DZ) / 2, 0.5], [NaN, 0, 0]];
  for (const [x, y, want] of cases) {
    const o = ctx.stickDZ(x, y, { x: 9, y: 9 });
    assert.ok(near(Math.hypot(o.x, o.y), want), `(${x}, ${y}) gave (${o.x}, ${o.y})`);
    // the direction is kept
    if (want) assert.ok(near(Math.atan2(o.y, o.x), Math.atan2(y, x)), `(${x}, ${y}) turned`);
  }
});

test('the D-pad pushes a screen\'s focus before the stick; the stick only past halfway, along its larger axis', () => {
  const ctx = load();
  const down = (...b) => { const a = new Array(16).fill(false); for (const i of b) a[i] = true; return a; };
  // [buttons held, stick x, stick y, direction]
  const cases = [[[], 0, 0, ''], [[12], 0, 0, 'up'], [[13], 0, 0, 'down'], [[14], 0, 0, 'left'], [[15], 0, 0, 'right'],
    [[12], 0, 0.9, 'up'], [[], 0, -0.6, 'up'], [[], 0, 0.6, 'down'], [[], -0.7, 0.2, 'left'], [[], 0.7, -0.69, 'right'],
    [[], 0.4, 0.4, ''], [[0, 1], 0, 0, '']];
  for (const [b, x, y, want] of cases) assert.equal(ctx.navDir(down(...b), x, y), want, `${b} (${x}, ${y})`);
});

test('the pad adds to the keys\' intent: the left stick walks by how far it is pushed, LT runs and A holds', () => {
  const ctx = load();
  const nav = ctx.get('navigator');
  const half = (1 + ctx.get('PAD_DEAD')) / 2; // a stick at this push walks at half speed
  // [pads, keys held, intent fwd, side, run, use]
  const cases = [
    [[], [], 0, 0, false, false],
    [[fixture([], [0, -1, 0, 0])], [], 1, 0, false, false],
    [[fixture([], [0, -half, 0, 0])], [], 0.5, 0, false, false],
    [[fixture([], [half, 0, 0, 0])], [], 0, 0.5, false, false],
    [[fixture([6, 0], [0, 0.1, 0, 0])], [], 0, 0, true, true],
    // a key and the stick the same way are no faster than either
    [[fixture([], [0, -1, 0, 0])], ['KeyW'], 1, 0, false, false],
    [[fixture([], [0, -half, 0, 0])], ['KeyS'], -0.5, 0, false, false],
    // a second, idle pad changes nothing; a pad without the standard mapping is not read
    [[fixture([], [0, -1, 0, 0]), fixture()], [], 1, 0, false, false],
    [[fixture([6], [0, -1, 0, 0], '')], [], 0, 0, false, false],
  ];
  for (const [pads, held, fwd, side, run, use] of cases) {
    nav.pads = pads;
    ctx.run('for (const k in keys) keys[k] = 0;');
    for (const k of held) ctx.get('keys')[k] = 1;
    ctx.run('PAD.n = padPoll();');
    ctx.intentTick();
    const IN = ctx.get('IN');
    const why = JSON.stringify([pads.length, held]);
    assert.ok(near(IN.fwd, fwd) && near(IN.side, side), `${why}: ${IN.fwd}, ${IN.side}`);
    assert.deepEqual([IN.run, IN.use], [run, use], why);
  }
});

test('a button held when its pad appears is not a press', () => {
  const ctx = load();
  const nav = ctx.get('navigator');
  nav.pads = [fixture([0])];
  ctx.run('PAD.n = padPoll();');
  assert.equal(ctx.hit(0), false);
  nav.pads = [fixture([])];
  ctx.run('PAD.n = padPoll();');
  nav.pads = [fixture([0])];
  ctx.run('PAD.n = padPoll();');
  assert.equal(ctx.hit(0), true);
});

test('hints name the pad\'s button while the pad was used last, and the key again after a key', () => {
  const ctx = load();
  ctx.run('function setObj() {}');
  // [action, key, pad]: actions with no button of their own keep their key
  const cases = [['use', 'E', 'A'], ['light', 'F', 'Y'], ['run', 'Shift', 'LT'], ['pause', 'P', 'Start'], ['doorL', 'Q', 'LB'],
    ['camNext', 'D', 'D-pad right'], ['fwd', 'W', 'W']];
  const names = () => cases.map(([a]) => ctx.keyTxt(a));
  assert.deepEqual(names(), cases.map((c) => c[1]));
  ctx.inputKind(true);
  assert.deepEqual(names(), cases.map((c) => c[2]));
  assert.equal(ctx.hintTxt('Hold {use} to turn a valve'), 'Hold A to turn a valve');
  ctx.keyMouseUsed();
  assert.deepEqual(names(), cases.map((c) => c[1]));
});
