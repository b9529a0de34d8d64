// Subtitles and captions in the real page on a stepped clock, with the `subs` setting stored on: a unit's steps are
// captioned with the side they come from and leave when the steps stop, a voice heard in play shows once with its
// speaker, nothing shows with the setting off, and the band keeps clear of the HUD and the night-watch panel.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const { sceneFn, cc, CHEAP } = require('./units-scene');

let L;
let P;
let pg;

// Page side: what the band and the message line show, and the night-6 scene the picture is taken in.
const subsFn = String.raw`
function bandNow() {
  const b = $('#subs');
  return { on: b.classList.contains('on'), rows: [...b.children].map((r) => r.textContent),
    note: $('#note').textContent, live: SUBS.rows.size };
}

// Screen boxes of the band's rows and of the parts of the HUD it must keep clear of (only those on screen).
function bandLayout(ids) {
  const box = (el) => { const r = el.getBoundingClientRect(); return { l: r.left, t: r.top, r: r.right, b: r.bottom }; };
  const rows = [...$('#subs').children].map((r) => Object.assign(box(r), {
    font: parseFloat(getComputedStyle(r).fontSize), line: parseFloat(getComputedStyle(r).lineHeight),
    wide: r.scrollWidth > r.clientWidth }));
  const hud = {};
  for (const id of ids) {
    const el = $('#' + id);
    if (el && el.getClientRects().length && getComputedStyle(el).opacity !== '0') hud[id] = box(el);
  }
  return { rows, hud };
}

// The first floor cell, in row order, not yet among the used ones, whose centre lies between lo and hi metres from the player.
function cellAt(lo, hi, used) {
  const P = cam.position;
  for (let y = 1; y < N - 1; y++) {
    for (let x = 1; x < N - 1; x++) {
      const d = Math.hypot(x * S + 2 - P.x, y * S + 2 - P.z);
      if (!isWall(x, y) && d >= lo && d <= hi && !used.some((c) => c[0] === x && c[1] === y)) {
        used.push([x, y]);
        return [x, y];
      }
    }
  }
  throw new Error('no floor cell ' + lo + ' to ' + hi + ' m from the player');
}

// Night 6 on its own layout: the player caught in a web at the start, dark and still; the Understudy standing still
// too far off to be calmed by a look (it calls while it is not calm); a Stalker and an Archivist beyond their sight
// in the dark, walking off toward the far end.
function webScene() {
  level = 6;
  dif = 1;
  cyc = 1;
  startNight();
  nightT.forEach(clearTimeout);
  for (const e of enemies) world.remove(e.g);
  for (const n of NETS) n.m.visible = false;
  NETS = [];
  const P = cam.position;
  const f = flood(Math.floor(P.x / S), Math.floor(P.z / S));
  let far = [1, 1];
  for (let y = 0; y < N; y++) for (let x = 0; x < N; x++) if (f[y][x] < FAR && f[y][x] > f[far[1]][far[0]]) far = [x, y];
  const used = [];
  const us = cellAt(16, 26, used), a = cellAt(14, 20, used), b = cellAt(17, 24, used);
  enemies = [['understudy', us], ['stalker', a], ['archivist', b]].map(([w, c]) => {
    const e = placeUnit(w, c[0] * S + 2, c[1] * S + 2);
    e.target = far;
    return e;
  });
  enemies[0].speed = 0;
  layNet(P.x, P.z, false);
  light = false;
  for (const k in keys) keys[k] = 0;
  SUBS.rows.clear();
  state = 'play';
}
`;

// Long spans run at the frame's largest step.
const run = (s) => H.step(pg, Math.round(s * 20), 50);
const band = () => pg.evaluate(() => bandNow());
const setSubs = (on) => pg.evaluate((v) => { SET.subs = v; }, on ? 1 : 0);
const key = (code) => pg.evaluate((c) => dispatchEvent(new KeyboardEvent('keydown', { code: c, bubbles: true })), code);

