#!/usr/bin/env node
// Hitch bench: per night at this machine's automatic tier (320x180, software WebGL, stepped clock): the programs
// linked and textures uploaded after the first frame of play, the longest frame of the kill's first frames and
// of the monitor's first opening (night 2) against the median frame of play in the same run, and the garbage
// a frame of play leaves (DevTools' sampling heap profiler, collected objects included; the harness's own
// scripts left out), walking and turning.
'use strict';
const H = require('../tests/e2e/harness');
const { CHEAP } = require('../tests/e2e/units-scene');
const { glCounter, sceneFn, FAST } = require('../tests/e2e/warm-tour');
const { pct, runBench } = require('./common');

const PLAY = 120;  // frames of play walked and timed
// frames walked before, half a minute of play: the page's once-a-frame code is optimised only after a few hundred
// frames, and until then leaves several KB a frame more (at 300, 3 to 5 KB on night 1), the more so under load
const SETTLE = 1800;
const AFTER = 12;
const TOP = Number(process.env.HITCH_TOP || 3);  // frames timed after the kill or the monitor comes up

// Page side: frames stepped one by one, each waited out on the GPU with a one-pixel read-back; wall-clock ms
// (the stepped clock owns performance.now). H.step's frames are not waited out, so the GPU process runs behind
// them: the first read-back waits until it has caught up, else the first timed frame carries their drawing too.
const timeFn = String.raw`
function timedFrames(n, ms) {
  const gl = R.getContext();
  const px = new Uint8Array(4);
  const out = new Float64Array(n);
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
  for (let i = 0; i < n; i++) {
    const t = Date.now();
    __kwStep(1, ms);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    out[i] = Date.now() - t;
  }
  return Array.from(out);
}
`;

async function night(pg, cdp, n) {
  await pg.evaluate((n) => warmScene(n), n);
  await H.step(pg, 1, FAST);
  await pg.evaluate(() => countsClear());
  // Walking and turning: the median frame, and the bytes allocated meanwhile.
  await pg.keyboard.down(n === 2 ? 'ArrowLeft' : 'KeyW');
  if (n !== 2) await pg.keyboard.down('ArrowLeft');
  await H.step(pg, SETTLE, FAST);
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.startSampling',
    { samplingInterval: 512, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true });
  const play = await pg.evaluate(([k, ms]) => timedFrames(k, ms), [PLAY, FAST]);
  const { profile } = await cdp.send('HeapProfiler.stopSampling');
  await pg.keyboard.up('ArrowLeft');
  if (n !== 2) await pg.keyboard.up('KeyW');
  let mon = null;
  if (n === 2) {
    await pg.keyboard.press('Space');
    mon = Math.max(...(await pg.evaluate(([k, ms]) => timedFrames(k, ms), [AFTER, FAST])));
    await pg.keyboard.press('Space');
    await H.step(pg, 3, FAST);
  }
  await pg.evaluate(() => unitInFront());
  const kill = Math.max(...(await pg.evaluate(([k, ms]) => timedFrames(k, ms), [AFTER, FAST])));
  await H.step(pg, 40, 50);
  const c = await pg.evaluate(() => countsNow());
  play.sort((a, b) => a - b);
  return { n, tier: c.tier, links: c.links, uploads: c.uploads, median: pct(play, 0.5), kill, mon,
    kb: bytes(profile.head) / PLAY / 1024, engine: engineBytes(profile.head, false) / PLAY / 1024,
    top: topSites(profile.head), dead: c.state === 'dead' };
}

// '1-6' or '2': the nights to run.
function range(r) {
  const [a, b] = r.split('-').map(Number);
  return Array.from({ length: (b || a) - a + 1 }, (_, i) => a + i);
}

// What the game allocated: the harness's own scripts, which have no URL (the stepped clock, the seeded
// Math.random, this bench's helpers), are left out with the builtins they call; the game runs under them.
function bytes(node, harness = false) {
  const f = node.callFrame;
  const mine = f.scriptId === '0' ? harness : f.url === '';
  return node.children.reduce((s, c) => s + bytes(c, mine), mine ? 0 : node.selfSize);
}

// Of those bytes, what the engine's own code (relayed from its CDN) allocated; a builtin (push, sort) counts for the script calling it.
function engineBytes(node, engine) {
  const url = node.callFrame.url;
  const mine = url ? url.includes('/cdn/') : engine;
  return node.children.reduce((s, c) => s + engineBytes(c, mine), mine ? node.selfSize : 0);
}

// The functions that allocated most, by their own allocations.
function topSites(head) {
  const by = new Map();
  const walk = (node) => {
    const f = node.callFrame;
    const k = (f.functionName || '(anonymous)') + ' ' + f.url.split('/').pop() + ':' + (f.lineNumber + 1);
    by.set(k, (by.get(k) || 0) + node.selfSize);
    node.children.forEach(walk);
  };
  walk(head);
  return [...by].sort((a, b) => b[1] - a[1]).slice(0, TOP)
    .map(([k, v]) => `${k} ${(v / PLAY / 1024).toFixed(1)} KB`).join('; ');
}

runBench({
  manualClock: true, viewport: CHEAP.viewport, init: [glCounter],
  storage: { kw: '6', kw_max: '6', kw_j6: '2', kw_set: JSON.stringify({ gfx: 0 }) },
}, async (pg) => {
  await pg.addScriptTag({ content: sceneFn + timeFn });
  await H.step(pg, 3);
  const cdp = await pg.context().newCDPSession(pg);
  await cdp.send('HeapProfiler.enable');
  console.log(`hitches: ${PLAY} frames of play walked and turned, then the monitor (night 2) and a kill, ` +
    '320x180, software WebGL, stepped clock, the automatic tier of this machine');
  console.log('| night | tier | programs after the first frame | textures after the first frame | median frame ms ' +
    '| kill longest ms | monitor longest ms | garbage KB per frame | of it the engine\'s | most garbage |');
  console.log('|---|---|---|---|---|---|---|---|---|---|');
  for (const n of (process.argv[2] || '1-6').split(',').flatMap(range)) {
    const r = await night(pg, cdp, n);
    if (!r.dead) throw new Error(`night ${n}: the kill did not reach the death screen`);
    console.log(`| ${n} | ${r.tier} | ${r.links} | ${r.uploads} | ${r.median} | ${r.kill} | ` +
      `${r.mon === null ? '–' : r.mon} | ${r.kb.toFixed(1)} | ${r.engine.toFixed(1)} | ${r.top} |`);
  }
});
