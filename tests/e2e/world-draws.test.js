// Draw calls: still dressing and the units' and items' parts are joined into few meshes. Each night, from the
// same random layout, is built with and without the joining; both must look the same, and the joined one must
// draw its start and a view from the middle of the map in at most 300 draw calls (shadow passes included).
// Night 6's middle view holds all six units at once, whose moving parts stay apart: it is reported, not
// bounded. The side-by-side pictures (before | after, start above middle) go to docs/draws-n*.png.
// Units and figures that walls hide from the eye and the flashlight are left out of a frame; from many
// places on every night (and every camera of night 2), leaving them out changes no pixel, and neither does
// it with a unit stood on any floor cell near the viewer: in the office's open doorways, behind a shut
// shutter, down the corridor seen through a door.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const { openWorld } = require('./world-scene');

const MAX_CALLS = 300;

// In the page, with Math.random freshly seeded: builds night n with or without the joining, and reports the
// draw calls of the start view and of the middle view, with their pixels.
function night(join) {
  if (join) build();
  else buildUnjoined();
  worldOnly();

  const view = () => {
    const { calls } = sceneCalls();
    const { w, h, px } = glPixels(renderFrame);
    return { calls, w, h, px: Array.from(px) };
  };
  const start = view();
  middleView();
  const mid = view();
  return { start, mid };
}

// Share of pixels whose colour moved by more than 24 levels in any channel, and the mean change.
function diff(a, b) {
  let moved = 0, sum = 0;
  for (let i = 0; i < a.px.length; i += 4) {
    let m = 0;
    for (let c = 0; c < 3; c++) {
      const d = Math.abs(a.px[i + c] - b.px[i + c]);
      sum += d;
      m = Math.max(m, d);
    }
    if (m > 24) moved++;
  }
  const n = a.px.length / 4;
  return { moved: moved / n, mean: sum / (3 * n) };
}

// Before | after, one row per view, as a PNG through a page canvas.
async function sideBySide(P, file, rows) {
  const pg = await P.context.newPage();
  const png = await pg.evaluate((rows) => {
    const { w, h } = rows[0][0];
    const c = document.createElement('canvas');
    c.width = 2 * w + 8;
    c.height = rows.length * (h + 8) - 8;
    const x = c.getContext('2d');
    x.fillStyle = '#222';
    x.fillRect(0, 0, c.width, c.height);
    rows.forEach((pair, r) => pair.forEach((v, k) => {
      const img = x.createImageData(w, h);
      for (let y = 0; y < h; y++) img.data.set(v.px.slice((h - 1 - y) * w * 4, (h - y) * w * 4), y * w * 4);
      x.putImageData(img, k * (w + 8), r * (h + 8));
    }));
    return c.toDataURL('image/png').split(',')[1];
  }, rows);
  require('fs').writeFileSync(require('path').join(H.ROOT, file), Buffer.from(png, 'base64'));
  await pg.close();
}

test('every night looks the same with its parts joined, and draws its start in at most 300 calls', async () => {
  const L = await H.launch();
  const P = await openWorld(L);
  try {
    for (const n of [1, 2, 3, 4, 5, 6]) {
      // Seeded and built in one call, so no timer of the page (the menu's rotation) draws in between.
      const build = (join) => P.page.evaluate(`(${H.seedInit})(${1000 + n}); level = ${n}; (${night})(${join})`);
      const before = await build(false);
      const after = await build(true);
      await sideBySide(P, `docs/draws-n${n}.png`, [[before.start, after.start], [before.mid, after.mid]]);
      for (const v of ['start', 'mid']) {
        const d = diff(before[v], after[v]);
        console.log(`night ${n} ${v}: ${before[v].calls} -> ${after[v].calls} draw calls; ` +
          `${(100 * d.moved).toFixed(3)} % of pixels moved, mean change ${d.mean.toFixed(3)}`);
        if (n !== 6 || v === 'start') assert.ok(after[v].calls <= MAX_CALLS, `night ${n} ${v}: ${after[v].calls} draw calls`);
        assert.ok(after[v].calls < before[v].calls, `night ${n} ${v}: joining saved nothing`);
        assert.ok(d.moved < 0.005 && d.mean < 1, `night ${n} ${v} looks different once joined: ` +
          `${(100 * d.moved).toFixed(3)} % of pixels moved, mean change ${d.mean.toFixed(3)}`);
      }
    }
    assert.equal(await H.errors(P.page), '');
  } finally {
    await P.close();
    await L.stop();
  }
});

