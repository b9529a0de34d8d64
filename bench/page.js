#!/usr/bin/env node
// Page bench: time from navigation to the first rendered frame, then the frame time of the lit test corridor
// at each graphics tier, 300 frames each, at 640x360 on the software rasteriser, all in one run.
// A frame here is what the loop draws: the dust drift and renderFrame, waited out with a one-pixel read-back.
'use strict';
const { pct, framesFn, runBench } = require('./common');
const { litScene, drawAndMeasure } = require('../tests/e2e/render-scene');
const { firstDrawProbe } = require('../tests/e2e/harness');

const FRAMES = 300;
// The tiers take turns in rounds, so that load from other processes falls on all of them alike.
const ROUNDS = 6;
const WARM = 5;

// Page side: one drawScene of the workshop tableau (seven units, Mila at the switch) at 1280x720, waited
// out with a one-pixel read-back, once every sprite has loaded; then the finMusic call that schedules the
// whole finale score, on an offline graph so that nothing plays.
async function sceneCosts(frames) {
  await Promise.all(Object.values(SPR).map((e) => e.img.decode()));
  const cv = document.createElement('canvas');
  cv.width = 1280;
  cv.height = 720;
  const c = cv.getContext('2d');
  const F = { dust: [], stars: [], ord: [] };
  for (let i = 0; i < 110; i++) F.dust.push({ x: Math.random(), y: Math.random(), vx: 0.005, vy: -0.02, r: 1.5, a: 0.5 });
  const S = { id: 'workshop', p: { mode: 'wait', mila: true } };
  const draw = [];
  for (let i = 0; i < frames + 5; i++) {
    const t0 = performance.now();
    drawScene(c, 1280, 720, S, 1000 + 16.7 * i, 0.3, F, 1 / 60);
    c.getImageData(0, 0, 1, 1);
    if (i >= 5) draw.push(performance.now() - t0);
  }
  const music = [];
  const keep = Object.assign({}, AU);
  try {
    for (let i = 0; i < 5; i++) {
      auBuses(new OfflineAudioContext(1, 8000, 8000));
      const t0 = performance.now();
      finMusic();
      music.push(performance.now() - t0);
      finMusicStop();
    }
  } finally {
    for (const k of Object.keys(AU)) delete AU[k];
    Object.assign(AU, keep);
  }
  return { draw, music };
}

runBench({ viewport: { width: 640, height: 360 }, init: [firstDrawProbe] }, async (page) => {
  // Until the frame loop exists the page draws nothing by itself.
  await page.waitForFunction(() => window.__kwFirstDraw !== undefined || typeof loop !== 'function',
    null, { timeout: 60000 });
  const first = await page.evaluate(() => window.__kwFirstDraw);
  await page.addScriptTag({ content: `${litScene}\n${drawAndMeasure}\n${framesFn}` });
  const rows = [0, 1, 2, 3].map((t) => ({ t, times: [] }));
  for (let round = 0; round < ROUNDS; round++) {
    for (const row of rows) {
      const r = await page.evaluate(([t, f, w]) => benchFrames(t, f, w, litScene), [row.t, FRAMES / ROUNDS, WARM]);
      row.times.push(...r.times);
      Object.assign(row, { pr: r.pr, chain: r.chain, label: r.label });
    }
  }
  for (const row of rows) {
    const s = row.times.sort((a, b) => a - b);
    Object.assign(row, { med: pct(s, 0.5), p95: pct(s, 0.95) });
  }
  console.log('Page bench, 640x360, Chromium on the software rasteriser');
  console.log('navigation to first rendered frame: ' +
    (first === undefined ? 'none (the page has no frame loop)' : `${first.toFixed(0)} ms`));
  console.log('');
  console.log('tier  label    pixel ratio  chain  median ms  p95 ms');
  for (const r of rows) {
    console.log(`${String(r.t).padEnd(6)}${r.label.padEnd(9)}${String(r.pr).padEnd(13)}` +
      `${(r.chain ? 'on' : 'off').padEnd(7)}${r.med.toFixed(2).padStart(9)}${r.p95.toFixed(2).padStart(8)}`);
  }
  const sc = await page.evaluate(sceneCosts, 200);
  const d = sc.draw.sort((a, b) => a - b);
  const m = sc.music.sort((a, b) => a - b);
  console.log('');
  console.log(`ending scene, workshop tableau at 1280x720: median ${pct(d, 0.5).toFixed(2)} ms, p95 ${pct(d, 0.95).toFixed(2)} ms`);
  console.log(`finale score scheduled by finMusic: median ${pct(m, 0.5).toFixed(1)} ms, worst ${m[m.length - 1].toFixed(1)} ms`);
});
