// Pictures of the story's end for the README: every scene of the finales, the prologue and the five endings at a
// few moments, the two decisions, the credits and the end card with the Extreme announcement, one contact sheet per
// cinematic in docs/fin-*.png. Run it through the launcher like the e2e tests:
//   node tests/e2e/fin-shots.js
'use strict';
const H = require('./harness');
const { timersOnStepClock } = require('./step-timers');

const FRAME = 100;
const VIEW = { width: 960, height: 540 };
const MOMENTS = [0.3, 0.75]; // of each scene's length

// name, how it starts, what follows the scenes
const SHEETS = [
  ['finale1', 'finale(false)', 'choice'],
  ['finale2', 'JX = true; finale(true)', 'split'],
  ['prologue', 'nightSix()', null],
  ['ending-a', 'endingA()', 'credits'],
  ['ending-b', 'endingB()', 'end'],
  ['ending-c', 'JX = true; endingC()', 'credits'],
  ['ending-d', 'endingD()', 'credits'],
  ['ending-e', 'endingE()', 'credits'],
];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const g = (page, fn, arg) => page.evaluate(fn, arg);

// The lines' entrances run on the compositor's own clock: give them a moment of real time.
async function grab(page, label, out) {
  await sleep(1600);
  out.push({ label, png: (await page.screenshot()).toString('base64') });
}

async function sheet(P, name, shots) {
  const pg = await P.context.newPage();
  const cells = shots.map((s) => `<figure><img src="data:image/png;base64,${s.png}"><figcaption>${s.label}</figcaption></figure>`);
  await pg.setViewportSize({ width: 1470, height: 400 });
  await pg.setContent(`<style>body{margin:0;padding:10px;background:#111;color:#bbb;font:13px monospace;display:grid;
    grid-template-columns:repeat(3,480px);gap:10px}figure{margin:0}img{width:480px;height:270px;display:block}
    figcaption{padding:4px 0}</style>${cells.join('')}`);
  await pg.screenshot({ path: require('path').join(H.ROOT, `docs/fin-${name}.png`), fullPage: true });
  await pg.close();
}

(async () => {
  const L = await H.launch();
  try {
    const P = await H.openPage(L, {
      manualClock: true, init: [timersOnStepClock], viewport: VIEW,
      storage: { kw_j6: '2', kw_set: JSON.stringify({ gfx: 1, shadow: 0, post: 0 }), kw_end: '0' },
    });
    const { page } = P;
    await page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
    await page.evaluate(() => document.fonts.ready);
    for (const [name, start, then] of SHEETS) {
      const shots = [];
      // Each sheet starts clean: the Extreme announcement shows only where its start sets JX.
      await g(page, (s) => { if (FIN) finClose(); level = 5; JX = false; eval(s); }, start);
      await H.step(page, 1, FRAME);
      const n = await g(page, () => FIN.sc.length);
      for (let i = 0; i < n; i++) {
        const dur = await g(page, () => FIN.sc[FIN.idx].dur);
        let at = 0;
        for (const m of MOMENTS) {
          await H.step(page, Math.round((m * dur - at) / FRAME), FRAME);
          at = m * dur;
          await grab(page, `${name} · scene ${i + 1} · ${(at / 1000).toFixed(1)} s`, shots);
        }
        await page.mouse.click(8, 8);
        await H.step(page, 1, FRAME);
      }
      if (then === 'choice' || then === 'split') {
        await H.step(page, 40, FRAME);
        if (then === 'split') await page.mouse.move(VIEW.width * 0.75, VIEW.height / 2);
        await grab(page, `${name} · the decision`, shots);
      }
      if (then === 'credits') {
        await H.step(page, 60, FRAME);
        await grab(page, `${name} · credits at 6 s`, shots);
        await H.step(page, 100, FRAME);
        await grab(page, `${name} · credits at 16 s`, shots);
        await page.mouse.click(8, 8);
      }
      if (then === 'end' || then === 'credits') {
        await H.step(page, 10, FRAME);
        await sleep(2000);
        await grab(page, `${name} · end card`, shots);
      }
      await sheet(P, name, shots);
      console.log(name, shots.length, 'pictures');
    }
    const err = await H.errors(page);
    if (err) console.log('page errors:', err);
    await P.close();
  } finally { await L.stop(); }
})();
