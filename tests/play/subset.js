// Every night can be won: the fair player bot plays each night at Normal from the main menu, through the player's
// inputs only, on a fixed seed, and must reach the exit (or 6 AM). A change that makes a night unwinnable (a unit
// faster, the player slower, an objective out of reach) fails here. `make playtest` runs the whole matrix.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const H = require('../e2e/harness');
const { playNight } = require('./bot');
const { PLANTS } = require('./playtest');

// The seed of each night's game: a seed the bot won with. A seed does not yet always replay the same game.
const SEEDS = { 1: 5, 2: 1, 3: 1, 4: 2, 5: 2, 6: 2 };
const NORMAL = 1;

let L;
before(async () => { L = await H.launch(); });
after(async () => { if (L) await L.stop(); });

// A planted fault in a copy of the page: PLANT=fast-units or PLANT=slow-player must make this file fail.
const init = process.env.PLANT ? [PLANTS[process.env.PLANT]] : [];

for (const night of Object.keys(SEEDS).map(Number)) {
  test(`the fair bot wins night ${night} at Normal`, { timeout: 300000 }, async () => {
    const r = await playNight(L, { night, dif: NORMAL, seed: SEEDS[night], init, maxSec: 420 });
    assert.deepStrictEqual(r.faults, [], 'no page error and no position outside the floor');
    assert.ok(r.win, `night ${night} lost: ${r.stall ? 'stalled' : 'killed by ' + r.killer} at ${r.where} while ${r.doing}`);
  });
}
