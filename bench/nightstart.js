#!/usr/bin/env node
// Night-start bench: from the click that starts a night to its first drawn frame, for every night, at 640x360 on
// the software rasteriser: "Continue — Night n" in the main menu for nights 2 to 6 (night 1 has no Continue; it
// starts from its card in Select Night). Each night is started from a fresh page whose saved game is on that
// night, three times; the median is reported, with the share of it that the warm-up (`warmNight`) took.
'use strict';
const H = require('../tests/e2e/harness');
const { pct } = require('./common');

const ROUNDS = 3;

// Runs in the page before its scripts: notes the first frame drawn while a night is in play.
function playFrameProbe() {
  for (const C of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    const draw = C.prototype.drawElements;
    C.prototype.drawElements = function () {
      if (window.__kwClick !== undefined && window.__kwPlayFrame === undefined && typeof state !== 'undefined' &&
          state === 'play') window.__kwPlayFrame = performance.now();
      return draw.apply(this, arguments);
    };
  }
}

// In the page: times the warm-up and counts the programs it links, waiting for the GPU before and after it so
// that its drawing counts in it and the night's build does not. The waits add no work: the first frame would wait
// for the same drawing.
function timeWarmUp() {
  const warm = warmNight;
  const gl = R.getContext();
  const link = gl.linkProgram;
  let links = 0;
  gl.linkProgram = function (p) {
    links++;
    return link.call(gl, p);
  };
  window.warmNight = function () {
    gl.finish();
    links = 0;
    const t0 = performance.now();
    warm();
    gl.finish();
    window.__kwWarm = { ms: performance.now() - t0, links };
  };
}

// As a player plays them: nights 1 to 6 in turn in one page, each started as the chapter card's button starts
// the next, with the warm-up's time and links of each.
async function inTurn(L) {
  const P = await H.openPage(L, { storage: { kw: '1', kw_max: '6', kw_j6: '2' } });
  try {
    const { page } = P;
    await page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { timeout: 300000 });
    await page.evaluate(timeWarmUp);
    const out = [];
    for (const n of [1, 2, 3, 4, 5, 6]) {
      out.push(await page.evaluate(async (k) => {
        level = k;
        act('next');
        await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
        return window.__kwWarm;
      }, n));
    }
    const err = await H.errors(page);
    if (err) throw new Error(`nights in turn: page error: ${err}`);
    return out;
  } finally {
    await P.close();
  }
}

async function startOnce(L, n) {
  const P = await H.openPage(L, { init: [playFrameProbe], storage: { kw: String(n), kw_max: String(n), kw_j6: '2' } });
  try {
    const { page } = P;
    await page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { timeout: 300000 });
    if (n === 1) await page.click('#scr [data-a="nights"]');
    const button = page.locator(n === 1 ? '#scr [data-a="pick"][data-n="1"]' : '#scr [data-a="cont"]');
    await button.waitFor();
    // The click's own time, taken in the page as the click arrives.
    await page.evaluate(() => addEventListener('pointerdown', () => { window.__kwClick = performance.now(); },
      { capture: true, once: true }));
    await page.evaluate(timeWarmUp);
    await button.click();
    await page.waitForFunction(() => window.__kwPlayFrame !== undefined, null, { timeout: 300000, polling: 50 });
    const ms = await page.evaluate(() => ({ start: window.__kwPlayFrame - window.__kwClick, warm: window.__kwWarm.ms,
      links: window.__kwWarm.links }));
    const err = await H.errors(page);
    if (err) throw new Error(`night ${n}: page error: ${err}`);
    return ms;
  } finally {
    await P.close();
  }
}

(async () => {
  const L = await H.launch();
  try {
    console.log('night start: the click that starts a night to its first drawn frame (640x360, software WebGL), ' +
      `median of ${ROUNDS}`);
    const line = (t) => `${pct(t, 0.5).toFixed(0)} ms (all: ${t.map((v) => v.toFixed(0)).join(', ')})`;
    for (const n of [1, 2, 3, 4, 5, 6]) {
      const runs = [];
      for (let i = 0; i < ROUNDS; i++) runs.push(await startOnce(L, n));
      const start = runs.map((r) => r.start).sort((a, b) => a - b);
      const warm = runs.map((r) => r.warm).sort((a, b) => a - b);
      console.log(`night ${n}: ${line(start)}; warm-up ${line(warm)}, ${runs.map((r) => r.links).join(', ')} programs`);
    }
    console.log('nights 1 to 6 in turn in one page, warm-up of each:');
    for (let i = 0; i < ROUNDS; i++) {
      console.log((await inTurn(L)).map((w, k) => `night ${k + 1} ${w.ms.toFixed(0)} ms, ${w.links} programs`).join('; '));
    }
  } finally {
    await L.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
