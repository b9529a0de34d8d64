// The objectives that need more than walking over them: night 3's valves and decoys held with E, night 5's keys
// tried one per press at the exit door, and the pause that a lost pointer lock brings.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const H = require('./harness');
const { open, enter, g, DT_MS } = require('./play-drive');

let L;
test.before(async () => { L = await H.launch(); });
test.after(async () => { if (L) await L.stop(); });

// Scene setup: the player stands at (x, z) facing +x.
const standAt = (page, x, z) => g(page, ([a, b]) => { cam.position.x = a; cam.position.z = b; yaw = -Math.PI / 2; }, [x, z]);
// The cell centre an item hangs in or lies on.
const cellCentre = (p) => [Math.floor(p[0] / 4) * 4 + 2, Math.floor(p[1] / 4) * 4 + 2];
const note = (page) => page.locator('#note').textContent();

// The place of the first item of kind t.
function itemAt(page, t) {
  return g(page, (k) => {
    const it = items.find((i) => i.t === k);
    return { x: it.m.position.x, z: it.m.position.z };
  }, t);
}

test('night 3: valves turn while E is held in reach, drain when let go, and a decoy turns against you', async () => {
  const { page, close } = await open(L, { kw: '3', kw_max: '3', kw_dif: '0' });
  try {
    await enter(page, 'Continue — Night 3');
    assert.deepStrictEqual(await g(page, () => [items.filter((i) => i.t === 'f').length, items.filter((i) => i.t === 'x').length]), [3, 2]);
    const hold = () => g(page, () => [$('#holdp').style.display, $('#holdt').textContent, $('#holdb').style.width]);

    const v = await itemAt(page, 'f');
    await standAt(page, ...cellCentre([v.x, v.z]));
    await H.step(page, 1, DT_MS);
    assert.deepStrictEqual(await hold(), ['block', 'Hold [E] to turn the valve', '0%']);

    // Easy: 3.2 s of holding turns a valve; half of it leaves it at 50 %.
    await page.keyboard.down('KeyE');
    await H.step(page, 32, DT_MS);
    assert.deepStrictEqual(await hold(), ['block', 'Repairing…', '50%']);
    assert.strictEqual(await note(page), 'The valve screams as it turns. Something heavy hears it.');
    await page.keyboard.up('KeyE');
    await H.step(page, 10, DT_MS);
    assert.strictEqual((await hold())[2], '20%', 'let go, it drains at 0.6 a second');
    await H.step(page, 8, DT_MS);
    assert.strictEqual((await hold())[2], '0%');

    await page.keyboard.down('KeyE');
    await H.step(page, 64, DT_MS);
    await page.keyboard.up('KeyE');
    assert.strictEqual(await g(page, () => got), 1);
    assert.strictEqual(await note(page), 'Valve 1 of 3. Something in the walls shifted.');
    assert.strictEqual(await page.locator('#obj').textContent(), 'Repair the valves (hold E) (1/3)');
    await H.step(page, 1, DT_MS);

    // A decoy is held like a valve, counts for nothing and says so.
    const x = await itemAt(page, 'x');
    await standAt(page, ...cellCentre([x.x, x.z]));
    await page.keyboard.down('KeyE');
    await H.step(page, 64, DT_MS);
    await page.keyboard.up('KeyE');
    assert.strictEqual(await note(page), 'That wasn\'t a fuse. Something repeated you.');
    assert.deepStrictEqual(await g(page, () => [got, items.filter((i) => i.t === 'x').length]), [1, 1]);

    // The other two valves; the scream's warning came once this night and does not return.
    for (const k of [2, 3]) {
      const w = await itemAt(page, 'f');
      await standAt(page, ...cellCentre([w.x, w.z]));
      await page.keyboard.down('KeyE');
      await H.step(page, 20, DT_MS);
      assert.notStrictEqual(await note(page), 'The valve screams as it turns. Something heavy hears it.');
      await H.step(page, 44, DT_MS);
      await page.keyboard.up('KeyE');
      assert.strictEqual(await g(page, () => got), k);
    }
    await H.step(page, 1, DT_MS);
    assert.deepStrictEqual(await g(page, () => [exitOpen, $('#obj').textContent, $('#fdt').textContent, $('#holdp').style.display]),
      [true, 'The exit is open. Run!', 'GO TO EXIT', 'none']);
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('night 5: keys are tried one per press at the door, and only the right one opens it', async () => {
  const { page, close } = await open(L, { kw: '5', kw_max: '5', kw_dif: '0' });
  try {
    await enter(page, 'Continue — Night 5');
    await g(page, () => { RK = 4; }); // the Blue key opens the door this time
    const door = () => g(page, () => [$('#doorp').className, $('#doorp').textContent]);
    const compass = () => g(page, () => [$('#fdt').textContent, $('#fdir').className]);
    assert.strictEqual(await page.locator('#obj').textContent(), 'Find the key to the exit. Try them on the door. (0 found)');
    assert.strictEqual((await compass())[0], 'NEAREST KEY');

    // At the door with nothing in hand.
    await standAt(page, 78, 78);
    await H.step(page, 1, DT_MS);
    assert.deepStrictEqual(await door(), ['on', 'Locked. You need a key.']);
    await page.keyboard.press('KeyE');
    assert.strictEqual(await note(page), 'The door is locked. You need a key.');

    const take = async (kid) => {
      const k = await g(page, (id) => {
        const it = items.find((i) => i.t === 'f' && i.kid === id);
        return [it.m.position.x, it.m.position.z];
      }, kid);
      await standAt(page, ...k);
      await H.step(page, 1, DT_MS);
    };
    await take(2);
    assert.strictEqual(await note(page), 'The Red key. Try it on the exit door. The exit is marked on your HUD.');
    assert.strictEqual(await page.locator('#obj').textContent(), 'Find the key to the exit. Try them on the door. (1 found)');
    assert.strictEqual((await compass())[0], 'GO TO EXIT', 'an untried key leads to the door');

    await standAt(page, 78, 78);
    await H.step(page, 1, DT_MS);
    assert.deepStrictEqual(await door(), ['on', 'Press E to try a key']);
    await page.keyboard.press('KeyE');
    assert.strictEqual(await note(page), 'Wrong key. (Red)');
    await page.keyboard.press('KeyE');
    assert.strictEqual(await note(page), 'Every key you hold is wrong. Keep looking.');
    await H.step(page, 1, DT_MS);
    const back = await compass();
    assert.strictEqual(back[0], 'NEAREST KEY', 'with every held key wrong the compass leads to the keys again');
    assert.doesNotMatch(back[1], /\bex\b|\boff\b/);
    assert.strictEqual(await g(page, () => exitOpen), false);

    await take(4);
    assert.strictEqual(await g(page, () => keysH.join()), '2,4');
    await standAt(page, 78, 80.5); // in reach of the door (3.4), out of the exit's (2.6)
    await H.step(page, 1, DT_MS);
    await page.keyboard.press('KeyE');
    assert.strictEqual(await note(page), 'The Blue key turns. The exit is open. Run!');
    await H.step(page, 1, DT_MS);
    assert.deepStrictEqual(await g(page, () => [exitOpen, state, $('#obj').textContent, $('#doorp').className]),
      [true, 'play', 'The exit is open. Run!', '']);

    // Through the door: the night is won, saved as night 1 with night 6 reached, and the finale plays.
    await standAt(page, 78, 78);
    await H.step(page, 1, DT_MS);
    assert.deepStrictEqual(await g(page, () => [state, FIN && FIN.phase, $('#fin').className]), ['fin', 'scenes', 'on']);
    assert.deepStrictEqual(await g(page, () => [localStorage.kw, localStorage.kw_max, localStorage.kw_nc]), ['1', '6', '1']);
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('losing the pointer lock pauses only once it has settled; the world waits while paused', async () => {
  const { page, close } = await open(L, { kw: '4', kw_max: '4' });
  try {
    await enter(page, 'Continue — Night 4');
    const lockNow = async () => {
      await page.locator('#gl').click();
      return g(page, () => document.pointerLockElement && document.pointerLockElement.id);
    };
    await g(page, () => document.exitPointerLock());
    await H.step(page, 2, DT_MS);
    assert.strictEqual(await g(page, () => state), 'play', 'a lost lock within 400 ms of asking is not a pause');

    assert.strictEqual(await lockNow(), 'gl', 'a click on the canvas asks for the lock again');
    await H.step(page, 9, DT_MS);
    await g(page, () => document.exitPointerLock());
    await page.waitForFunction(() => state === 'pause', null, { polling: 50, timeout: 3000 });
    const t = await g(page, () => elapsed);
    await H.step(page, 20, DT_MS);
    assert.strictEqual(await g(page, () => elapsed), t, 'paused: no time passes');
    await page.keyboard.press('KeyP');
    assert.strictEqual(await g(page, () => state), 'play');
    await H.step(page, 20, DT_MS);
    assert.ok(await g(page, () => elapsed) > t);

    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    assert.strictEqual(await g(page, () => state), 'pause');
    await page.keyboard.press('Escape');
    assert.strictEqual(await g(page, () => state), 'play');
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});
