// The main menu's music and the nights rotating behind it, driven as a player would: key presses,
// clicks on the music button and the menu's own buttons, with the stored choice read back.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');

let L;
test.before(async () => {
  L = await H.launch();
});
test.after(async () => {
  if (L) await L.stop();
});

// Records the last value each audio parameter was told to approach, with when and how fast.
function rampSpy() {
  const set = AudioParam.prototype.setTargetAtTime;
  AudioParam.prototype.setTargetAtTime = function (v, t, tc) {
    this.__target = { v, t, tc };
    return set.call(this, v, t, tc);
  };
}

// The main menu on a page of its own; with fakeTimers its timers run only as the test runs the clock.
async function menuPage(storage, opts = {}) {
  const P = await H.openPage(L, { storage: { kw_j6: '2', ...storage }, ...opts });
  const atMenu = () => P.page.evaluate(() => typeof state !== 'undefined' && state === 'menu');
  if (opts.fakeTimers) {
    for (let i = 0; i < 100 && !(await atMenu()); i++) await P.page.clock.runFor(100);
  }
  await P.page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
  return P;
}

const label = (page) => page.$eval('#mmb', (b) => (getComputedStyle(b).display === 'none' ? null : b.textContent));
// Where the menu music's level is headed: the last target scheduled on its gain, and the audio clock now.
const fade = (page) => page.evaluate(() => {
  const p = MM.g && MM.g.gain.__target;
  return p ? { v: p.v, tc: p.tc, t: p.t, now: AU.ctx.currentTime } : null;
});
const audioNow = (page) => page.evaluate(() => AU.ctx.currentTime);

test('stored off: the button says so and no music plays until M turns it on and stores the choice', async () => {
  const P = await menuPage({ kw_mm: '0' }, { fakeTimers: true, init: [rampSpy] });
  const { page } = P;
  try {
    assert.equal(await label(page), '♪ Music: off (M)');
    await page.keyboard.press('KeyX'); // the first gesture makes the context, but music stays off
    await page.clock.runFor(800);
    assert.ok(await page.evaluate(() => AU.ctx !== null));
    assert.equal((await fade(page)).v, 0, 'held silent');
    const pressed = await audioNow(page);
    await page.keyboard.press('KeyM');
    assert.equal(await label(page), '♪ Music: on (M)');
    assert.equal(await page.evaluate(() => localStorage.getItem('kw_mm')), '1');
    const on = await fade(page);
    assert.deepEqual([on.v, on.tc], [0.6, 0.7], 'fades in to 0.6');
    // Scheduled at the moment of the press: after the clock read before it, not after the one read since.
    assert.ok(on.t >= pressed && on.t <= on.now, `from the press on the audio clock (${pressed} ≤ ${on.t} ≤ ${on.now})`);
    await page.click('#mmb');
    assert.equal(await label(page), '♪ Music: off (M)');
    assert.equal(await page.evaluate(() => localStorage.getItem('kw_mm')), '0');
    assert.equal((await fade(page)).v, 0, 'fades out');
    assert.equal(await H.errors(page), '');
  } finally {
    await P.close();
  }
});

test('the first click on the page starts the audio and the menu music fades in within 400 ms', async () => {
  const P = await menuPage({}, { fakeTimers: true, init: [rampSpy] });
  const { page } = P;
  try {
    await page.clock.runFor(1200);
    assert.equal(await page.evaluate(() => AU.ctx), null, 'no sound before a gesture');
    await page.mouse.click(320, 20);
    await page.clock.runFor(400);
    const f = await fade(page);
    assert.ok(f, 'the music was built and told to fade');
    assert.deepEqual([f.v, f.tc], [0.6, 0.7]);
    assert.equal(await label(page), '♪ Music: on (M)');
  } finally {
    await P.close();
  }
});

test('the nights rotate behind the main menu, without their units, and only behind the main menu', async () => {
  // On a stepped timer clock: the 13 s rotation and the 1 s change run only when the test says.
  const P = await menuPage({ kw: '6' }, { fakeTimers: true });
  const { page } = P;
  try {
    await page.waitForFunction(() => getComputedStyle($('#mloc')).opacity === '1', null, { polling: 100 });
    assert.equal(await page.textContent('#mloc'), 'Night 6 — The Workshop');
    // the rotation's own tick, rather than waiting 13 s for it
    await page.evaluate(() => mbNext());
    assert.equal(await page.evaluate(() => $('#mfade').style.opacity), '1', 'the change hides behind black');
    await page.clock.runFor(1000);
    const after = await page.evaluate(() => ({ k: MBG.k, level, units: enemies.length, fade: $('#mfade').style.opacity }));
    assert.deepEqual(after, { k: 2, level: 6, units: 0, fade: '0' });
    assert.equal(await page.textContent('#mloc'), 'Night 2 — Nursery Wing');

    // the settings screen stops the rotation; the music button stays
    await page.click('#scr [data-a="set"]');
    await page.evaluate(() => mbNext());
    assert.deepEqual(await page.evaluate(() => [MBG.k, MBG.busy]), [2, false]);

    // back on the main menu the rotation starts again from the current night; leaving the menu within
    // the second of a change leaves the world alone
    await page.click('#scr [data-a="back"]');
    const w = await page.evaluate(() => { mbNext(); window.__w = world; state = 'card'; return MBG.k; });
    assert.equal(w, 2);
    await page.clock.runFor(1000);
    assert.deepEqual(await page.evaluate(() => [window.__w === world, $('#mfade').style.opacity]), [true, '0']);
    assert.equal(await H.errors(page), '');
  } finally {
    await P.close();
  }
});