// Runs up to `secs` of play in half-second spans until `ok` holds for what the band and message line show.
async function until(ok, secs) {
  for (let t = 0; t < secs; t += 0.5) {
    const b = await band();
    if (ok(b)) return b;
    await run(0.5);
  }
  return band();
}

function overlaps(a, b) {
  return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b;
}

test.before(async () => {
  L = await H.launch();
  const storage = Object.assign({}, CHEAP.storage, { kw_set: JSON.stringify({ gfx: 1, post: 0, shadow: 0, subs: 1 }) });
  P = await H.openPage(L, { manualClock: true, viewport: CHEAP.viewport, storage });
  pg = P.page;
  await pg.addScriptTag({ content: sceneFn + subsFn });
  // Behaviour needs no pictures: drawing waits for the one picture taken below.
  await pg.evaluate(() => { window.__subsDraw = renderFrame; window.renderFrame = () => {}; });
  await H.step(pg, 3);
});

test.after(async () => {
  if (P) await P.close();
  if (L) await L.stop();
});

test('a unit\'s steps are captioned with the side they come from, one row while they go on, gone when they stop', async () => {
  assert.equal(await pg.evaluate(() => SET.subs), 1, 'the stored setting is read');
  // A Stalker 16 m east of the player walks on east along the row; the player stands dark and still, facing by yaw.
  const walk = (yaw) => pg.evaluate(([p, u, y]) => {
    unitScene({ night: 1, units: [{ w: 'stalker', at: u }], player: p, yaw: y, light: false });
    enemies[0].target = [19, 10];
    SUBS.rows.clear();
  }, [[cc(10), cc(10)], [cc(14), cc(10)], yaw]);
  const rows = [
    // [yaw, where the east lies]
    [0, /^\[Claws clicking, (far )?to your right\]$/],
    [Math.PI, /^\[Claws clicking, (far )?to your left\]$/],
    [Math.PI / 2, /^\[Claws clicking, (far )?behind you\]$/],
    [-Math.PI / 2, /^\[Claws clicking, (far )?ahead\]$/],
  ];
  for (const [yaw, want] of rows) {
    await walk(yaw);
    await run(1);
    const b = await band();
    assert.equal(b.rows.length, 1, `yaw ${yaw}: ${b.rows}`);
    assert.match(b.rows[0], want, `yaw ${yaw}`);
    assert.ok(b.on, 'the band shows');
  }

  // While the steps go on, their one row stays up between them: no gaps, no second row.
  await walk(0);
  await run(0.5);
  for (let i = 0; i < 40; i++) {
    await H.step(pg, 1, 50);
    const b = await band();
    assert.equal(b.rows.length, 1, `frame ${i}: ${b.rows}`);
  }
  // The Stalker stops: its steps end, and the caption leaves with them.
  await pg.evaluate(() => { enemies[0].speed = 0; });
  await run(3.1);
  const gone = await band();
  assert.equal(gone.on, false);
  assert.deepEqual(gone.rows, []);

  // With the setting off nothing is captioned.
  await setSubs(false);
  await walk(0);
  await run(1.5);
  const off = await band();
  assert.equal(off.on, false);
  assert.deepEqual(off.rows, []);
  await setSubs(true);
  assert.equal(await H.errors(pg), '');
});

test('a voice heard in play shows once, with its speaker: in the band with subtitles on, in the message line without', async () => {
  // Night 6: the player is caught in a web in a walled pocket; the Understudy, outside, cannot reach nor be seen, and
  // calls in Mila's voice (on average every 1.4 s while the player is held).
  const voice = () => pg.evaluate(([p, u]) => {
    unitScene({ night: 6, walls: pocketCells(10, 10), units: [{ w: 'understudy', at: u }], player: p, light: false });
    layNet(p[0], p[1], false);
    SUBS.rows.clear();
    $('#note').textContent = '';
  }, [[cc(10), cc(10)], [cc(14), cc(10)]]);
  const line = /^Mila: (Alex|\?\?\?)\.\.\. over here\. I'm over here\.$/;

  await voice();
  const on = await until((b) => b.rows.some((r) => r.startsWith('Mila')), 30);
  assert.equal(on.rows.filter((r) => line.test(r)).length, 1, `the line with its speaker: ${on.rows}`);
  assert.ok(!on.note.includes('over here'), `not again in the message line: "${on.note}"`);
  assert.equal(await pg.evaluate(() => netStuck), true, 'held by the web');

  await setSubs(false);
  await voice();
  const off = await until((b) => b.note.includes('over here'), 30);
  assert.match(off.note, /^Mila: "(Alex|\?\?\?)\.\.\. over here\. I'm over here\."$/);
  assert.deepEqual(off.rows, []);
  await setSubs(true);
  assert.equal(await H.errors(pg), '');
});

