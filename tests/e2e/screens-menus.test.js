// The menus as a player drives them: mouse and keyboard through the main menu, settings that apply at once and
// survive a reload, the difficulty screen's follow-ups and its Extreme lock, the night select, the night logs,
// the load-failure panel, and closing the game.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const H = require('./harness');

let L;
test.before(async () => { L = await H.launch(); });
test.after(async () => { if (L) await L.stop(); });

const btn = (page, label) => page.locator('#scr button', { hasText: label }).first();
const heading = (page) => page.locator('#scr h1, #scr h2').first().textContent();
// textContent, not innerText: the style sheet sets many labels in capitals.
const scrText = (page) => page.locator('#scr').textContent();
const g = (page, expr) => page.evaluate(expr);

// Runs every finite CSS animation and transition on the page to its end, instead of waiting for it.
const settle = (page) => page.evaluate(() => {
  for (const a of document.getAnimations()) if (Number.isFinite(a.effect.getComputedTiming().endTime)) a.finish();
});

async function menu(opts = {}) {
  const P = await H.openPage(L, opts);
  // Under fakeTimers the page's timers and frames run only when the test runs the clock.
  const atMenu = () => P.page.evaluate(() => typeof state !== 'undefined' && state === 'menu');
  if (opts.fakeTimers) for (let i = 0; i < 100 && !(await atMenu()); i++) await P.page.clock.runFor(100);
  await P.page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
  return P;
}

