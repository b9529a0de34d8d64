// From the menus into a night and around it: New Game through the difficulty and the trailer into night 1, the
// title card and the night's hint, pause and resume by key, button and focus loss, a letter that keeps the name
// the rest of the page hides, and the night select after a new game.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const H = require('./harness');

let L;
test.before(async () => { L = await H.launch(); });
test.after(async () => { if (L) await L.stop(); });

const btn = (page, label) => page.locator('#scr button', { hasText: label }).first();
const g = (page, expr) => page.evaluate(expr);
const waitState = (page, s) => page.waitForFunction((v) => state === v, s, { polling: 100 });

async function menu(opts = {}) {
  const P = await H.openPage(L, opts);
  await P.page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
  return P;
}

// New Game, Easy, and the trailer skipped by a click: the player stands in night 1.
async function newGame(page, shotTrailer) {
  await btn(page, 'New Game').click();
  assert.deepStrictEqual(await g(page, () => [localStorage.kw, localStorage.kw_max, localStorage.kw_nc]), ['1', '1', '0']);
  await btn(page, 'Easy').click();
  assert.strictEqual(await g(page, () => state), 'cine');
  await page.waitForFunction(() => $('#cine .cl').textContent !== '', null, { polling: 50 });
  assert.match(await page.locator('#cine').textContent(), /^KARROWEN TOYSEst\. 1987Click or press Space to skip$/);
  if (shotTrailer) {
    await page.waitForFunction(() => /Mila/.test($('#cine .cl').textContent), null, { polling: 200, timeout: 12000 });
    await page.waitForTimeout(1500);
    await H.shot(page, 'docs/screens-trailer.png');
  }
  await page.locator('#cine').click();
  await waitState(page, 'play');
}

