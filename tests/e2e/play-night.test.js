// A night as the player plays it, with real keys and mouse on the stepped clock: New Game into night 1, walking and
// sprinting, the flashlight and its battery, the HUD, every fuse, the exit, the chapter card and on to night 2.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const H = require('./harness');
const { open, inPlay, walkTo, cellOf, btn, g, DT_MS, SMALL, USUAL } = require('./play-drive');

let L;
test.before(async () => { L = await H.launch(); });
test.after(async () => { if (L) await L.stop(); });

const pos = (page) => g(page, () => [cam.position.x, cam.position.z]);
const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);

// Scene setup for the walking measurements: back to the middle of the start cell, facing +x. A quarter second
// of running (1.35 m) stays inside the cell whatever the direction, so no wall shortens a measured walk.
function toCellCentre(page) {
  return g(page, () => {
    cam.position.x = 6;
    cam.position.z = 6;
    yaw = -Math.PI / 2;
  });
}

async function measureWalk(page, ks, frames) {
  await toCellCentre(page);
  const a = await pos(page);
  for (const k of ks) await page.keyboard.down(k);
  await H.step(page, frames, DT_MS);
  for (const k of ks) await page.keyboard.up(k);
  return dist(a, await pos(page));
}

test('night 1 from the main menu: walk, sprint, the battery, every fuse, the exit, the card and night 2', async () => {
  const { page, close } = await open(L);
  try {
    await btn(page, 'New Game').click();
    await btn(page, 'Easy').click();
    await page.locator('#cine').click();
    assert.strictEqual(await g(page, () => state), 'play');
    await inPlay(page);
    assert.deepStrictEqual(await g(page, () => [cam.aspect, R.domElement.clientWidth]), [SMALL.width / SMALL.height, SMALL.width],
      'the view follows the window');
    assert.deepStrictEqual(await g(page, () => [level, sta, light, $('#clock').textContent]), [1, 1, true, '12:00 AM']);
    assert.ok(Math.abs((await g(page, () => bat)) - (1 - (4 * 0.05) / 320)) < 1e-12, 'a full battery loses 1/320 a second');

    // Walking: 3 m a second straight or diagonal, 5.4 running, in steps of 0.05 s.
    for (const [ks, want] of [[['KeyW'], 3], [['KeyW', 'KeyD'], 3], [['KeyS', 'KeyA'], 3], [['KeyD'], 3],
      [['ShiftLeft', 'KeyW', 'KeyA'], 5.4]]) {
      await g(page, () => { sta = 1; });
      const d = await measureWalk(page, ks, 5);
      assert.ok(Math.abs(d - want / 4) < 1e-6, `${ks} for 0.25 s: ${d} m`);
    }

    // Sprinting until stamina runs out; the view widens while Shift is held. Stamina drains on the held keys, so
    // the run goes into the outer wall west of the start cell: a run down the corridor would take up whatever
    // the layout put there, such as a battery the test needs further on.
    await toCellCentre(page);
    await g(page, () => { sta = 1; yaw = Math.PI / 2; });
    await page.keyboard.down('ShiftLeft');
    await page.keyboard.down('KeyW');
    await H.step(page, 60, DT_MS);
    const mid = await g(page, () => [sta, cam.fov, $('#stm b').style.width]);
    assert.ok(Math.abs(mid[0] - 0.4) < 1e-6, `stamina after 3 s: ${mid[0]}`);
    assert.ok(mid[1] > 79, `field of view while sprinting: ${mid[1]}`);
    assert.strictEqual(mid[2], '40%');
    await H.step(page, 40, DT_MS);
    assert.ok(await g(page, () => sta <= 0.06), 'stamina spent after 5 s');
    await page.keyboard.up('KeyW');
    await page.keyboard.up('ShiftLeft');
    await H.step(page, 20, DT_MS);
    assert.ok(await g(page, () => sta > 0.15 && sta < 0.2), 'stamina refills at 0.12 a second');

    // The mouse turns the view under the pointer lock; long after the lock settled, a flick of more than 180 in
    // one event is taken whole (the jumps a lock change may bring are the unit tests' business).
    assert.strictEqual(await g(page, () => document.pointerLockElement && document.pointerLockElement.id), 'gl');
    // The first move only puts the pointer in place: whether it turns the view depends on when the browser's lock
    // event came, so the look is read after it.
    await page.mouse.move(10, 90);
    const [yaw0, pitch0] = await g(page, () => [yaw, pitch]);
    await page.mouse.move(60, 90);
    await page.mouse.move(300, 90);
    assert.ok(Math.abs((await g(page, () => yaw)) - (yaw0 - 290 * 0.0022)) < 1e-9, 'yaw follows the mouse');
    assert.strictEqual(await g(page, () => pitch), pitch0, 'a level move leaves the pitch');
    await g(page, () => { pitch = 0; }); // the walk below looks level, whatever the first move did

    // The flashlight: F switches it, the battery drains only while it is on and the light dies at empty.
    await page.keyboard.press('KeyF');
    assert.strictEqual(await g(page, () => light), false);
    const b0 = await g(page, () => bat);
    await H.step(page, 10, DT_MS);
    assert.strictEqual(await g(page, () => [bat, spot.intensity].join()), [b0, 0].join());
    await page.keyboard.press('KeyF');
    await g(page, () => { bat = 0.02; }); // 0.02 of a night-1 battery: 6.4 s
    await H.step(page, 2, DT_MS);
    assert.deepStrictEqual(await g(page, () => [...$('#bat').children].map((c) => c.style.opacity)),
      ['1', '0.12', '0.12', '0.12', '0.12']);
    assert.match(await g(page, () => $('#bat').className), /\blow\b/);
    await H.step(page, 127, DT_MS);
    assert.deepStrictEqual(await g(page, () => [bat, light, spot.intensity]), [0, false, 0]);
    await page.keyboard.press('KeyF');
    assert.strictEqual(await g(page, () => light), false, 'an empty flashlight does not switch on');
    assert.strictEqual(await g(page, () => $('#bat').children[0].style.opacity), '0.12');
    await g(page, () => { light = true; });

    // The batteries: walked into, each gives half a charge, never more than a full one.
    for (const [before, after] of [[0.3, 0.8], [0.8, 1]]) {
      const left = await g(page, (b) => {
        // Scene: the player one cell away from the next battery, on open floor with nothing else lying on it (a
        // letter there would be read instead), facing it.
        const it = items.find((i) => i.t === 'b');
        const cellOf = (o) => [Math.floor(o.m.position.x / S), Math.floor(o.m.position.z / S)];
        const [x, y] = cellOf(it);
        const [dx, dy] = DIR4.find(([dx, dy]) => !isWall(x + dx, y + dy) &&
          !items.some((o) => o !== it && o.m && cellOf(o).join() === [x + dx, y + dy].join()));
        cam.position.x = (x + dx) * S + 2;
        cam.position.z = (y + dy) * S + 2;
        yaw = Math.atan2(dx, dy);
        bat = b;
        window.__bat = it;
        return items.filter((i) => i.t === 'b').length;
      }, before);
      await page.keyboard.down('KeyW');
      let last = before;
      for (let f = 0; f < 60 && (await g(page, () => items.includes(__bat))); f++) {
        last = await g(page, () => bat);
        await H.step(page, 1, DT_MS);
      }
      await page.keyboard.up('KeyW');
      const got = await g(page, () => ({ bat, n: items.filter((i) => i.t === 'b').length, inWorld: !!__bat.m.parent,
        note: $('#note').textContent }));
      assert.deepStrictEqual([got.n, got.inWorld, got.note], [left - 1, false, 'Battery recharged.']);
      // one frame's drain (1/320 of a charge a second) lies between the last reading and the pickup
      const want = Math.min(1, last + 0.5);
      assert.ok(got.bat <= want && got.bat > want - 0.001, `battery ${before} -> ${got.bat}, want ${after}`);
    }
    await g(page, () => { bat = 1; });

    // The fuses, nearest first, walking the maze; the compass points at the nearest and reads its distance.
    const fuses = await g(page, () => items.filter((i) => i.t === 'f').length);
    assert.strictEqual(fuses, 3);
    for (let k = 1; k <= 3; k++) {
      const hud = await g(page, () => {
        const near = items.filter((i) => i.t === 'f')
          .map((i) => Math.hypot(i.m.position.x - cam.position.x, i.m.position.z - cam.position.z))
          .sort((a, b) => a - b)[0];
        return { near, fd: $('#fd').textContent, fdir: $('#fdir').className, fdt: $('#fdt').textContent };
      });
      assert.strictEqual(hud.fdt, 'NEAREST FUSE');
      assert.notStrictEqual(hud.fdir, 'off');
      assert.ok(Math.abs(parseInt(hud.fd, 10) - hud.near) <= 1.5, `compass ${hud.fd} for a fuse ${hud.near} away`);
      const target = await g(page, () => {
        let best = null;
        for (const i of items) {
          if (i.t !== 'f') continue;
          const d = Math.hypot(i.m.position.x - cam.position.x, i.m.position.z - cam.position.z);
          if (!best || d < best[2]) best = [i.m.position.x, i.m.position.z, d];
        }
        return best;
      });
      const [cx, cy] = cellOf(target[0], target[1]);
      await walkTo(page, cx, cy, `got >= ${k}`);
      await H.step(page, 1, DT_MS);
      assert.strictEqual(await g(page, () => got), k, `fuse ${k} taken`);
      assert.strictEqual(await page.locator('#note').textContent(), `Fuse ${k} of 3. Something in the walls shifted.`);
      assert.strictEqual(await g(page, () => [...$('#fuses').children].filter((p) => p.classList.contains('on')).length), k);
      if (k < 3) assert.strictEqual(await page.locator('#obj').textContent(), `Find the fuses (${k}/3)`);
    }

    // The third fuse opened the exit: the compass turns red and leads there.
    assert.deepStrictEqual(await g(page, () => [exitOpen, $('#obj').textContent, $('#fdt').textContent,
      exitGlow.material.color.getHex(), exitM.material.emissive.getHex()]),
    [true, 'The exit is open. Run!', 'GO TO EXIT', 0x40ff80, 0x0a5a24]);
    assert.match(await g(page, () => $('#fdir').className), /\bex\b/);
    const clock = await page.locator('#clock').textContent();
    assert.match(clock, /^[5]:[0-5]\d AM$/, `three fuses put the clock past five: ${clock}`);

    await walkTo(page, 19, 19);
    assert.strictEqual(await g(page, () => state), 'card');
    const card = await page.locator('#scr').textContent();
    assert.match(card, /Night 1 survived/);
    assert.match(card, /Memory unlocked · The stairs/);
    assert.match(card, /incident log 01 · 06:00 AM/);
    assert.deepStrictEqual(await g(page, () => [localStorage.kw, localStorage.kw_max, localStorage.kw_nc]), ['2', '2', '1']);
    await page.setViewportSize(USUAL);
    await page.locator('.chap-log').click(); // a click on the card shows it whole at once
    await page.waitForTimeout(500);
    await H.shot(page, 'docs/play-card.png');

    await btn(page, 'Next night').click();
    assert.deepStrictEqual(await g(page, () => [state, level]), ['play', 2]);
    assert.match(await page.locator('#night').textContent(), /^Night 2 · Nursery Wing/);
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('night 6: E held on Mila for 3.4 x 1.7 s at Normal cuts her straps and opens the exit', async () => {
  const { page, close } = await open(L, { kw: '6', kw_max: '6', kw_nm: '1' });
  try {
    await btn(page, 'Continue').click();
    await inPlay(page);
    const hold = () => g(page, () => ({ got, exitOpen, shown: getComputedStyle($('#holdp')).display !== 'none',
      text: $('#holdt').textContent, bar: parseFloat($('#holdb').style.width) }));
    // Scene: the player 1.5 m from Mila, inside her cell.
    await g(page, () => {
      const m = items.find((i) => i.t === 'f').m.position;
      cam.position.x = m.x + 1.5;
      cam.position.z = m.z;
      yaw = -Math.PI / 2;
    });
    await H.step(page, 1, DT_MS);
    let h = await hold();
    assert.deepStrictEqual([h.shown, h.text, h.bar], [true, 'Hold [E] to cut the straps', 0]);

    // 5.78 s is 115.6 frames of 0.05 s: after 115 she is still bound, the 116th frees her.
    await page.keyboard.down('KeyE');
    await H.step(page, 57, DT_MS);
    h = await hold();
    assert.strictEqual(h.text, 'Cutting the straps…');
    assert.ok(Math.abs(h.bar - (100 * 57 * 0.05) / 5.78) < 0.01, `bar ${h.bar} %`);
    await H.step(page, 58, DT_MS);
    h = await hold();
    assert.deepStrictEqual([h.got, h.exitOpen], [0, false], 'still bound after 115 frames');
    await H.step(page, 1, DT_MS);
    await page.keyboard.up('KeyE');
    h = await hold();
    assert.deepStrictEqual([h.got, h.exitOpen, h.shown], [1, true, false]);
    assert.strictEqual(await page.locator('#note').textContent(), 'You cut the last strap. Mila: "Alex... you came. ' +
      'The way out is on the far side of the workshop. Go. I will follow."');
    assert.strictEqual(await page.locator('#obj').textContent(), 'Mila is free. Reach the exit door!');
    assert.strictEqual(await g(page, () => exitGlow.material.color.getHex()), 0x40ff80);
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('footsteps fall every 0.45 s walking and every 0.27 s running, also against a wall', async () => {
  const { page, close } = await open(L, { kw: '1', kw_max: '1' });
  try {
    await btn(page, 'New Game').click();
    await btn(page, 'Easy').click();
    await page.locator('#cine').click();
    await inPlay(page);
    await g(page, () => {
      window.__steps = [];
      const real = footstep;
      window.footstep = (run) => { __steps.push([Math.round(performance.now()), run]); real(run); };
    });
    // Frames of 20 ms: a step is due on the first frame at or past its time, so 0.45 s comes every 23 frames
    // and 0.27 s every 14.
    const rows = [
      // [keys, running, frames between steps, facing]
      [['KeyW'], false, 23, 'open'],
      [['ShiftLeft', 'KeyW'], true, 14, 'open'],
      [['KeyW'], false, 23, 'wall'],
    ];
    for (const [ks, run, every, facing] of rows) {
      await g(page, (f) => {
        cam.position.x = 6;
        cam.position.z = 6;
        sta = 1;
        // (1, 1)'s open neighbour, or the wall of the border at -z
        yaw = f === 'wall' ? 0 : isWall(2, 1) ? Math.PI : -Math.PI / 2;
        __steps.length = 0;
      }, facing);
      for (const k of ks) await page.keyboard.down(k);
      await H.step(page, 80, 20);
      for (const k of ks) await page.keyboard.up(k);
      const steps = await g(page, () => __steps.slice());
      const gaps = steps.slice(1).map((s, i) => Math.round((s[0] - steps[i][0]) / 20));
      assert.ok(steps.length >= 3, `${ks} ${facing}: ${steps.length} steps`);
      assert.deepStrictEqual([...new Set(gaps)], [every], `${ks} facing ${facing}: frames between steps ${gaps}`);
      assert.ok(steps.every((s) => s[1] === run), `${ks}: running flag ${JSON.stringify(steps)}`);
      await H.step(page, 30, 20); // the bar refills, the next row starts from rest
    }
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});
