// The page as the player first meets it, served by the real launcher: a clean boot to the main menu,
// the engine failure panel, the health warning, both error reporters, failing storage, grain and layout.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');

const text = (page, sel) => page.$eval(sel, (e) => e.textContent);

test.describe('with the engine', () => {
  let L;
  test.before(async () => { L = await H.launch({ engine: true }); });
  test.after(async () => { if (L) await L.stop(); });

  test('boots to the main menu with no error', async () => {
    const P = await H.openPage(L, { manualClock: true, storage: { kw_j6: '2', kw: '3' } });
    try {
      await H.step(P.page, 60);
      assert.equal(await H.errors(P.page), '');
      assert.match(await text(P.page, '#fps'), /^\d+ FPS$/, 'the frame loop runs');
      assert.equal(await P.page.evaluate(() => state), 'menu');
      assert.match(await P.page.$eval('#scr', (e) => e.className), /\bon\b.*\bmain\b/);
      assert.match(await text(P.page, '#scr'), /Continue — Night 3/);
      assert.equal(await P.page.$('#warn_scr'), null, 'no warning under automation');
    } finally { await P.close(); }
  });

  test('a new player is offered night 6 and only the marker is stored', async () => {
    const P = await H.openPage(L, { manualClock: true });
    try {
      assert.match(await text(P.page, '#scr'), /Continue — Night 6/);
      const stored = await P.page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
      assert.deepEqual(stored, { kw_j6: '2', kw: '6' });
    } finally { await P.close(); }
  });

  test('storage that throws on every call: the game still reaches the menu', async () => {
    const deny = () => {
      const no = () => { throw new DOMException('denied', 'SecurityError'); };
      for (const m of ['getItem', 'setItem', 'removeItem', 'clear', 'key']) Storage.prototype[m] = no;
      try { Object.defineProperty(window, 'localStorage', { get: no, configurable: true }); } catch (e) { /* methods alone */ }
    };
    const P = await H.openPage(L, { manualClock: true, init: [deny] });
    try {
      await H.step(P.page, 10);
      assert.equal(await H.errors(P.page), '');
      assert.equal(await P.page.evaluate(() => state), 'menu');
      assert.match(await text(P.page, '#scr'), /Continue — Night 6/);
      assert.deepEqual(await P.page.evaluate(() => ({ ...SET })), await P.page.evaluate(() => ({ ...SET_DEF })));
    } finally { await P.close(); }
  });

  test('stored settings survive a reload with their unknown keys', async () => {
    const kw_set = JSON.stringify({ vol: 0.2, later: 'kept' });
    const P = await H.openPage(L, { manualClock: true, storage: { kw_j6: '2', kw_set } });
    try {
      assert.equal(await P.page.evaluate(() => SET.vol), 0.2);
      await P.page.evaluate(() => { SET.bright = 1.3; saveSet(); });
      await P.page.reload();
      const set = await P.page.evaluate(() => ({ ...SET }));
      assert.equal(set.vol, 0.2);
      assert.equal(set.bright, 1.3);
      assert.equal(set.later, 'kept');
    } finally { await P.close(); }
  });

  test('a script error shows in the error box and turns the message line red for good', async () => {
    const P = await H.openPage(L, { manualClock: true });
    try {
      await P.page.addScriptTag({ content: 'throw new Error("boom")' });
      const box = await text(P.page, '#errbox');
      assert.match(box, /^Error: .*boom @\d+:\d+$/);
      assert.match(await text(P.page, '#note'), /^Error: .*boom$/);
      await P.page.evaluate(() => note('Battery recharged.', 2500));
      const after = await P.page.$eval('#note', (e) => ({ t: e.textContent, c: getComputedStyle(e).color }));
      assert.equal(after.t, 'Battery recharged.');
      assert.equal(after.c, 'rgb(255, 107, 107)');
      await P.page.addScriptTag({ content: 'null.x' });
      assert.match(await text(P.page, '#errbox'), /null/, 'a later error replaces the text');
      assert.equal(await P.page.$$eval('#errbox', (l) => l.length), 1);
    } finally { await P.close(); }
  });

  test('film grain repaints at most every 70 ms of frame time', async () => {
    const P = await H.openPage(L, { manualClock: true });
    try {
      const redraws = await P.page.evaluate(() => {
        const cv = document.getElementById('grain');
        const ctx = cv.getContext('2d');
        const sig = () => ctx.getImageData(0, 0, 8, 1).data.join(',');
        let last = sig(), n = 0;
        for (let t = 5000; t < 6000; t += 1000 / 240) {
          grain(t);
          const s = sig();
          if (s !== last) n++;
          last = s;
        }
        return n;
      });
      assert.ok(redraws >= 12 && redraws <= 15, `${redraws} repaints in one second`);
    } finally { await P.close(); }
  });

  test('night select: three cards to a row, two at 700 px, one at 480 px', async () => {
    for (const [width, perRow] of [[1000, 3], [700, 2], [480, 1]]) {
      const P = await H.openPage(L, { manualClock: true, viewport: { width, height: 700 } });
      try {
        const tops = await P.page.evaluate(() => {
          nightSelect();
          return [...document.querySelectorAll('.ncard')].map((c) => Math.round(c.getBoundingClientRect().top));
        });
        assert.equal(tops.filter((t) => t === tops[0]).length, perRow, `${width} px wide`);
      } finally { await P.close(); }
    }
  });

  test('a chapter card with fast shows all its text and buttons at once', async () => {
    const P = await H.openPage(L, { manualClock: true });
    try {
      await P.page.evaluate(() => {
        chapScr({ num: 'I', tag: 'log', title: 'Title', paras: ['one', 'two', 'three'], btns: [{ a: 'menu', label: 'Go' }] });
        document.getElementById('scr').classList.add('fast');
      });
      // Every reveal on the card ends within its first 10 ms (unhurried, the buttons wait 8.9 s); endless
      // ornaments (a glow that breathes) have no end to reach...
      const ends = (await P.page.evaluate(() => document.getElementById('scr').getAnimations({ subtree: true })
        .map((a) => a.effect.getComputedTiming().endTime))).filter(Number.isFinite);
      assert.ok(ends.length >= 5 && ends.every((t) => t <= 10), `animation ends (ms): ${ends}`);
      // ...and what they reveal ends shown (the wait is for the browser's next frames on a busy machine;
      // the timing itself is pinned above, on the animations' own clock).
      await P.page.waitForFunction(() => [...document.querySelectorAll('#scr p, #scr .chap-bts, #scr .chap-t')]
        .every((e) => getComputedStyle(e).opacity === '1'), null, { polling: 100, timeout: 10000 });
    } finally { await P.close(); }
  });

  // The page's key handlers are stood in for by a listener that records what reaches the page.
  const spy = () => {
    window.__seen = [];
    addEventListener('DOMContentLoaded', () => document.addEventListener('keydown', (e) => window.__seen.push(e.key)));
  };

  test('the health warning is painted before the menu is built behind it', async () => {
    // How many paints the page had reported when the menu went into #scr (observed as it happens).
    const probe = () => {
      window.__paintsAtMenu = null;
      new MutationObserver((records, mo) => {
        const scr = document.getElementById('scr');
        if (!scr || !scr.childElementCount) return;
        window.__paintsAtMenu = performance.getEntriesByType('paint').length;
        mo.disconnect();
      }).observe(document, { childList: true, subtree: true });
    };
    const P = await H.openPage(L, { query: '?warn', init: [probe] });
    try {
      await P.page.waitForFunction(() => window.__paintsAtMenu !== null, null, { polling: 100, timeout: 60000 });
      assert.ok(await P.page.evaluate(() => window.__paintsAtMenu) > 0, 'the warning painted first');
      assert.equal(await P.page.evaluate(() => state), 'menu');
      assert.equal(await H.errors(P.page), '');
    } finally { await P.close(); }
  });

  test('locks out for 1.2 s, then the first key dismisses it without reaching the game', async () => {
    const P = await H.openPage(L, { fakeTimers: true, query: '?warn', init: [spy], viewport: { width: 1280, height: 720 } });
    const { page } = P;
    try {
      assert.ok(await page.$('#warn_scr'));
      await page.keyboard.press('Enter');
      await page.mouse.click(640, 360);
      await page.clock.runFor(1100);
      await page.keyboard.press('Escape');
      assert.ok(await page.$('#warn_scr'), 'still shown during the lock-out');
      assert.equal(await page.$eval('#warn_go', (e) => e.style.opacity), '');
      await page.clock.runFor(200);
      assert.equal(await page.$eval('#warn_go', (e) => e.style.opacity), '1');
      await page.evaluate(() => document.fonts.ready);
      await page.waitForTimeout(700); // the prompt's fade runs on real time
      await H.shot(page, 'docs/page-health-warning.png');
      await page.keyboard.press('KeyW');
      assert.equal(await page.$eval('#warn_scr', (e) => e.style.opacity), '0');
      await page.keyboard.press('KeyA');
      await page.clock.runFor(800);
      assert.equal(await page.$('#warn_scr'), null, 'removed after the fade');
      assert.deepEqual(await page.evaluate(() => window.__seen), ['a'], 'only keys after the dismissal reach the page');
    } finally { await P.close(); }
  });

  test('the key that dismisses it is the first gesture: sound starts and the menu music comes in', async () => {
    const P = await H.openPage(L, { fakeTimers: true, query: '?warn' });
    try {
      await P.page.clock.runFor(1300);
      assert.deepEqual(await P.page.evaluate(() => [!!AU.ctx, MM.ok]), [false, false]);
      await P.page.keyboard.press('KeyW');
      assert.equal(await P.page.$eval('#warn_scr', (e) => e.style.opacity), '0');
      assert.equal(await P.page.evaluate(() => !!AU.ctx), true);
      await P.page.clock.runFor(450);
      assert.equal(await P.page.evaluate(() => MM.ok), true);
    } finally { await P.close(); }
  });

  test('a click dismisses it after the lock-out', async () => {
    const P = await H.openPage(L, { fakeTimers: true, query: '?warn' });
    try {
      await P.page.clock.runFor(1300);
      await P.page.mouse.click(320, 180);
      await P.page.clock.runFor(800);
      assert.equal(await P.page.$('#warn_scr'), null);
    } finally { await P.close(); }
  });
});

test.describe('without the engine', () => {
  let L;
  test.before(async () => { L = await H.launch({ engine: false }); });
  test.after(async () => { if (L) await L.stop(); });

  test('shows only the engine failure panel: no menu, no frame loop', async () => {
    const P = await H.openPage(L, { manualClock: true });
    try {
      await H.step(P.page, 5);
      const scr = await P.page.$eval('#scr', (e) => ({ cls: e.className, text: e.textContent, shown: getComputedStyle(e).display }));
      assert.equal(scr.cls, 'on');
      assert.equal(await text(P.page, '#fps'), '-- FPS', 'no frame loop');
      assert.equal(scr.shown, 'flex');
      assert.match(scr.text, /The 3D engine failed to load/);
      assert.match(scr.text, /Check your connection and reload the page\./);
      // The script stopped before the game state existed: its bindings never left their dead zone.
      const st = await P.page.evaluate(() => { try { return state; } catch (e) { return e.name; } });
      assert.equal(st, 'ReferenceError', 'the game script stopped at the check');
      assert.deepEqual(await P.page.evaluate(() => Object.keys(localStorage)), [], 'saved progress untouched');
    } finally { await P.close(); }
  });
});