test('New Game leads through the difficulty and the trailer into night 1', async () => {
  const { page, close } = await menu();
  try {
    await newGame(page, true);
    assert.deepStrictEqual(await g(page, () => [level, dif, cineSkip, $('#cine').className, $('#scr').className]),
      [1, 0, null, '', '']);
    assert.strictEqual(await page.locator('#night').textContent(), 'Night 1 · Factory Floor · Easy');
    assert.strictEqual(await page.locator('#intro h1').textContent(), 'Night 1');
    assert.strictEqual(await page.locator('#intro .sub').textContent(), 'Factory Floor · 12:00 AM');
    assert.match(await g(page, () => $('#hud').className), /\bon\b/);
    await page.waitForTimeout(600);
    await H.shot(page, 'docs/screens-intro.png');
    // The night's hint arrives a little later, with the name hidden.
    await page.waitForFunction(() => $('#note').classList.contains('on'), null, { polling: 100, timeout: 5000 });
    assert.match(await page.locator('#note').textContent(), /^A note taped to the wall, in pencil: \?\?\?, don't run\./);
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('pause and resume by key, by button and when the window loses focus', async () => {
  const { page, close } = await menu();
  try {
    await newGame(page);
    await page.keyboard.press('Escape');
    assert.strictEqual(await g(page, () => state), 'pause');
    assert.deepStrictEqual(await page.locator('#scr button').allTextContents(),
      ['Resume', 'Restart Night', 'Settings', 'Controls', 'Main Menu', 'Exit Game']);
    await H.shot(page, 'docs/screens-pause.png');
    await page.keyboard.press('KeyP');
    assert.strictEqual(await g(page, () => state), 'play');
    assert.strictEqual(await g(page, () => $('#scr').className), '');

    // Settings opened from the pause menu come back to it.
    await page.keyboard.press('KeyP');
    await btn(page, 'Settings').click();
    await btn(page, 'Back').click();
    assert.strictEqual(await page.locator('#scr h2').textContent(), 'Paused');
    await btn(page, 'Resume').click();
    assert.strictEqual(await g(page, () => state), 'play');
    assert.match(await g(page, () => $('#hud').className), /\bon\b/);

    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    assert.strictEqual(await g(page, () => state), 'pause');
    await btn(page, 'Main Menu').click();
    assert.strictEqual(await g(page, () => state), 'menu');
    // Night 1 of the first loop: nothing to continue yet.
    assert.strictEqual(await btn(page, 'Continue').count(), 0);
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('a letter shows the name the rest of the page hides, and Escape puts it away without pausing', async () => {
  const { page, close } = await menu();
  try {
    await newGame(page);
    await page.evaluate(() => openLetter(0)); // what picking up night 1's letter does
    assert.strictEqual(await g(page, () => state), 'read');
    const text = await page.locator('.letter').textContent();
    assert.match(text, /^Dear Alex,/);
    assert.match(text, /— M\.Put it away \(E\)$/);
    assert.strictEqual(await g(page, () => localStorage.kw_rd), '1');
    await H.shot(page, 'docs/screens-letter.png');
    await page.evaluate(() => note('Alex… I\'m here…', 3500));
    assert.strictEqual(await page.locator('#note').textContent(), '???… I\'m here…');
    assert.match(await page.locator('.letter').textContent(), /^Dear Alex,/);
    // The game script's own text is not shown and is left as it is.
    assert.ok(await g(page, () => [...document.scripts].some((e) => e.text.includes("'Alex"))), 'the script text was rewritten');

    await page.keyboard.press('Escape');
    assert.strictEqual(await g(page, () => state), 'play');
    assert.strictEqual(await g(page, () => $('#scr').className), '');
    await page.evaluate(() => openLetter(1));
    await btn(page, 'Put it away').click();
    assert.strictEqual(await g(page, () => state), 'play');
    assert.strictEqual(await g(page, () => localStorage.kw_rd), '3');
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('after a new game only night 1 is open, and a sealed night cannot be entered', async () => {
  const { page, close } = await menu();
  try {
    await newGame(page);
    await page.keyboard.press('Escape');
    await btn(page, 'Main Menu').click();
    await btn(page, 'Select Night').click();
    assert.deepStrictEqual(await page.locator('.ncard .nst').allTextContents(),
      ['Open', 'Sealed', 'Sealed', 'Sealed', 'Sealed', 'Sealed']);
    assert.strictEqual(await page.locator('.ncard.lock button').count(), 0);
    assert.match(await page.locator('.ncard.lock').nth(2).textContent(), /Survive night 3 to open this file\./);
    // A forged pick of night 3 is refused.
    await page.evaluate(() => $('.nsel-in').insertAdjacentHTML('beforeend', '<button data-a="pick" data-n="3">x</button>'));
    await page.locator('#scr button[data-n="3"]').click();
    assert.deepStrictEqual(await g(page, () => [state, level]), ['menu', 1]);
    await page.locator('.ncard button[data-a="pick"][data-n="1"]').click();
    assert.deepStrictEqual(await g(page, () => [state, level]), ['play', 1]);
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('a won night shows its card with the next memory; a replay earns the one after', async () => {
  const { page, close } = await menu({ storage: { kw_j6: '2', kw: '1', kw_nc: '2' } });
  try {
    await btn(page, 'Select Night').click();
    await page.locator('.ncard button[data-a="pick"][data-n="1"]').click();
    await waitState(page, 'play');
    await page.evaluate(() => advance()); // what reaching the open exit does
    assert.strictEqual(await g(page, () => state), 'card');
    assert.strictEqual(await page.locator('.chap-t').textContent(), 'Night 1 survived');
    assert.strictEqual(await page.locator('.chap-num').textContent(), 'I');
    assert.match(await page.locator('.chap-in > p').last().textContent(), /^Memory unlocked · Four notesA mobile/);
    assert.deepStrictEqual(await g(page, () => [localStorage.kw, localStorage.kw_nc]), ['2', '3']);
    await page.locator('.chap-t').click();
    await page.waitForTimeout(300);
    await H.shot(page, 'docs/screens-chapter.png');

    // Select night keeps the card's state; replaying night 1 earns fragment 4, not fragment 1 again.
    await btn(page, 'Select night').click();
    assert.strictEqual(await g(page, () => state), 'card');
    await page.locator('.ncard button[data-a="pick"][data-n="1"]').click();
    await waitState(page, 'play');
    await page.evaluate(() => advance());
    assert.match(await page.locator('.memn').textContent(), /^Memory unlocked · The shoulder$/);
    await btn(page, 'Next night').click();
    await waitState(page, 'play');
    assert.strictEqual(await g(page, () => level), 2);
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});
