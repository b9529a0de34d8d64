// Key bindings as stored with the settings: what is in force after a load, a rebind's swap, and the hints.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

const FILES = ['core/util.js', 'core/tables.js', 'core/state.js', 'core/options.js', 'core/pad.js'];

function load() {
  return loadPage(FILES, { navigator: {}, addEventListener: () => {} });
}

test('stored bindings: valid ones hold, a non-key or a clash falls back to the default, the rest are kept', () => {
  const ctx = load();
  const D = { fwd: 'KeyW', back: 'KeyS', left: 'KeyA', right: 'KeyD', use: 'KeyE', mon: 'Space', doorR: 'KeyE' };
  // [stored, the bindings expected to differ from the defaults above]
  const cases = [
    [null, {}],
    ['KeyW', {}],
    [[1, 2], {}],
    [{ fwd: 'KeyI' }, { fwd: 'KeyI' }],
    [{ fwd: 'KeyI', back: 'Banana' }, { fwd: 'KeyI' }],
    [{ fwd: 'Escape' }, {}],
    [{ fwd: 7, use: 'KeyG' }, { use: 'KeyG' }],
    // A swap as the Controls screen stores it.
    [{ fwd: 'KeyS', back: 'KeyW' }, { fwd: 'KeyS', back: 'KeyW' }],
    // The same key twice in one group: both give way; a third binding stays.
    [{ fwd: 'KeyJ', back: 'KeyJ', use: 'KeyG' }, { use: 'KeyG' }],
    // A key taken from another action's default, alone, gives way.
    [{ left: 'KeyD' }, {}],
    // Giving way can free a clash further on: fwd's default is back's stored key, so back gives way too.
    [{ fwd: 'KeyQ', left: 'KeyQ', back: 'KeyW' }, {}],
    // Groups that never meet may share a key: E interacts in the dark and shuts the right door on the watch.
    [{ mon: 'KeyE', doorR: 'KeyM' }, { mon: 'KeyE', doorR: 'KeyM' }],
    [{ mon: 'KeyE' }, {}],
  ];
  for (const [stored, diff] of cases) {
    const got = ctx.resolveBinds(stored);
    const want = { ...D, ...diff };
    for (const a of Object.keys(want)) assert.equal(got[a], want[a], `${JSON.stringify(stored)}: ${a}`);
  }
});

test('rebinding to a taken key swaps the two and stores only what differs from the defaults', () => {
  const ctx = load();
  ctx.run('SET.binds = null; applyBinds()');
  assert.equal(ctx.rebind('fwd', 'KeyI'), null);
  assert.equal(ctx.rebind('back', 'KeyI'), 'fwd');
  assert.deepEqual({ ...ctx.get('BIND') }.fwd, 'KeyS');
  assert.deepEqual(JSON.parse(JSON.stringify(ctx.get('SET.binds'))), { fwd: 'KeyS', back: 'KeyI' });
  // The pause key lives in both groups, so it swaps with the monitor too.
  assert.equal(ctx.rebind('pause', 'Space'), 'mon');
  assert.equal(ctx.get('BIND.mon'), 'KeyP');
  ctx.run('resetBinds()');
  assert.equal(ctx.get('SET.binds'), null);
  assert.equal(ctx.get('BIND.fwd'), 'KeyW');
});

test('hints name the keys in force, as the keyboard prints them', () => {
  const ctx = load();
  ctx.run('SET.binds = null; applyBinds()');
  assert.equal(ctx.hintTxt(ctx.get('LV')[2].obj), 'Repair the valves (hold E)');
  assert.equal(ctx.hintTxt('{mon}: monitor. {doorL} / {doorR}: doors. {run}, {lookL}, {nope}'),
    'Space: monitor. Q / E: doors. Shift, ←, {nope}');
  ctx.rebind('use', 'Digit7');
  assert.equal(ctx.hintTxt(ctx.get('LV')[5].obj), 'Find Mila (hold 7 to cut her straps)');
  // A French keyboard prints A where the W key sits.
  ctx.run("LAYOUT = new Map([['KeyW', 'z'], ['KeyQ', 'a']])");
  assert.equal(ctx.keyTxt('fwd'), 'Z');
  assert.equal(ctx.keyTxt('doorL'), 'A');
});