test('at 1280x720 the band holds two rows at most, in 20 px or more, clear of the HUD and the night-watch panel', async () => {
  await pg.setViewportSize({ width: 1280, height: 720 });
  try {
    // In play: Mila's voice and two walking units want three rows; the band shows the voice and the nearer steps.
    await pg.evaluate(() => webScene());
    const b = await until((x) => x.live >= 3 && x.rows.length === 2 && x.rows[0].startsWith('Mila') &&
      /^\[(Claws|Drawers)/.test(x.rows[1]), 30);
    assert.equal(b.rows.length, 2, `rows: ${b.rows} of ${b.live}`);
    assert.match(b.rows[0], /^Mila: /);
    assert.match(b.rows[1], /^\[(Claws clicking|Drawers sliding), /);
    const play = await pg.evaluate(() => bandLayout(['tl', 'tr', 'bl', 'note', 'cutbar', 'eye']));
    assert.ok(play.hud.tr && play.hud.cutbar, 'the objective, its pips and compass, and the cut bar are on screen');
    for (const r of play.rows) {
      assert.ok(r.font >= 20, `font ${r.font} px`);
      assert.ok(r.b - r.t <= r.line + 6 && !r.wide, 'one line each, nothing cut');
      for (const [id, h] of Object.entries(play.hud)) assert.ok(!overlaps(r, h), `row over #${id}`);
    }
    // the picture with the flashlight on, so that the workshop shows around the band
    await pg.evaluate(() => { light = true; window.renderFrame = window.__subsDraw; });
    await H.step(pg, 2, 50);
    await H.shot(pg, 'docs/play-subs.png');
    await pg.evaluate(() => { window.renderFrame = () => {}; });

    // The night watch with the monitor up: the status line wraps to two rows; a unit knocks at the shut east door
    // and the Mobile's tune plays at the shut south one.
    await pg.evaluate(() => {
      level = 2;
      dif = 1;
      startNight();
      nightT.forEach(clearTimeout);
      for (const k in keys) keys[k] = 0;
      const m = enemies.findIndex((e) => e.kind === 'mobile');
      enemies.forEach((e, i) => {
        const s = i === m ? 1 : 0;
        e.g.position.set(DOORS[s].out.x * S + 2, 0, DOORS[s].out.y * S + 2);
        Object.assign(e, { cs: 'wait', side: s, w: 4, cw: 0, kn: 0, leave: 6, tm: 20, tgt: roamCell() });
      });
      SUBS.rows.clear();
    });
    await H.step(pg, 1, 50);
    await key('KeyQ');
    await key('KeyE');
    await key('Space');
    const w = await until((x) => x.rows.length === 2, 3);
    assert.deepEqual(w.rows.slice().sort(), ['[A music box tune, right outside]', '[Knocking at a door]']);
    const watch = await pg.evaluate(() => bandLayout(['tl', 'tr', 'nhud', 'camlist', 'camname', 'camrec', 'note']));
    assert.ok(watch.hud.nhud && watch.hud.camlist, 'the status line and the camera list are on screen');
    assert.ok(watch.hud.nhud.b - watch.hud.nhud.t > 60, 'the status line runs to two rows');
    for (const r of watch.rows) for (const [id, h] of Object.entries(watch.hud)) assert.ok(!overlaps(r, h), `row over #${id}`);
    assert.equal(await H.errors(pg), '');
  } finally {
    await pg.setViewportSize(CHEAP.viewport);
  }
});
