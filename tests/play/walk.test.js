// The screen walker on a few seeds at once: random presses, clicks, mouse moves and waits on every screen it comes
// to, with no error shown or thrown on any of them, and the main menu reachable through the screens from wherever it
// stood. The walk explores on purpose, the menus first and the saves and nights after, and reaches the screens below
// on every seed.
// The walk repeats step for step (its choices and the page's Math.random come from the seed, the clock is stepped,
// the walker looks only once pictures and fonts have their size and the browser knows what lies under the pointer),
// so a failure prints a trail that replays with
// `node tests/play/walker.js --seeds <seed> --steps <steps>`; one seed is walked twice side by side, under the load
// of the others, and must take the same steps both times.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const H = require('../e2e/harness');
const { walk, partAt, missed } = require('./walker');

// seed 6 walked here before, seed 16 once took two paths, seed 45 once found no way home
const SEEDS = [6, 16, 45];
const STEPS = 200;

let L;
let walks;
test.before(async () => {
  L = await H.launch();
  walks = await Promise.all(SEEDS.concat(SEEDS[0]).map((seed) => walk(L, { seed, steps: STEPS })));
});
test.after(async () => { if (L) await L.stop(); });

for (const [i, seed] of SEEDS.entries()) {
  test(`seed ${seed}: random input on every screen raises no error, and the main menu can always be reached`, () => {
    const r = walks[i];
    assert.deepStrictEqual(r.errors, []);
    assert.deepStrictEqual(r.unreachable, []);
    assert.strictEqual(r.steps, STEPS);
  });

  test(`seed ${seed}: the walk comes to every screen`, () => {
    const r = walks[i];
    assert.deepStrictEqual(missed(r), [], `screens seen: ${r.screens.join(', ')}`);
  });
}

test(`seed ${SEEDS[0]} walked twice at once takes the same steps both times`, () => {
  const [a, b] = [walks[0].path, walks[SEEDS.length].path];
  const split = partAt(a, b);
  assert.strictEqual(split, -1, `the walks part at step ${split}: "${a[split]}" and "${b[split]}"`);
});
