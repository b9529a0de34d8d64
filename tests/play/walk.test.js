// The screen walker on one seed: random presses, clicks, mouse moves and waits on every screen it comes to, with no
// error shown or thrown on any of them, and the main menu reachable through the screens from wherever it stood.
// The walk repeats step for step (its choices and the page's Math.random come from the seed, the clock is stepped),
// so a failure prints a trail that replays with `node tests/play/walker.js --seeds <seed> --steps <steps>`.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const H = require('../e2e/harness');
const { walk } = require('./walker');

const SEED = 22;
const STEPS = 400;
// The screens this walk comes to: the menus and their panels, the licences, a finale with its choice, an ending's
// credits and end card, a closed game opened again, the night and the night watch. Any change to what a screen
// offers changes the walk from there on; the seed is then chosen again to reach them all.
const MAIN = ['warning', 'main menu', 'settings', 'controls', 'controls binding', 'difficulty', 'select night', 'night log',
  'bestiary', 'licences', 'finale', 'final choice', 'credits', 'end card', 'closed', 'play', 'watch'];

let L;
test.before(async () => { L = await H.launch(); });
test.after(async () => { if (L) await L.stop(); });

test('random input on every screen raises no error, and the main menu can always be reached', async () => {
  const r = await walk(L, { seed: SEED, steps: STEPS });
  assert.deepStrictEqual(r.errors, []);
  assert.deepStrictEqual(r.unreachable, []);
  assert.strictEqual(r.steps, STEPS);
  assert.deepStrictEqual(MAIN.filter((s) => !r.screens.includes(s)), [], `screens seen: ${r.screens.join(', ')}`);
});
