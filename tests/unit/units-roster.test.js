// Which units each night holds in each loop, and how fast they are, against the game's tables.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

const ctx = loadPage(['core/util.js', 'core/tables.js', 'core/state.js', 'core/options.js', 'units/roster.js', 'core/death.js']);

// Identity words as the roster names them: colossus is the Foreman, doll the Husk.
const ROWS = [
  [1, 1, ['stalker']],
  [1, 2, ['stalker', 'mobile']],
  [1, 3, ['stalker', 'mobile', 'doll']],
  [1, 7, ['stalker', 'mobile', 'doll']],
  [2, 1, ['stalker', 'mobile']],
  [2, 3, ['stalker', 'mobile']],
  [3, 1, ['colossus']],
  [3, 2, ['colossus', 'doll']],
  [3, 3, ['colossus', 'doll', 'stalker']],
  [4, 1, ['mannequin', 'mannequin', 'mannequin']],
  [4, 2, ['mannequin', 'mannequin', 'mannequin', 'stalker']],
  [4, 4, ['mannequin', 'mannequin', 'mannequin', 'stalker', 'colossus']],
  [5, 1, ['doll']],
  [5, 3, ['doll']],
  [6, 1, ['stalker', 'doll', 'mobile', 'colossus', 'understudy', 'archivist']],
  [6, 3, ['stalker', 'doll', 'mobile', 'colossus', 'understudy', 'archivist']],
];

test('the roster of each night and loop', () => {
  for (const [night, loop, want] of ROWS) {
    assert.deepEqual([...ctx.rosterList(night, loop)], want, `night ${night}, loop ${loop}`);
  }
});

test('a roster list is fresh every time: appending the loop units never grows the table', () => {
  ctx.rosterList(1, 3).push('x');
  assert.deepEqual([...ctx.rosterList(1, 1)], ['stalker']);
  assert.deepEqual([...ctx.rosterList(1, 3)], ['stalker', 'mobile', 'doll']);
});

test('every identity word names a type and kind that the unit code knows', () => {
  const U = ctx.get('UNIT');
  const want = {
    stalker: ['stalker', ''], archivist: ['stalker', 'archivist'], colossus: ['colossus', 'colossus'],
    doll: ['doll', 'doll'], mannequin: ['doll', 'mannequin'], mobile: ['doll', 'mobile'], understudy: ['doll', 'understudy'],
  };
  for (const [w, [type, kind]] of Object.entries(want)) assert.deepEqual([U[w].type, U[w].kind], [type, kind], w);
});

// Worked speeds: Normal is speed factor 1.04 with bonus 1, Extreme 1.28 with bonus 0.
test('unit speeds by night, difficulty and identity', () => {
  const rows = [
    [1, 1, 'stalker', '', 2.392],
    [3, 1, 'colossus', 'colossus', 2.679],
    [4, 1, 'doll', 'mannequin', 3.38],
    [5, 1, 'doll', 'doll', 3.432],
    [1, 4, 'stalker', '', 2.944],
    [3, 4, 'colossus', 'colossus', 2.944],
    [4, 4, 'doll', 'mannequin', 3.328],
    [5, 4, 'doll', 'doll', 4.224],
    [2, 0, 'stalker', '', 2.6],            // 2 + 0.3 x night
    [4, 0, 'stalker', '', 3],              // capped at 3 from night 4
    [6, 1, 'stalker', '', 3 * 1.04 * 0.75],
    [6, 1, 'stalker', 'archivist', 3 * 1.04 * 0.75 * 1.16],
    [6, 1, 'doll', 'understudy', 3.3 * 1.04 * 0.75],
  ];
  for (const [night, dif, type, kind, want] of rows) {
    ctx.run(`level = ${night}; dif = ${dif}`);
    const v = ctx.unitSpeed(type, kind);
    assert.ok(Math.abs(v - want) < 5e-4, `night ${night} dif ${dif} ${type}/${kind}: ${v}, want ${want}`);
  }
});

test('time on the death screen is minutes and two-digit seconds, fraction dropped', () => {
  for (const [s, want] of [[75.9, '1:15'], [5, '0:05'], [0, '0:00'], [59.99, '0:59'], [600, '10:00'], [3671, '61:11']]) {
    assert.equal(ctx.fmtT(s), want, String(s));
  }
});
