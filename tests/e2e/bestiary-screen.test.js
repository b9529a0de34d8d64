// The bestiary as a player meets it: opened from the main menu by a click, every file with its texts, ratings and
// portrait, the shown unit turning on a lit stage, the sealed Unit 07 and its opening, the drag, and Escape back.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const H = require('./harness');

let L;
test.before(async () => { L = await H.launch(); });
test.after(async () => { if (L) await L.stop(); });

const VIEW = { width: 1280, height: 720 };

// Name and ratings (Speed, Hearing, Sight, Terror) of each file as the list shows them.
const FILES = [
  ['Unit 03 — The Stalker', '7/10 9/10 6/10 9/10'],
  ['Unit 05 — The Husk', '6/10 3/10 8/10 9/10'],
  ['Unit 00 — The Mannequin', '6/10 1/10 7/10 7/10'],
  ['Unit 01 — The Mobile', '6/10 3/10 4/10 8/10'],
  ['Unit 04 — The Foreman', '5/10 10/10 4/10 9/10'],
  ['Unit 02 — The Understudy', '5/10 4/10 6/10 9/10'],
  ['Unit 06 — The Archivist', '7/10 8/10 6/10 8/10'],
];

async function openBestiary(storage) {
  const P = await H.openPage(L, { manualClock: true, viewport: VIEW, storage });
  await P.page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
  await P.page.locator('#scr .menu button', { hasText: 'Bestiary' }).click();
  assert.strictEqual(await P.page.evaluate(() => state), 'best');
  return P;
}

// What the right column shows, and what the stage draws in the clear middle band of the window.
function fileView() {
  const r = $('.bsr');
  const img = r.querySelector('img');
  const ps = r.querySelectorAll('p');
  const w = R.domElement.width, h = R.domElement.height;
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const x = c.getContext('2d');
  const band = () => {
    x.drawImage(R.domElement, 0, 0);
    return x.getImageData(Math.round(w * 0.32), 0, Math.round(w * 0.28), h).data;
  };
  // the stage as the frame draws it, then the same lights without the unit: the unit is what changes
  updBest(1 / 60, performance.now());
  const d = band();
  const m = BS.items[BS.sel];
  const was = m.visible;
  m.visible = false;
  renderFrame(BS.sc, BS.cam);
  const bare = band();
  m.visible = was;
  renderFrame(BS.sc, BS.cam); // leave the unit on the canvas for the pictures
  let lit = 0;
  for (let i = 0; i < d.length; i += 4) if (Math.abs(d[i] + d[i + 1] + d[i + 2] - bare[i] - bare[i + 1] - bare[i + 2]) > 36) lit++;
  return {
    name: r.querySelector('h3').textContent,
    role: r.querySelector('.brole').textContent,
    values: Array.from(r.querySelectorAll('.brow em'), (e) => e.textContent).join(' '),
    labels: Array.from(r.querySelectorAll('.brow span'), (e) => e.textContent).join(' '),
    bars: Array.from(r.querySelectorAll('.brow b'), (e) => e.style.width).join(' '),
    portrait: img ? [img.naturalWidth, img.naturalHeight, img.complete] : null,
    info: ps[0].textContent,
    tip: ps[1].textContent,
    current: $('.bsl button.on').textContent,
    shown: BS.items.map((m) => m.visible),
    lit: (4 * lit) / d.length,
  };
}

test('the bestiary opens from the menu by click, shows every file on a lit stage, and Escape returns', async () => {
  const { page, close } = await openBestiary();
  try {
    const list = await page.locator('.bsl .blist button').allTextContents();
    assert.deepStrictEqual(list, [...FILES.map((f) => f[0]), 'Unit 07 — ???']);
    assert.match(await page.locator('.bsl').textContent(), /^Bestiary[\s\S]*← Back\s*Drag to rotate$/);
    for (let i = 0; i < FILES.length; i++) {
      await page.locator('.bsl .blist button').nth(i).click();
      await H.step(page, 3);
      const v = await page.evaluate(fileView);
      assert.strictEqual(v.name, FILES[i][0]);
      assert.strictEqual(v.current, FILES[i][0]);
      assert.ok(v.role.length > 20, v.role);
      assert.strictEqual(v.labels, 'Speed Hearing Sight Terror');
      assert.strictEqual(v.values, FILES[i][1]);
      assert.strictEqual(v.bars, FILES[i][1].split(' ').map((s) => parseInt(s, 10) * 10 + '%').join(' '));
      assert.deepStrictEqual(v.portrait, [560, 700, true], 'portrait of ' + v.name);
      assert.ok(v.info.split('. ').length >= 2 && v.tip.split('. ').length >= 2, v.name + ': ' + v.info + ' / ' + v.tip);
      assert.deepStrictEqual(v.shown, [0, 1, 2, 3, 4, 5, 6, 7].map((k) => k === i), 'only the shown unit stands');
      // the unit under the key light fills a fair part of the clear band
      assert.ok(v.lit > 0.03, v.name + ' lit share ' + v.lit);
      if (i === 0) await H.shot(page, 'docs/bestiary-stalker.png');
      if (i === 4) await H.shot(page, 'docs/bestiary-foreman.png');
    }
    assert.strictEqual(await H.errors(page), '');

    await page.keyboard.press('Escape');
    assert.strictEqual(await page.evaluate(() => state), 'menu');
    assert.strictEqual(await page.evaluate(() => $('#scr').className), 'on main');
    // a later opening starts again at the first file, turned to 0.4
    await page.locator('#scr .menu button', { hasText: 'Bestiary' }).click();
    assert.deepStrictEqual(await page.evaluate(() => [state, BS.sel, BS.rot]), ['best', 0, 0.4]);
    await page.locator('.bsl button', { hasText: '← Back' }).click();
    assert.strictEqual(await page.evaluate(() => state), 'menu');
  } finally {
    await close();
  }
});

