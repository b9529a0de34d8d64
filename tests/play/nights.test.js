// Every night can be won: the fair player bot plays each night at Normal from the main menu, through the player's
// inputs only, on a fixed seed, and must reach the exit (or 6 AM). A change that makes a night unwinnable (a unit
// faster, the player slower, an objective out of reach) fails here. `make playtest` runs the whole matrix.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const H = require('../e2e/harness');
const { playNight } = require('./bot');
const { PLANTS } = require('./playtest');

// The seed of each night's game: a seed the bot won with. A seed replays the same night decision for decision.
const SEEDS = { 1: 5, 2: 1, 3: 2, 4: 1, 5: 2, 6: 3 };
const NORMAL = 1;
const REPLAYED = 3; // a night with chases, whose music is timed on the audio clock and draws from Math.random

let L;
before(async () => { L = await H.launch(); });
after(async () => { if (L) await L.stop(); });

// A planted fault in a copy of the page: PLANT=fast-units or PLANT=slow-player must make this file fail.
const init = process.env.PLANT ? [PLANTS[process.env.PLANT]] : [];

// The bot's decisions, a line each (time, place, look, keys held, goal, units seen, captions), by night.
const logs = {};
function play(night) {
  const lines = [];
  return playNight(L, { night, dif: NORMAL, seed: SEEDS[night], init, maxSec: 420, log: (l) => lines.push(l) })
    .then((r) => ({ ...r, lines }));
}

for (const night of Object.keys(SEEDS).map(Number)) {
  test(`the fair bot wins night ${night} at Normal`, { timeout: 300000 }, async () => {
    const r = await play(night);
    logs[night] = r.lines;
    assert.deepStrictEqual(r.faults, [], 'no page error and no position outside the floor');
    assert.ok(r.win, `night ${night} lost: ${r.stall ? 'stalled' : 'killed by ' + r.killer} at ${r.where} while ${r.doing}`);
  });
}

// Whatever the machine's load, the browser's timing or the audio clock, a seeded night is the same game: otherwise
// the tests above could lose a night on a correct game.
test(`night ${REPLAYED} played again on its seed makes the same decisions`, { timeout: 300000 }, async () => {
  const first = logs[REPLAYED] || (await play(REPLAYED)).lines;
  const again = (await play(REPLAYED)).lines;
  assert.ok(again.length > 100, 'the night was played');
  const at = [...Array(Math.max(first.length, again.length)).keys()].find((i) => first[i] !== again[i]);
  assert.strictEqual(at, undefined, `first difference at decision ${at}:\n  ${first[at]}\n  ${again[at]}`);
});
