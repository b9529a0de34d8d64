// The playtest: the fair bot plays every night at every difficulty over a number of seeds, then the screen walker
// tours the screens; writes the table (win rate, median time to win, causes of death) to build/playtest.md and
// stdout, and ends non-zero on a stall, a page error, a position outside the floor or a walker failure.
//
//   node tests/play/playtest.js [--seeds N] [--first S] [--nights 1-6] [--difs 0-4] [--walks N] [--steps N] [--plant fast-units|slow-player]
'use strict';
const fs = require('fs');
const path = require('path');
const { performance } = require('node:perf_hooks');
const H = require('../e2e/harness');
const { playNight } = require('./bot');
const { walk } = require('./walker');

const DIF_NAMES = ['Easy', 'Normal', 'Hard', 'Nightmare', 'Extreme'];

// A copy of the page with one fault planted, made before the page's own script runs: units twice as fast
// (the speed every unit is made with doubles), or the player at half speed (the walking and running speeds halve).
const PLANTS = {
  'fast-units': () => {
    addEventListener('DOMContentLoaded', () => {
      const orig = window.unitSpeed;
      window.unitSpeed = (...a) => 2 * orig(...a);
    });
  },
  'slow-player': () => {
    addEventListener('DOMContentLoaded', () => {
      const orig = window.move;
      window.move = (o, dx, dz, r) => orig(o, o === cam.position ? dx / 2 : dx, o === cam.position ? dz / 2 : dz, r);
    });
  },
};

function range(s, lo, hi) {
  const out = [];
  for (const part of String(s).split(',')) {
    const [a, b] = part.split('-').map(Number);
    for (let i = a; i <= (b === undefined ? a : b); i++) if (i >= lo && i <= hi) out.push(i);
  }
  return out;
}

function args(argv) {
  const o = { seeds: 3, first: 1, nights: '1-6', difs: '0-4', walks: 2, steps: 3000, plant: null, out: path.join(H.ROOT, 'build', 'playtest.md') };
  for (let i = 0; i < argv.length; i += 2) o[argv[i].replace(/^--/, '')] = argv[i + 1];
  o.seeds = Number(o.seeds);
  o.first = Number(o.first);
  o.walks = Number(o.walks);
  o.steps = Number(o.steps);
  return o;
}

const median = (a) => {
  if (!a.length) return null;
  const s = a.slice().sort((x, y) => x - y), m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
// The run's length on this process's own monotonic clock: the pages run on a stepped clock, and a wall clock
// that the system may set back or forward is no measure of how long the player waited.
const fmtRun = (ms) => {
  const s = Math.round(ms / 1000);
  return s < 60 ? s + ' s' : Math.floor(s / 60) + ' min ' + (s % 60) + ' s';
};
const fmtS = (s) => (s === null ? '–' : Math.floor(s / 60) + ':' + String(Math.floor(s % 60)).padStart(2, '0'));

// Deaths in words: the killer, the cell, what the bot was doing, and how far the objective had come.
function deathWord(r) {
  const who = (r.killer || '?').replace(/^Unit \d+ — /, '');
  return `${who} at (${r.where ? r.where.join(',') : '?'}) ${r.doing}, ${fmtS(r.time)}`;
}

function table(results, nights, difs) {
  const lines = ['| Night | Difficulty | Won | Median time to win | Deaths (killer at cell, doing, when) |', '|---|---|---|---|---|'];
  for (const n of nights) {
    for (const d of difs) {
      const rs = results.filter((r) => r.night === n && r.dif === d);
      const won = rs.filter((r) => r.win);
      const deaths = rs.filter((r) => !r.win && !r.stall).map(deathWord);
      const stalls = rs.filter((r) => r.stall).length;
      lines.push(`| ${n} | ${DIF_NAMES[d]} | ${won.length}/${rs.length} | ${fmtS(median(won.map((r) => r.time)))} | ` +
        `${deaths.join('; ') || '–'}${stalls ? `; ${stalls} stalled` : ''} |`);
    }
  }
  return lines.join('\n');
}

// Nights where the win rate rises from an easier difficulty to a harder one.
function curve(results, nights, difs) {
  const out = [];
  for (const n of nights) {
    const rate = difs.map((d) => {
      const rs = results.filter((r) => r.night === n && r.dif === d);
      return rs.length ? rs.filter((r) => r.win).length / rs.length : null;
    });
    for (let i = 1; i < rate.length; i++) {
      if (rate[i] !== null && rate[i - 1] !== null && rate[i] > rate[i - 1]) {
        out.push(`night ${n}: ${DIF_NAMES[difs[i - 1]]} ${Math.round(100 * rate[i - 1])}% < ${DIF_NAMES[difs[i]]} ${Math.round(100 * rate[i])}%`);
      }
    }
  }
  return out;
}

async function walkerRuns(L, n, steps, faults) {
  for (let seed = 1; seed <= n; seed++) {
    const r = await walk(L, { seed, steps });
    for (const e of r.errors || []) faults.push(`walker seed ${seed}: ${e}`);
    for (const u of r.unreachable || []) faults.push(`walker seed ${seed}: unreachable ${u}`);
  }
}

async function main() {
  const o = args(process.argv.slice(2));
  const nights = range(o.nights, 1, 6), difs = range(o.difs, 0, 4);
  const init = o.plant ? [PLANTS[o.plant]] : [];
  if (o.plant && !PLANTS[o.plant]) throw new Error('unknown plant ' + o.plant);
  const t0 = performance.now();
  const L = await H.launch();
  const results = [], faults = [];
  try {
    for (let seed = o.first; seed < o.first + o.seeds; seed++) {
      for (const night of nights) {
        for (const dif of difs) {
          const r = await playNight(L, { night, dif, seed, init });
          Object.assign(r, { night, dif, seed });
          results.push(r);
          for (const f of r.faults) faults.push(`night ${night} ${DIF_NAMES[dif]} seed ${seed}: ${f}`);
          if (r.stall) faults.push(`night ${night} ${DIF_NAMES[dif]} seed ${seed}: neither won nor lost in ${r.time} s (at ${r.where}, ${r.doing})`);
          console.error(`night ${night} ${DIF_NAMES[dif]} seed ${seed}: ${r.win ? 'won ' + fmtS(r.time) : r.stall ? 'stalled' : 'died: ' + deathWord(r)}`);
        }
      }
    }
    await walkerRuns(L, o.plant ? 0 : o.walks, o.steps, faults);
  } finally {
    await L.stop();
  }
  const took = fmtRun(performance.now() - t0);
  const bumps = curve(results, nights, difs);
  const md = [`# Playtest${o.plant ? ' with the planted fault ' + o.plant : ''}`, '',
    `${o.seeds} seeds per night and difficulty, ${results.length} nights played by the fair bot in ${took}.`, '',
    table(results, nights, difs), '',
    '## Difficulty curve', '', bumps.length ? bumps.map((b) => '- win rate rises: ' + b).join('\n') : 'The win rate never rises from an easier difficulty to a harder one.', '',
    '## Faults', '', faults.length ? faults.map((f) => '- ' + f).join('\n') : 'None.', ''].join('\n');
  fs.mkdirSync(path.dirname(o.out), { recursive: true });
  fs.writeFileSync(o.out, md);
  process.stdout.write(md);
  process.exitCode = faults.length ? 1 : 0;
}

module.exports = { PLANTS };

if (require.main === module) main().catch((e) => {
  console.error(e);
  process.exitCode = 2;
});
