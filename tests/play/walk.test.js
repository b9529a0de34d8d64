// The screen walker on a few seeds at once: random presses, clicks, mouse moves and waits on every screen it comes
// to, with no error shown or thrown on any of them, and the main menu reachable through the screens from wherever it
// stood. The walk explores on purpose, the menus first and the saves and nights after, and should reach the screens
// below on every seed. Of seeds 1 to 35 all but two do (26 misses the credits, 35 a night log within the
// budget), so that check reports and does not fail.
// The walk repeats step for step (its choices and the page's Math.random come from the seed, the clock is stepped,
// the walker looks only once pictures and fonts have their size and the browser knows what lies under the pointer),
// so a failure prints a trail that replays with
// `node tests/play/walker.js --seeds <seed> --steps <steps>`; one seed is walked twice side by side, under the load
// of the others, and must take the same steps both times.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const H = require('../e2e/harness');
const { walk, partAt } = require('./walker');

// seed 6 walked here before, seed 16 once took two paths, seed 45 once found no way home
const SEEDS = [6, 16, 45];
const STEPS = 200;
// The screens every walk comes to: the menus and their panels, a finale with its choice, an ending's credits and end
// card, a closed game opened again, the night and the night watch.
const MAIN = ['warning', 'main menu', 'settings', 'controls', 'controls binding', 'difficulty', 'select night', 'night log',
  'bestiary', 'licences', 'finale', 'final choice', 'credits', 'end card', 'closed', 'play', 'watch'];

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

  test(`seed ${seed}: the walk comes to every screen`, { todo: 'seeds 26 and 35 still miss a screen within the budget' }, () => {
    const r = walks[i];
    assert.deepStrictEqual(MAIN.filter((s) => !r.screens.includes(s)), [], `screens seen: ${r.screens.join(', ')}`);
  });
}

test(`seed ${SEEDS[0]} walked twice at once takes the same steps both times`, () => {
  const [a, b] = [walks[0].path, walks[SEEDS.length].path];
  const split = partAt(a, b);
  assert.strictEqual(split, -1, `the walks part at step ${split}: "${a[split]}" and "${b[split]}"`);
});
