// Controls a PC player sets: mouse sensitivity and invert from the settings screen, keys rebound on the Controls
// screen (a taken key swaps) that hold across a reload, and bindings in storage that make no sense.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const D = require('./play-drive');

const { g, btn } = D;

// One mouse movement as the browser delivers it with the left button held (the game's look without a lock).
function mouseMove(page, mx, my) {
  return g(page, ([x, y]) => dispatchEvent(new MouseEvent('mousemove', { movementX: x, movementY: y, buttons: 1 })),
    [mx, my]);
}

// The yaw and pitch change one movement gives, in the night's own frame of play.
async function turnBy(page, mx, my) {
  const a = await g(page, () => [yaw, pitch]);
  await mouseMove(page, mx, my);
  const b = await g(page, () => [yaw, pitch]);
  return [b[0] - a[0], b[1] - a[1]];
}

// Pause, open the settings, set a slider or check box as a player does, and come back to the night.
async function setInPause(page, set) {
  // P, not Escape: the browser holds back a new lock for a while after Escape ended one
  await page.keyboard.press('KeyP');
  await page.waitForFunction(() => !document.pointerLockElement, null, { polling: 100 });
  await btn(page, 'Settings').click();
  for (const [k, v] of Object.entries(set)) {
    const el = page.locator(`#scr input[data-s="${k}"]`);
    if (typeof v === 'boolean') await el.setChecked(v);
    else await el.fill(String(v));
  }
  await btn(page, 'Back').click();
  await settledLock(page, () => btn(page, 'Resume').click());
}

// Runs `act`, which asks for the pointer lock while none is held, and waits until the lock is held; then steps
// past the time a lock change may still bring a bogus jump. The lock comes in the browser's own time, not on the
// stepped clock.
async function settledLock(page, act) {
  // The element is set before the change event is handled: wait for the event itself.
  assert.equal(await g(page, () => {
    window.lockSeen = false;
    document.addEventListener('pointerlockchange', () => { window.lockSeen = !!document.pointerLockElement; },
      { once: true });
    return !!document.pointerLockElement;
  }), false);
  await act();
  await page.waitForFunction(() => window.lockSeen, null, { polling: 100 });
  await H.step(page, 30, D.DT_MS);
}

// Metres walked in `frames` frames holding key.
async function walkWith(page, key, frames = 20) {
  const a = await g(page, () => [cam.position.x, cam.position.z]);
  await page.keyboard.down(key);
  await H.step(page, frames, D.DT_MS);
  await page.keyboard.up(key);
  const b = await g(page, () => [cam.position.x, cam.position.z]);
  return Math.hypot(b[0] - a[0], b[1] - a[1]);
}

test.describe('controls', () => {
  let L;
  test.before(async () => { L = await H.launch({ engine: true }); });
  test.after(async () => { if (L) await L.stop(); });

  test('sensitivity scales the turn of one mouse movement and invert flips the pitch', async () => {
    const P = await D.open(L, { kw: '3' });
    try {
      const { page } = P;
      await settledLock(page, () => D.enter(page));
      await g(page, () => { pitch = 0; });
      const one = await turnBy(page, 40, 20);
      assert.ok(one[0] < 0 && one[1] < 0, `right and down turn right and look down: ${one}`);
      await setInPause(page, { sens: 2 });
      await g(page, () => { pitch = 0; });
      const two = await turnBy(page, 40, 20);
      assert.ok(Math.abs(two[0] - 2 * one[0]) < 1e-9 && Math.abs(two[1] - 2 * one[1]) < 1e-9, `${two} against ${one}`);
      await setInPause(page, { sens: 1, inv: true });
      await g(page, () => { pitch = 0; });
      const inv = await turnBy(page, 40, 20);
      assert.ok(Math.abs(inv[0] - one[0]) < 1e-9 && Math.abs(inv[1] + one[1]) < 1e-9, `${inv} against ${one}`);
      // a flick of a high-resolution mouse, long after the lock settled, is taken whole
      const flick = await turnBy(page, 400, 0);
      assert.ok(Math.abs(flick[0] - 10 * one[0]) < 1e-9, `${flick} against ${one}`);
      assert.equal(await H.errors(page), '');
    } finally { await P.close(); }
  });

  test('a rebound key walks and the old one does not, across a reload; a taken key swaps', async () => {
    const P = await D.open(L, { kw: '3' });
    try {
      const { page } = P;
      await btn(page, 'Controls').click();
      const keyOf = (label) => page.locator('#scr dt', { hasText: label }).first().locator('xpath=following-sibling::dd[1]//button');
      await keyOf('Move forward').click();
      assert.equal(await keyOf('Move forward').textContent(), 'Press a key…');
      await page.keyboard.press('KeyI');
      assert.equal(await keyOf('Move forward').textContent(), 'I');
      // Escape cancels a binding and leaves the key as it was.
      await keyOf('Move left').click();
      await page.keyboard.press('Escape');
      assert.equal(await keyOf('Move left').textContent(), 'A');
      assert.equal(await g(page, () => state), 'menu');
      await H.shot(page, 'docs/controls-binding.png');

      await page.reload();
      await page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
      await D.enter(page);
      await H.step(page, 10, D.DT_MS);
      assert.equal(await walkWith(page, 'KeyW'), 0, 'W no longer walks');
      assert.ok(await walkWith(page, 'KeyI') > 2, 'I walks');

      // Binding back to I (held by forward) swaps: forward takes S, and the screen says so.
      await page.keyboard.press('Escape');
      await btn(page, 'Controls').click();
      await keyOf('Move back').click();
      await page.keyboard.press('KeyI');
      assert.match(await page.locator('#scr .bmsg').textContent(), /Move back is now I; Move forward moved to S/);
      assert.equal(await keyOf('Move forward').textContent(), 'S');
      await btn(page, 'Reset to defaults').click();
      assert.equal(await keyOf('Move forward').textContent(), 'W');
      assert.equal(await keyOf('Move back').textContent(), 'S');
      assert.equal(await H.errors(page), '');
    } finally { await P.close(); }
  });

  test('bindings in storage that make no sense fall back one by one; the other settings stay', async () => {
    const kw_set = JSON.stringify({ gfx: 1, shadow: 0, post: 0, vol: 0.3,
      binds: { fwd: 'Banana', left: 'KeyD', lookL: 'KeyJ', use: 42, doorL: 'KeyG' } });
    const P = await D.open(L, { kw: '2', kw_set });
    try {
      const { page } = P;
      const got = await g(page, () => ({ ...BIND, vol: SET.vol }));
      assert.deepEqual([got.fwd, got.left, got.lookL, got.use, got.doorL, got.vol], ['KeyW', 'KeyA', 'KeyJ', 'KeyE', 'KeyG', 0.3]);
      // The night watch's hints name the keys in force.
      await D.enter(page);
      await H.step(page, 5, D.DT_MS);
      const line = await g(page, () => $('#nhud').textContent);
      assert.match(line, /\[G\] EAST DOOR/);
      await page.keyboard.press('KeyG');
      await H.step(page, 3, D.DT_MS);
      assert.equal(await g(page, () => DOORS[0].closed), true, 'G shuts the left door');
      assert.equal(await H.errors(page), '');
    } finally { await P.close(); }
  });
});