// In the page, with Math.random freshly seeded: night n from its start, its middle, `spots` random floor
// cells looking a random way and, on night 2, every camera. Each view is drawn as the game draws it and again
// with nothing left out; returns what was left out and how many pixels differ.
function hiddenViews(spots) {
  build();
  worldOnly();
  const post = SET.post;
  SET.post = false;
  const views = [() => {}, middleView];
  for (let i = 0; i < spots; i++) {
    views.push(() => {
      let [x, y] = rndCell();
      while (isWall(x, y)) [x, y] = rndCell();
      cam.position.set((x + rr(0.2, 0.8)) * S, 1.6, (y + rr(0.2, 0.8)) * S);
      cam.rotation.set(rr(-0.3, 0.3), rr(-Math.PI, Math.PI), 0, 'YXZ');
    });
  }
  CAMS.forEach((c) => views.push(() => {
    cam.position.set(c.x, c.y, c.z);
    cam.rotation.set(c.pitch, c.yaw, 0, 'YXZ');
  }));
  const out = [];
  for (const place of views) {
    place();
    const parts = hideUnseen(cam);
    for (const o of parts) o.visible = true;
    const a = glPixels(renderFrame).px, b = glPixels(drawFrame).px;
    let differ = 0;
    for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) differ++;
    out.push({ hidden: parts.length, differ });
  }
  SET.post = post;
  return out;
}

test('parts that walls hide are left out of a frame without changing a pixel', async () => {
  const L = await H.launch();
  const P = await openWorld(L);
  try {
    let hidden = 0;
    for (const n of [1, 2, 3, 4, 5, 6]) {
      const views = await P.page.evaluate(`(${H.seedInit})(${2000 + n}); level = ${n}; (${hiddenViews})(8)`);
      views.forEach((v, i) => assert.equal(v.differ, 0, `night ${n} view ${i}: ${v.hidden} parts left out, ${v.differ} pixels differ`));
      hidden += views.reduce((a, v) => a + v.hidden, 0);
      console.log(`night ${n}: parts left out per view ${views.map((v) => v.hidden).join(' ')}`);
    }
    assert.ok(hidden > 0, 'nothing was ever left out');
    assert.equal(await H.errors(P.page), '');
  } finally {
    await P.close();
    await L.stop();
  }
});