test('the main menu answers the mouse and the keyboard', async () => {
  const { page, close } = await menu();
  try {
    const items = await page.locator('#scr .menu button').allTextContents();
    assert.deepStrictEqual(items, ['Continue — Night 6', 'New Game', 'Select Night', 'Bestiary', 'Settings',
      'Controls', 'Exit Game']);
    assert.match(await scrText(page), /Ten years after Mila disappeared\.[\s\S]*Version 1\.3 · Licences$/);
    await H.shot(page, 'docs/screens-main.png');

    await btn(page, 'Controls').click();
    assert.strictEqual(await heading(page), 'Controls');
    assert.match(await scrText(page), /Move forward\s*W[\s\S]*Pause\s*P/);
    await H.shot(page, 'docs/screens-controls.png');
    await btn(page, 'Back').click();
    assert.strictEqual(await g(page, () => $('#scr').className), 'on main');

    // Down five times from nothing focused lands on Settings; Up wraps from the first to the last.
    for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowDown');
    assert.strictEqual(await g(page, () => document.activeElement.textContent), 'Settings');
    await page.keyboard.press('Enter');
    assert.strictEqual(await heading(page), 'Settings');
    await page.keyboard.press('ArrowUp');
    assert.strictEqual(await g(page, () => document.activeElement.textContent), 'Back');
    await page.keyboard.press('Enter');
    assert.strictEqual(await g(page, () => $('#scr').className), 'on main');
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('Escape on a menu\'s screen goes where its Back button goes, and does nothing on the main menu or the difficulty screen', async () => {
  const { page, close } = await menu();
  try {
    const main = () => g(page, () => $('#scr').className);
    for (const b of ['Settings', 'Controls', 'Select Night', 'Licences']) {
      await btn(page, b).click();
      await page.keyboard.press('Escape');
      assert.strictEqual(await main(), 'on main', b);
    }
    // the difficulty screen is left by choosing
    await btn(page, 'Settings').click();
    await btn(page, 'Difficulty:').click();
    await page.keyboard.press('Escape');
    assert.strictEqual(await heading(page), 'Choose difficulty');
    await btn(page, 'Normal').click();
    await page.keyboard.press('Escape');
    assert.strictEqual(await main(), 'on main');
    // a night's log goes back to the nights
    await btn(page, 'Select Night').click();
    await page.locator('.ncard button[data-a="story"][data-n="1"]').click();
    await page.keyboard.press('Escape');
    assert.strictEqual(await page.locator('.nsel-t').textContent(), 'Select night');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    assert.strictEqual(await main(), 'on main');
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('the licence screen shows the game\'s terms and the whole licences of the engine and the fonts', async () => {
  const { licences } = require('../../scripts/licences.js');
  const { page, close } = await menu();
  try {
    await btn(page, 'Licences').click();
    assert.strictEqual(await heading(page), 'Licences');
    const shown = await page.locator('#scr .lics section').evaluateAll((ss) => ss.map((s) => ({
      title: s.querySelector('h3').textContent, text: s.querySelector('pre').textContent })));
    // every file of licences/, whole and in order, as the release forms carry them
    assert.deepStrictEqual(shown, licences().map(({ title, text }) => ({ title, text })));
    assert.match(shown[0].text, /^Karrowen\n\nCopyright the Karrowen authors\. All rights reserved\.$/);
    assert.match(shown[1].text, /Copyright © 2010-2021 three\.js authors[\s\S]*Permission is hereby granted/);
    assert.match(shown[2].text, /IBM Corp\.[\s\S]*SIL OPEN FONT LICENSE Version 1\.1[\s\S]*OTHER DEALINGS IN THE FONT SOFTWARE\.$/);
    await settle(page);
    await H.shot(page, 'docs/screens-licences.png');
    // the long texts scroll inside the panel, so Back stays on screen
    await page.locator('#scr .lics').evaluate((el) => { el.scrollTop = el.scrollHeight; });
    await H.shot(page, 'docs/screens-licences-end.png');
    const back = await btn(page, 'Back').boundingBox();
    assert.ok(back && back.y + back.height <= page.viewportSize().height, 'Back is on screen: ' + JSON.stringify(back));
    await btn(page, 'Back').click();
    assert.strictEqual(await g(page, () => $('#scr').className), 'on main');
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('settings apply while they change and survive a reload', async () => {
  const { page, close } = await menu();
  try {
    await btn(page, 'Settings').click();
    await H.shot(page, 'docs/screens-settings.png');
    // A slider moved by keys fires input on every step.
    await page.locator('input[data-s="vol"]').focus();
    for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowLeft');
    assert.strictEqual(await g(page, () => SET.vol), 0.6);
    await page.locator('input[data-s="bright"]').fill('1.5');
    await page.locator('input[data-s="shadow"]').click();
    assert.strictEqual(await g(page, () => SET.shadow), 0);
    assert.deepStrictEqual(await g(page, () => JSON.parse(localStorage.kw_set).bright), 1.5);

    const labels = [];
    for (let i = 0; i < 4; i++) {
      await btn(page, 'Graphics:').click();
      labels.push(await btn(page, 'Graphics:').textContent());
    }
    assert.deepStrictEqual(labels.slice(0, 3), ['Graphics: Low', 'Graphics: Medium', 'Graphics: High']);
    assert.match(labels[3], /^Graphics: Auto/);
    await btn(page, 'Graphics:').click();

    await page.reload();
    await page.waitForFunction(() => state === 'menu');
    await btn(page, 'Settings').click();
    assert.strictEqual(await page.locator('input[data-s="vol"]').inputValue(), '0.6');
    assert.strictEqual(await page.locator('input[data-s="bright"]').inputValue(), '1.5');
    assert.strictEqual(await page.locator('input[data-s="shadow"]').isChecked(), false);
    assert.strictEqual(await page.locator('input[data-s="post"]').isChecked(), true);
    assert.strictEqual(await btn(page, 'Graphics:').textContent(), 'Graphics: Low');
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

// What every slider of the settings screen shows beside it, by key.
const shown = (page) => g(page, () => Object.fromEntries([...document.querySelectorAll('#scr label')]
  .filter((l) => l.querySelector('input[type=range]'))
  .map((l) => [l.querySelector('input').dataset.s, l.querySelector('output') && l.querySelector('output').textContent])));
const DEFAULTS_SHOWN = { vol: '80 %', music: '80 %', sfx: '100 %', bright: '100 %', fov: '75°', sens: '1.00×' };

test('every slider shows its value as it moves, from storage and after a reset', async () => {
  // A hand-edited store: a field of view far past the slider's end shows where the slider stands.
  const { page, close } = await menu({ storage: { kw_j6: '2', kw_set: JSON.stringify({ music: 0.35, fov: 300 }) } });
  try {
    await btn(page, 'Settings').click();
    assert.deepStrictEqual(await shown(page), { ...DEFAULTS_SHOWN, music: '35 %', fov: '110°' });
    // Each step of a slider moved by keys shows at once; a slider set by the mouse shows its new value.
    const steps = [];
    await page.locator('input[data-s="vol"]').focus();
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('ArrowLeft');
      steps.push((await shown(page)).vol);
    }
    assert.deepStrictEqual(steps, ['75 %', '70 %', '65 %']);
    const SET_TO = [['sfx', '0', '0 %'], ['bright', '1.85', '180 %'], ['fov', '60', '60°'], ['sens', '2.35', '2.35×'],
      ['sens', '0.2', '0.20×']];
    for (const [k, v, want] of SET_TO) {
      await page.locator(`input[data-s="${k}"]`).fill(v);
      assert.strictEqual((await shown(page))[k], want, k + ' ' + v);
    }
    // Read back from storage when the game opens again.
    await page.reload();
    await page.waitForFunction(() => state === 'menu');
    await btn(page, 'Settings').click();
    assert.deepStrictEqual(await shown(page),
      { vol: '65 %', music: '35 %', sfx: '0 %', bright: '180 %', fov: '60°', sens: '0.20×' });
    // Reset to defaults: every control, what the game plays with and what it stores, the keys left as they are.
    await g(page, () => { SET.binds = { fwd: 'KeyI' }; saveSet(); });
    await page.locator('input[data-s="shadow"]').click();
    await btn(page, 'Graphics:').click();
    await btn(page, 'Reset to defaults').click();
    assert.strictEqual(await heading(page), 'Settings');
    assert.deepStrictEqual(await shown(page), DEFAULTS_SHOWN);
    assert.deepStrictEqual(await g(page, () => [...document.querySelectorAll('#scr input')].map((i) => i.type === 'checkbox' ? i.checked : +i.value)),
      [0.8, 0.8, 1, false, 1, true, true, false, 75, 1, false, true, true]);
    assert.match(await btn(page, 'Graphics:').textContent(), /^Graphics: Auto/);
    const kept = await g(page, () => [SET, JSON.parse(localStorage.kw_set)]);
    for (const set of kept) {
      assert.deepStrictEqual([set.vol, set.music, set.fov, set.sens, set.shadow, set.gfx, set.motion, set.binds],
        [0.8, 0.8, 75, 1, 1, 0, 2, { fwd: 'KeyI' }]);
    }
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('choosing a difficulty returns to where it was asked for; Extreme waits for the end of the game', async () => {
  let P = await menu();
  try {
    const { page } = P;
    await btn(page, 'Settings').click();
    await btn(page, 'Difficulty: Normal').click();
    assert.strictEqual(await heading(page), 'Choose difficulty');
    assert.deepStrictEqual(await page.locator('#scr button[data-a="dif"]').evaluateAll((bs) => bs.map((b) => b.dataset.n)),
      ['0', '1', '2', '3']);
    assert.match(await page.locator('#scr .cur').textContent(), /^Normal ✓/);
    assert.match(await page.locator('#scr .lock').textContent(), /Extreme/);
    await H.shot(page, 'docs/screens-difficulty.png');
    await btn(page, 'Hard').click();
    assert.strictEqual(await heading(page), 'Settings');
    assert.strictEqual(await btn(page, 'Difficulty:').textContent(), 'Difficulty: Hard');
    assert.strictEqual(await g(page, () => localStorage.kw_dif), '2');

    await btn(page, 'Back').click();
    await btn(page, 'Select Night').click();
    await btn(page, 'Difficulty: Hard').click();
    await btn(page, 'Nightmare').click();
    assert.strictEqual((await page.locator('.nsel-t').textContent()), 'Select night');
    assert.strictEqual(await btn(page, 'Difficulty:').textContent(), 'Difficulty: Nightmare');

    const first = P;
    P = await menu({ storage: { kw_j6: '2', kw_ext: '1' } });
    await first.close();
    await btn(P.page, 'Settings').click();
    await btn(P.page, 'Difficulty:').click();
    await P.page.locator('#scr button[data-n="4"]').click();
    assert.strictEqual(await g(P.page, () => dif), 4);
    assert.strictEqual(await btn(P.page, 'Difficulty:').textContent(), 'Difficulty: Extreme');
  } finally { await P.close(); }
});

test('the night select opens survived nights and reads their logs back, with the name hidden', async () => {
  const { page, close } = await menu();
  try {
    await btn(page, 'Select Night').click();
    await settle(page); // the cards fade in one after another
    await H.shot(page, 'docs/screens-nights.png');
    const st = await page.locator('.ncard .nst').allTextContents();
    assert.deepStrictEqual(st, ['Survived', 'Survived', 'Survived', 'Survived', 'Survived', 'Open']);
    assert.strictEqual(await page.locator('.ncard button', { hasText: 'Read the log' }).count(), 5);

    await page.locator('.ncard button[data-a="story"][data-n="4"]').click();
    assert.strictEqual(await g(page, () => state), 'menu', 'the night select and its logs keep the state');
    assert.match(await page.locator('.chap-log').textContent(), /^Karrowen Toys · incident log 04 · 06:00 AM$/);
    assert.match(await scrText(page), /Unit 07 – \?\?\?/);
    assert.doesNotMatch(await scrText(page), /Alex/);
    // A click on the card finishes its slow reveal; the button then leads back.
    await page.locator('.chap-t').click();
    assert.match(await g(page, () => $('#scr').className), /\bfast\b/);
    await settle(page);
    await H.shot(page, 'docs/screens-log.png');
    await btn(page, 'Back to the nights').click();
    await page.locator('.ncard button[data-a="story"][data-n="5"]').click();
    assert.strictEqual((await page.locator('.chap-t').textContent()), 'The Workshop');
    assert.strictEqual(await page.locator('.chap-in > p').count(), 4);
    assert.doesNotMatch(await scrText(page), /Alex/);
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('a night that fails to build leaves the player on an error panel with a way back', async () => {
  const { page, close } = await menu();
  try {
    await page.evaluate(() => {
      const real = build;
      window.build = () => { window.build = real; throw new Error('broken layout <room>'); };
    });
    await btn(page, 'Continue').click();
    assert.strictEqual(await g(page, () => state), 'menu');
    assert.strictEqual(await heading(page), 'Could not load night 6');
    assert.match(await page.locator('#scr pre').textContent(), /broken layout <room>/);
    assert.ok((await page.locator('#scr pre').textContent()).length <= 500);
    await H.shot(page, 'docs/screens-loadfail.png');
    await btn(page, 'Back').click();
    assert.strictEqual(await g(page, () => $('#scr').className), 'on main');
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('Exit Game closes the game for good', async () => {
  const { page, close } = await menu();
  try {
    await btn(page, 'Exit Game').click();
    assert.strictEqual(await g(page, () => state), 'exited');
    // keys, the mouse and a resized window reach a closed game too, and change nothing on it
    for (const k of ['ArrowDown', 'Enter', 'Escape', 'KeyM', 'KeyP', 'Space']) await page.keyboard.press(k);
    await page.mouse.click(100, 100);
    await page.setViewportSize({ width: 480, height: 270 });
    assert.strictEqual(await H.errors(page), '');
    assert.strictEqual(await g(page, () => state), 'exited');
    assert.match(await page.locator('body').innerText(),
      /^Game closed\.\nYou can close this tab, or refresh the page to play again\.$/);
    await H.shot(page, 'docs/screens-closed.png');
  } finally { await close(); }
});

test('the trailer plays its seven captions over 27.6 s to the end and starts night 1', async () => {
  const { page, close } = await menu({ fakeTimers: true, storage: { kw_j6: '2' } });
  try {
    await g(page, () => { window.renderFrame = () => {}; }); // the captions are markup: the world need not be drawn
    await btn(page, 'New Game').click();
    await btn(page, 'Easy').click();
    const now = () => g(page, () => ({ state, level, on: $('#cine').classList.contains('on'),
      t: ($('#cine .cl b') || {}).textContent, s: ($('#cine .cl i') || {}).textContent }));
    await page.clock.runFor(1);
    let v = await now();
    assert.deepStrictEqual([v.state, v.on, v.t, v.s], ['cine', true, 'KARROWEN TOYS', 'Est. 1987']);
    // Each caption holds for its time; the next takes its place on the millisecond.
    const starts = [3400, 7600, 11800, 15800, 20400, 24600];
    let at = 1;
    const titles = ['KARROWEN TOYS'];
    for (const start of starts) {
      await page.clock.runFor(start - 1 - at);
      assert.strictEqual((await now()).t, titles.at(-1), `still caption ${titles.length} at ${start - 1} ms`);
      await page.clock.runFor(1);
      at = start;
      v = await now();
      assert.notStrictEqual(v.t, titles.at(-1), `caption ${titles.length + 1} at ${start} ms`);
      titles.push(v.t);
    }
    assert.strictEqual(titles[4], 'Restore the power.');
    assert.strictEqual(titles[6], 'The toys never stopped working.');
    await page.clock.runFor(27599 - at);
    assert.deepStrictEqual([(await now()).state, (await now()).on], ['cine', true], 'still playing at 27.599 s');
    await page.clock.runFor(1);
    v = await now();
    assert.deepStrictEqual([v.state, v.level, v.on], ['play', 1, false], 'night 1 starts as the trailer ends');
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});
