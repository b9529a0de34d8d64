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

async function menuPage(storage) {
  const P = await H.openPage(L, { storage: { kw_j6: '2', ...storage } });
  await P.page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu');
  return P;
}

const label = (page) => page.$eval('#mmb', (b) => (getComputedStyle(b).display === 'none' ? null : b.textContent));
const gain = (page) => page.evaluate(() => (MM.g ? MM.g.gain.value : 0));

test('stored off: the button says so and no music plays until M turns it on and stores the choice', async () => {
  const P = await menuPage({ kw_mm: '0' });
  const { page } = P;
  try {
    assert.equal(await label(page), '♪ Music: off (M)');
    await page.keyboard.press('KeyX'); // the first gesture makes the context, but music stays off
    await page.waitForTimeout(900);
    assert.ok(await page.evaluate(() => AU.ctx !== null));
    assert.ok((await gain(page)) < 0.03);
    await page.keyboard.press('KeyM');
    assert.equal(await label(page), '♪ Music: on (M)');
    assert.equal(await page.evaluate(() => localStorage.getItem('kw_mm')), '1');
    await page.waitForTimeout(1500);
    assert.ok((await gain(page)) > 0.4, 'faded in towards 0.6');
    await page.click('#mmb');
    assert.equal(await label(page), '♪ Music: off (M)');
    assert.equal(await page.evaluate(() => localStorage.getItem('kw_mm')), '0');
    assert.equal(await H.errors(page), '');
  } finally {
    await P.close();
  }
});

test('the first click on the page starts the audio and the menu music fades in', async () => {
  const P = await menuPage({});
  const { page } = P;
  try {
    assert.equal(await page.evaluate(() => AU.ctx), null, 'no sound before a gesture');
    await page.mouse.click(320, 20);
    await page.waitForTimeout(1200);
    assert.ok((await gain(page)) > 0.2);
    assert.equal(await label(page), '♪ Music: on (M)');
  } finally {
    await P.close();
  }
});

test('the nights rotate behind the main menu, without their units, and only behind the main menu', async () => {
  const P = await menuPage({ kw: '6' });
  const { page } = P;
  try {
    await page.waitForFunction(() => getComputedStyle($('#mloc')).opacity === '1');
    assert.equal(await page.textContent('#mloc'), 'Night 6 — The Workshop');
    // the rotation's own tick, rather than waiting 13 s for it
    await page.evaluate(() => mbNext());
    assert.equal(await page.evaluate(() => $('#mfade').style.opacity), '1', 'the change hides behind black');
    await page.waitForFunction(() => !MBG.busy);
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
    await page.waitForFunction(() => !MBG.busy);
    assert.deepEqual(await page.evaluate(() => [window.__w === world, $('#mfade').style.opacity]), [true, '0']);
    assert.equal(await H.errors(page), '');
  } finally {
    await P.close();
  }
});
