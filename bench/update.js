#!/usr/bin/env node
// Update bench: the script time of one update(dt) call in play, median and 95th percentile, on nights 1, 3, 4, 5
// and 6 with their full rosters, the player walking with the flashlight on, all in one run. Drawing is not part of
// it: the calls run back to back inside one task, so the frame loop never draws in between.
'use strict';
const { runBench } = require('./common');

const CALLS = 600;
const WARM = 60;

// In the page: starts each night and times update(0.05) calls one by one. The player walks and turns slowly;
// a unit that kills is ignored and the player put back at the start, so every call is one of play.
function measure([calls, warm]) {
  const out = [];
  for (const n of [1, 3, 4, 5, 6]) {
    level = n;
    startNight();
    keys.KeyW = 1;
    light = true;
    const times = [];
    for (let i = 0; i < warm + calls; i++) {
      bat = 1;
      yaw += 0.01;
      const t0 = performance.now();
      update(0.05);
      const t = performance.now() - t0;
      if (i >= warm) times.push(t);
      if (state !== 'play') {
        state = 'play';
        cam.position.set(6, 1.6, 6);
      }
    }
    keys.KeyW = 0;
    times.sort((a, b) => a - b);
    out.push({ night: n, units: enemies.length, med: times[times.length >> 1], p95: times[Math.floor(times.length * 0.95)] });
  }
  state = 'exited';
  return out;
}

runBench({ storage: { kw_j6: '2', kw_dif: '1' } }, async (page) => {
  await page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
  const rows = await page.evaluate(measure, [CALLS, WARM]);
  console.log(`update: one update(0.05) in play, script time, ${CALLS} calls per night (Normal, walking, flashlight on)`);
  console.log('night  units  median ms  p95 ms');
  for (const r of rows) {
    console.log(`${String(r.night).padStart(5)}  ${String(r.units).padStart(5)}  ${r.med.toFixed(3).padStart(9)}  ${r.p95.toFixed(3).padStart(6)}`);
  }
});
