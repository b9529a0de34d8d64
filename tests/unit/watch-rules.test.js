// Night-watch rules that need no browser: when a roaming unit heads for a door as the night goes on.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

// Enough of a document for the overlay and status line the file makes when it loads.
function el() {
  return { classList: { toggle() {} }, appendChild: (c) => c, style: {}, textContent: '', innerHTML: '' };
}
const documentStub = { createElement: el, head: el(), querySelector: el };

function watch() {
  return loadPage(['core/util.js', 'core/tables.js', 'units/watch.js'], { document: documentStub });
}

test('the approach chance: a grace period, then growing with the night up to its cap; the Mobile a little shyer', () => {
  const ctx = watch();
  const rows = [
    // [difficulty, seconds played, kind, chance]
    [1, 21.7, '', 0],         // Normal's grace is 25 / 1.15 = 21.74 s
    [1, 21.8, '', (0.05 + 0.8 * 21.8 / 200) * 1.15],
    [1, 50, '', 0.2875],
    [1, 100, '', 0.5175],
    [1, 150, '', 0.7475],
    [1, 187.5, '', 0.92],     // the cap from 93.75 % of the night on
    [1, 199, '', 0.92],
    [1, 150, 'mobile', 0.7475 * 0.9],
    [0, 24.9, '', 0],
    [0, 50, '', 0.25],
    [0, 100, '', 0.45],
    [0, 150, '', 0.65],
    [0, 200, '', 0.85],
  ];
  for (const [dif, t, kind, want] of rows) {
    ctx.run(`dif = ${dif}; elapsed = ${t};`);
    const got = ctx.approachChance({ kind }, t / ctx.get('NT'));
    assert.ok(Math.abs(got - want) < 1e-9, `${ctx.get('DF().name')} at ${t} s ${kind}: ${got}, want ${want}`);
  }
});
