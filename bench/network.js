#!/usr/bin/env node
// Starts on networks that do not answer: from the page's request to the main menu drawn with its engine,
// bloom and fonts, and to the health warning's first paint, for the first start (empty data folder) and
// the second (what the first left), under no network at all, a name server that never answers, and
// connections that are taken and never answered, each in a network namespace of its own
// (tests/e2e/network-starts.js). Median of three runs; the ratio is to the same start with no network.
//
//   node bench/network.js [--bin build/karrowen] [--runs 3]
'use strict';
const path = require('path');
const { startsUnder } = require('../tests/e2e/network-starts');

const arg = (name, dflt) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : dflt; };
const BIN = path.resolve(arg('--bin', path.join(__dirname, '..', 'build', 'karrowen')));
const RUNS = Number(arg('--runs', 3));
const NAMES = { none: 'none at all (no route)', dns: 'a name server that never answers', dropped: 'names answer, connections dropped' };

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const s = (ms) => `${(ms / 1000).toFixed(2)} s`;

(async () => {
  const cells = {};
  for (const condition of Object.keys(NAMES)) {
    const runs = [];
    for (let i = 0; i < RUNS; i++) runs.push(await startsUnder(condition, { bin: BIN }));
    cells[condition] = [0, 1].map((k) => ({
      menu: median(runs.map((r) => r.starts[k].menuMs)),
      paint: median(runs.map((r) => r.starts[k].paintMs)),
      worstPaint: Math.max(...runs.map((r) => r.starts[k].paintMs)),
    }));
  }
  console.log(`\nStarts by network (${path.relative(process.cwd(), BIN)}; from the page's request; median of ${RUNS})`);
  console.log('| network | first start: menu | ratio | warning painted | second start: menu | ratio | warning painted |');
  console.log('|---|---|---|---|---|---|---|');
  for (const [condition, name] of Object.entries(NAMES)) {
    const row = cells[condition].map((c, k) => {
      const base = cells.none[k].menu;
      return `${s(c.menu)} | ${(c.menu / base).toFixed(2)} | ${s(c.paint)} (worst ${s(c.worstPaint)})`;
    });
    console.log(`| ${name} | ${row.join(' | ')} |`);
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
