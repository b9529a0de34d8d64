// Shared moves of the play tests: open the page on the stepped clock with the cheapest graphics, enter a night from
// the main menu, and walk the maze as a player does: turning with the arrow keys and holding W along a path of
// cells that the page's own distance field gives.
'use strict';
const assert = require('node:assert');
const H = require('./harness');

// Low tier, no shadows, no bloom: the software rasteriser draws these frames several times faster.
const CHEAP = JSON.stringify({ gfx: 1, shadow: 0, post: 0 });
const DT_MS = 50; // one frame of 0.05 s, the largest step the loop takes

const g = (page, fn, arg) => page.evaluate(fn, arg);
const btn = (page, label) => page.locator('#scr button', { hasText: label }).first();

// In play the window shrinks: the walks take thousands of frames, and the rasteriser's time grows with the
// pixels. The menus keep the usual size, where every button fits.
const SMALL = { width: 320, height: 180 };
const USUAL = { width: 640, height: 360 };

async function open(L, storage = {}) {
  const P = await H.openPage(L, { manualClock: true, viewport: USUAL, storage: { kw_j6: '2', kw_set: CHEAP, ...storage } });
  await P.page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
  return P;
}

// Main menu → Continue: the saved night starts. The units are taken out, so that a walk is not cut short by a
// unit's kill: these tests are about the player and the objectives.
async function enter(page, label = 'Continue') {
  await btn(page, label).click();
  assert.strictEqual(await g(page, () => state), 'play');
  await inPlay(page);
}

// The night as the tests play it: no units, a small window, the first frames drawn and the lock settled, and
// the night's hint (a real-time timer) already shown, so that it cannot replace a message a test waits for.
async function inPlay(page) {
  await emptyNight(page);
  await page.setViewportSize(SMALL);
  await H.step(page, 4, DT_MS);
  await page.waitForFunction(() => $('#note').textContent !== '', null, { polling: 100, timeout: 10000 });
}

async function emptyNight(page) {
  await g(page, () => {
    for (const e of enemies) if (e.g && e.g.parent) e.g.parent.remove(e.g);
    enemies.length = 0;
  });
}

// The walk from the player's cell to cell (tx, ty), downhill on the distance field from that cell.
function pathTo(page, tx, ty) {
  return g(page, ([x, y]) => {
    const f = flood(x, y);
    let cx = Math.floor(cam.position.x / S), cy = Math.floor(cam.position.z / S);
    const out = [];
    while (f[cy][cx] > 0 && out.length < 200) {
      let best = null;
      for (const [dx, dy] of DIR4) {
        const nx = cx + dx, ny = cy + dy;
        if (f[ny] && f[ny][nx] < f[cy][cx] && (!best || f[ny][nx] < f[best[1]][best[0]])) best = [nx, ny];
      }
      if (!best) break;
      out.push(best);
      [cx, cy] = best;
    }
    return out;
  }, [tx, ty]);
}

// Holds a key set for `frames` frames, or releases keys that are no longer wanted.
async function holdKeys(page, want, held) {
  for (const k of held) if (!want.includes(k)) await page.keyboard.up(k);
  for (const k of want) if (!held.has(k)) await page.keyboard.down(k);
  held.clear();
  for (const k of want) held.add(k);
}

// Walks to the centre of cell (tx, ty) the way a player does; stops early when `until` (an expression over the
// page's globals) holds.
// A letter that opens on the way is put away with E. Returns the frames it took.
async function walkTo(page, tx, ty, until, maxFrames = 3000) {
  const path = await pathTo(page, tx, ty);
  const held = new Set();
  let frames = 0;
  try {
    for (const [cx, cy] of path) {
      const wx = cx * 4 + 2, wz = cy * 4 + 2;
      for (;;) {
        const s = await g(page, ([x, z, u]) => {
          const dx = x - cam.position.x, dz = z - cam.position.z;
          const want = Math.atan2(-dx, -dz);
          let err = want - yaw;
          err = Math.atan2(Math.sin(err), Math.cos(err));
          return { d: Math.hypot(dx, dz), err, state, done: u ? !!(0, eval)(u) : false };
        }, [wx, wz, until || null]);
        if (s.done) return frames;
        if (s.state === 'read') {
          await holdKeys(page, [], held);
          await page.keyboard.press('KeyE');
          continue;
        }
        if (s.state !== 'play') return frames;
        if (s.d < 0.8) break;
        const want = [];
        if (Math.abs(s.err) > 0.12) want.push(s.err > 0 ? 'ArrowLeft' : 'ArrowRight');
        if (Math.abs(s.err) < 0.6) want.push('KeyW');
        await holdKeys(page, want, held);
        await H.step(page, 3, DT_MS);
        frames += 3;
        if (frames > maxFrames) throw new Error(`no way to cell (${tx}, ${ty}) in ${maxFrames} frames`);
      }
    }
    return frames;
  } finally {
    await holdKeys(page, [], held);
  }
}

// The cell of an item or point in world units.
const cellOf = (x, z) => [Math.floor(x / 4), Math.floor(z / 4)];

module.exports = { open, enter, inPlay, emptyNight, SMALL, USUAL, walkTo, pathTo, cellOf, btn, g, DT_MS, CHEAP };