test('Unit 07 stays sealed until the name is known, then shows Alex', async () => {
  for (const [storage, want] of [
    [undefined, { name: 'Unit 07 — ???', role: 'Unknown unit. File sealed.', values: '', portrait: null, tip: '',
      info: 'The file is sealed. It opens when the fifth night is finished.', model: false }],
    [{ kw_nm: '1' }, { name: 'Unit 07 — Alex', role: 'The one you play. Built from a memory.', values: '5/10 5/10 5/10 2/10',
      portrait: [460, 575, true], model: true }],
  ]) {
    const { page, close } = await openBestiary(storage);
    try {
      await page.locator('.bsl .blist button').nth(7).click();
      await H.step(page, 3);
      const v = await page.evaluate(fileView);
      for (const k of ['name', 'role', 'values', 'portrait', 'info', 'tip']) {
        if (k in want) assert.deepStrictEqual(v[k], want[k], k);
      }
      assert.strictEqual(v.shown[7], want.model);
      assert.ok(v.shown.slice(0, 7).every((s) => !s));
      if (want.model) {
        assert.ok(v.lit > 0.03, 'Unit 07 on the stage: ' + v.lit);
        assert.match(v.tip, /Mila/);
        await H.shot(page, 'docs/bestiary-unit07.png');
      }
      assert.strictEqual(await H.errors(page), '');
    } finally {
      await close();
    }
  }
});

test('dragging turns the unit by hand and stops the turn, which resumes from the dragged angle', async () => {
  const { page, close } = await openBestiary();
  try {
    await H.step(page, 30);
    const r0 = await page.evaluate(() => BS.rot);
    assert.ok(r0 > 0.4, 'turns by itself: ' + r0);
    const x = VIEW.width * 0.46, y = VIEW.height * 0.5;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 60, y, { steps: 4 });
    await page.mouse.move(x + 100, y, { steps: 2 });
    const [r1, auto1] = await page.evaluate(() => [BS.rot, BS.auto]);
    assert.ok(Math.abs(r1 - (r0 + 1)) < 1e-6, 'a pixel turns 0.01 rad: ' + r0 + ' -> ' + r1);
    assert.strictEqual(auto1, false);
    await H.step(page, 30);
    assert.strictEqual(await page.evaluate(() => BS.rot), r1, 'held still while dragged');
    // a press on the file column is not a drag
    await page.mouse.up();
    const box = await page.locator('.bsr').boundingBox();
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(box.x + 120, box.y + 20, { steps: 3 });
    await page.mouse.up();
    assert.strictEqual(await page.evaluate(() => BS.rot), r1);
    await page.waitForFunction(() => BS.auto, null, { polling: 100, timeout: 6000 });
    await H.step(page, 10);
    const r2 = await page.evaluate(() => BS.rot);
    assert.ok(r2 > r1 && r2 < r1 + 0.2, 'resumes from ' + r1 + ': ' + r2);
  } finally {
    await close();
  }
});

// A window too narrow for two columns stacks them, and the screen scrolls to the whole file: before, the file shrank
// to one line under the list.
test('on a small window the file stacks under the list at its full height and scrolls into view', async () => {
  const P = await H.openPage(L, { manualClock: true, viewport: { width: 640, height: 360 } });
  try {
    await P.page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
    await P.page.locator('#scr .menu button', { hasText: 'Bestiary' }).click();
    await P.page.locator('.bsl .blist button').nth(4).click();
    await H.step(P.page, 3);
    const v = await P.page.evaluate(() => {
      const r = $('.bsr');
      const below = r.getBoundingClientRect().top >= $('.bsl').getBoundingClientRect().bottom - 1;
      r.querySelector('.brow').scrollIntoView();
      const row = r.querySelector('.brow').getBoundingClientRect();
      return { below, whole: r.scrollHeight <= r.clientHeight + 1, row: row.top >= 0 && row.bottom <= innerHeight };
    });
    assert.deepStrictEqual(v, { below: true, whole: true, row: true });
    await H.step(P.page, 2);
    await H.shot(P.page, 'docs/bestiary-small.png');
  } finally {
    await P.close();
  }
});
