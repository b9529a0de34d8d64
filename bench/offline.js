#!/usr/bin/env node
// First start without a network: time from starting the launcher, its cache empty and every CDN out of
// reach, to the main menu's first drawn frame, against a start with the cache filled. Three starts each,
// median and best; the page at 640x360 on the software rasteriser.
'use strict';
const H = require('../tests/e2e/harness');

const STARTS = 3;

async function start(seed) {
  const t0 = Date.now();
  const L = await H.launch({ seed });
  try {
    const P = await H.openPage(L, { init: [H.firstDrawProbe] });
    try {
      P.page.setDefaultTimeout(180000);
      await P.page.waitForFunction(() => window.__kwFirstDraw !== undefined, null, { polling: 50 });
      const first = await P.page.evaluate(() => window.__kwFirstDrawAt);
      if (await P.page.evaluate(() => state) !== 'menu') throw new Error('the page did not reach the menu');
      const err = await H.errors(P.page);
      if (err) throw new Error(`page error: ${err}`);
      return first - t0;
    } finally {
      await P.close();
    }
  } finally {
    await L.stop();
  }
}

(async () => {
  const rows = [];
  for (const [name, seed] of [['offline, empty cache', false], ['cache filled', true]]) {
    const times = [];
    for (let i = 0; i < STARTS; i++) times.push(await start(seed));
    times.sort((a, b) => a - b);
    rows.push(`${name.padEnd(34)} ${(times[1] / 1000).toFixed(2)} s (best ${(times[0] / 1000).toFixed(2)} s)`);
  }
  console.log('\nStart to the main menu\'s first frame (launcher start, browser page, first draw)');
  for (const r of rows) console.log(r);
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
