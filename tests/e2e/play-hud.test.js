// The HUD in play at the usual size and graphics, as the player sees it: the compass and the on-screen marker on
// the nearest fuse, then both turned red toward the open exit. Pictures under docs/.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const H = require('./harness');
const { btn, g, DT_MS } = require('./play-drive');

let L;
test.before(async () => { L = await H.launch(); });
test.after(async () => { if (L) await L.stop(); });

// Scene setup: the player two cells from (x, z) along an open straight line, facing it. Returns false when the
// point has no such approach.
function faceFrom2Cells(page, x, z) {
  return g(page, ([px, pz]) => {
    const cx = Math.floor(px / S), cy = Math.floor(pz / S);
    for (const [dx, dy] of DIR4) {
      const ax = cx + 2 * dx, ay = cy + 2 * dy;
      if (ax < 1 || ay < 1 || ax > N - 2 || ay > N - 2 || isWall(ax, ay) || isWall(cx + dx, cy + dy)) continue;
      cam.position.x = ax * S + 2;
      cam.position.z = ay * S + 2;
      yaw = Math.atan2(-(px - cam.position.x), -(pz - cam.position.z));
      pitch = -0.05;
      return true;
    }
    return false;
  }, [x, z]);
}

// Under the stepped clock the page's document timeline can stall; the HUD's eased changes are shown finished,
// as the player sees them a moment later.
async function shotHud(page, file) {
  await page.waitForTimeout(300);
  await g(page, () => document.getAnimations().forEach((a) => { if (a.transitionProperty) a.finish(); }));
  await H.shot(page, file);
}

const marker = (page) => g(page, () => ({
  shown: $('#fmark').style.display, cls: $('#fmark').className, text: $('#fmd').textContent,
  x: parseFloat($('#fmark').style.left), fdir: $('#fdir').className, fdt: $('#fdt').textContent, fd: $('#fd').textContent,
}));

test('the compass and the marker lead to the nearest fuse, then to the open exit', async () => {
  const { page, close } = await H.openPage(L, { manualClock: true, storage: { kw_j6: '2', kw_dif: '0', kw: '1' } });
  try {
    await page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
    await btn(page, 'Select Night').click();
    await page.locator('#scr button[data-a="pick"][data-n="1"]').click();
    await g(page, () => {
      for (const e of enemies) if (e.g && e.g.parent) e.g.parent.remove(e.g);
      enemies.length = 0;
    });
    await H.step(page, 4, DT_MS);

    // Every fuse in turn: seen from two cells away it sits in the middle of the view under its marker.
    const fuses = await g(page, () => items.filter((i) => i.t === 'f').map((i) => [i.m.position.x, i.m.position.z]));
    let shot = false;
    for (const [x, z] of fuses) {
      if (!(await faceFrom2Cells(page, x, z))) continue;
      await H.step(page, 2, DT_MS);
      const m = await marker(page);
      assert.deepStrictEqual([m.shown, m.cls, m.fdt, m.fd, m.text], ['block', '', 'NEAREST FUSE', '8 m', '8 m']);
      assert.ok(Math.abs(m.x - 320) < 8, `marker centred over the fuse: ${m.x}`);
      assert.match(m.fdir, /\bnear\b/);
      if (!shot) {
        await shotHud(page, 'docs/play-hud.png');
        shot = true;
      }
    }
    assert.ok(shot, 'some fuse can be seen from two cells away');

    // Turned away from its target the marker hides; the compass stays.
    await g(page, () => { yaw += Math.PI; });
    await H.step(page, 1, DT_MS);
    assert.strictEqual((await marker(page)).shown, 'none');
    assert.doesNotMatch((await marker(page)).fdir, /\boff\b/);

    // Every fuse taken (standing on each), then the exit seen down its corridor.
    for (const [x, z] of fuses) {
      await g(page, ([a, b]) => { cam.position.x = a; cam.position.z = b; }, [x, z]);
      await H.step(page, 1, DT_MS);
    }
    assert.strictEqual(await g(page, () => got), 3);
    assert.ok(await faceFrom2Cells(page, 78, 78), 'the exit cell has a straight approach');
    await g(page, () => { yaw = Math.atan2(-(EXIT_P.x - cam.position.x), -(EXIT_P.z - cam.position.z)); });
    await H.step(page, 2, DT_MS);
    const m = await marker(page);
    assert.deepStrictEqual([m.shown, m.cls, m.fdt], ['block', 'ex', 'GO TO EXIT']);
    assert.match(m.fdir, /\bex\b/);
    assert.match(m.text, /^GO TO EXIT · \d+ m$/);
    assert.strictEqual(await g(page, () => [...$('#fuses').children].filter((p) => p.classList.contains('on')).length), 3);
    await shotHud(page, 'docs/play-exit.png');
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});