// In the page, with Math.random freshly seeded: night n seen from its start and from `spots` random floor
// cells looking a random way; on night 2 also from the seat with each shutter down and from every camera.
// From each view a copy of the night's first unit (without its lights) stands on every floor cell within 3
// cells of the viewer's, a random way round, the night's own units and figures out of the way. The copies
// that the game leaves out are drawn, all at once, as the game draws them and again with nothing left out;
// when the pixels differ, each copy is drawn alone to name its cell. Returns the frames compared and the
// copies whose pixels differ.
function unitNearViews(spots) {
  build();
  worldOnly();
  const post = SET.post;
  SET.post = false;
  const seat = () => {
    cam.position.set(OFF.x, START.eye, OFF.z);
    cam.rotation.set(0, OFF_YAW, 0, 'YXZ');
  };
  const shut = (d, on) => {
    d.closed = on;
    d.p = on ? 1 : 0;
    doorY(d);
  };
  const views = [{ name: 'start', place: () => {} }];
  DOORS.forEach((d, i) => views.push({
    name: `seat, shutter ${i} down`, place: seat, set: () => shut(d, true), undo: () => shut(d, false),
  }));
  CAMS.forEach((c) => views.push({ name: c.n, place: () => {
    cam.position.set(c.x, c.y, c.z);
    cam.rotation.set(c.pitch, c.yaw, 0, 'YXZ');
  } }));
  for (let i = 0; i < spots; i++) {
    views.push({ name: `random ${i}`, place: () => {
      let [x, y] = rndCell();
      while (isWall(x, y)) [x, y] = rndCell();
      cam.position.set((x + rr(0.2, 0.8)) * S, 1.6, (y + rr(0.2, 0.8)) * S);
      cam.rotation.set(rr(-0.3, 0.3), rr(-Math.PI, Math.PI), 0, 'YXZ');
    } });
  }

  const others = enemies.map((e) => e.g).concat(decor);
  for (const g of others) g.visible = false;
  // A copy needs no animation: the records that userData holds stay with the unit.
  const src = enemies[0].g, data = new Map();
  src.traverse((o) => {
    data.set(o, o.userData);
    o.userData = {};
  });
  const copies = [];
  for (let i = 0; i < 49; i++) {
    const g = src.clone();
    const lights = [];
    g.traverse((o) => { if (o.isLight) lights.push(o); });
    for (const l of lights) l.parent.remove(l);
    world.add(g);
    decor.push(g);
    copies.push(g);
  }
  for (const [o, d] of data) o.userData = d;
  const differ = () => {
    const a = glPixels(renderFrame).px, b = glPixels(drawFrame).px;
    let n = 0;
    for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
    return n;
  };
  const out = { frames: 0, placed: 0, left: 0, bad: [] };
  for (const v of views) {
    v.place();
    if (v.set) v.set();
    const cx = Math.floor(cam.position.x / S), cy = Math.floor(cam.position.z / S);
    const stood = [];
    for (let y = cy - 3; y <= cy + 3; y++) {
      for (let x = cx - 3; x <= cx + 3; x++) {
        if (!inGrid(x, y) || isWall(x, y)) continue;
        const g = copies[stood.length];
        g.position.set((x + 0.5) * S + rr(-0.5, 0.5), 0, (y + 0.5) * S + rr(-0.5, 0.5));
        g.rotation.y = rr(-Math.PI, Math.PI);
        stood.push({ g, x, y });
      }
    }
    for (const g of copies) g.visible = stood.some((c) => c.g === g);
    const parts = new Set(hideUnseen(cam));
    for (const o of parts) o.visible = true;
    const left = stood.filter((c) => {
      let hid = false;
      c.g.traverse((o) => { hid = hid || parts.has(o); });
      return hid;
    });
    out.placed += stood.length;
    out.left += left.length;
    for (const g of copies) g.visible = left.some((c) => c.g === g);
    if (left.length) {
      out.frames++;
      if (differ()) {
        for (const c of left) {
          for (const g of copies) g.visible = g === c.g;
          const n = differ();
          if (n) out.bad.push(`${v.name}, unit at (${c.x}, ${c.y}): ${n} pixels differ`);
        }
      }
    }
    if (v.undo) v.undo();
  }
  for (const g of copies) {
    world.remove(g);
    decor.splice(decor.indexOf(g), 1);
  }
  for (const g of others) g.visible = true;
  SET.post = post;
  return out;
}

test('a unit on any floor cell near the viewer is drawn as when nothing is left out', async () => {
  const L = await H.launch();
  const P = await openWorld(L);
  try {
    for (const n of [1, 2, 3, 4, 5, 6]) {
      const { frames, placed, left, bad } = await P.page.evaluate(`(${H.seedInit})(${3000 + n}); level = ${n}; (${unitNearViews})(4)`);
      console.log(`night ${n}: ${left} of ${placed} units near the viewer left out, in ${frames} views`);
      assert.deepEqual(bad, [], `night ${n}`);
    }
    assert.equal(await H.errors(P.page), '');
  } finally {
    await P.close();
    await L.stop();
  }
});
