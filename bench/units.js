#!/usr/bin/env node
// Units bench: the time of the per-unit pass (updUnits) with each hunting night's fullest roster (loop 3),
// and the whole frame of night 6 (the night update with all six units, then drawing) at each graphics
// tier, built and drawn as before the draw-call work (parts joined, parts behind walls left out) and as now,
// in one run at 640x360 on the software rasteriser. The game's own loop is stopped first, and the player
// stands at the night's start, so that no kill ends a run.
'use strict';
const { pct, framesFn, runBench } = require('./common');
const { censusFn } = require('../tests/e2e/world-scene');

const PASSES = 2000;  // per-unit passes per night, timed in batches of BATCH (the page clock is coarse)
const BATCH = 20;
const FRAMES = 120;   // frames of night 6 per tier
const WARM = 5;

// In the page: per hunting night, the units' pass timed in batches; microseconds per pass.
function passTimes([passes, batch]) {
  state = 'exited';
  cyc = 3;
  const out = [];
  for (const n of [1, 3, 4, 5, 6]) {
    level = n;
    build();
    const times = [];
    for (let i = 0; i < passes / batch; i++) {
      const t0 = performance.now();
      for (let k = 0; k < batch; k++) updUnits(1 / 60, 0.4);
      times.push(((performance.now() - t0) * 1000) / batch);
    }
    out.push({ night: n, units: enemies.length, times });
  }
  return out;
}

runBench({ viewport: { width: 640, height: 360 }, storage: { kw: '6', kw_max: '6', kw_j6: '2' } }, async (page) => {
  const nights = await page.evaluate(passTimes, [PASSES, BATCH]);
  await page.addScriptTag({ content: framesFn });
  await page.addScriptTag({ content: censusFn });
  const tiers = [];
  for (const t of [0, 1, 2, 3]) {
    for (const join of [false, true]) {
      // Night 6 at loop 1: the night update with all six units, then drawing; "before" builds it unjoined
      // and draws every part, those that walls hide included.
      tiers.push({ t, join, ...(await page.evaluate(([t, f, w, join]) => benchFrames(t, f, w, () => {
        cyc = 1;
        level = 6;
        window.leaveOut = window.leaveOut || hideUnseen;
        hideUnseen = join ? window.leaveOut : () => [];
        if (join) build();
        else buildUnjoined();
      }, () => update(1 / 60)), [t, FRAMES, WARM, join])) });
    }
  }
  console.log('Units bench, 640x360, Chromium on the software rasteriser');
  console.log('per-unit pass (updUnits), loop 3 rosters, µs per pass');
  console.log('night  units  median   p95');
  for (const r of nights) {
    const s = r.times.sort((a, b) => a - b);
    console.log(`${String(r.night).padEnd(7)}${String(r.units).padEnd(7)}${pct(s, 0.5).toFixed(1).padStart(6)}${pct(s, 0.95).toFixed(1).padStart(7)}`);
  }
  console.log('');
  console.log('night 6 frame (update + draw), ms, before and after the draw-call work');
  console.log('tier  label          median  p95');
  for (const r of tiers) {
    const s = r.times.sort((a, b) => a - b);
    console.log(`${String(r.t).padEnd(6)}${(r.label + (r.join ? ' after' : ' before')).padEnd(15)}` +
      `${pct(s, 0.5).toFixed(2).padStart(6)}${pct(s, 0.95).toFixed(2).padStart(7)}`);
  }
});
