// The night watch in the real page on a stepped clock: doors and their power, the power failure, the
// cameras by keys, units held off by a shut door and killing through an open one, and 6 AM.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const { CHEAP } = require('./units-scene');

let L;
let P;
let pg;

// Page side: night 2 in play at a difficulty, the letter timer cleared, the units kept or taken away.
const sceneFn = String.raw`
function watchScene(o) {
  level = 2;
  cyc = 1;
  dif = o.dif === undefined ? 1 : o.dif;
  startNight();
  nightT.forEach(clearTimeout);
  if (!o.units) {
    for (const e of enemies) world.remove(e.g);
    enemies = [];
  }
  for (const k in keys) keys[k] = 0;
  state = 'play';
  return enemies.length;
}

// Unit i waiting outside door s with patience w.
function atDoor(i, s, w) {
  const e = enemies[i];
  const d = DOORS[s];
  e.g.position.set(d.out.x * S + 2, 0, d.out.y * S + 2);
  Object.assign(e, { cs: 'wait', side: s, w, cw: 0, kn: 0, leave: 6, tm: 20, tgt: roamCell() });
  return e.kind;
}

function watchView() {
  return { pwr, camOn, camIdx, state, level, yaw, pitch, x: cam.position.x, y: cam.position.y, z: cam.position.z,
    cone: spot.angle, amb: amb.intensity, doors: DOORS.map((d) => ({ closed: d.closed, p: d.p, y: d.mesh.position.y })),
    ov: getComputedStyle($('#camov')).display, nhud: [...$('#nhud').children].map((s) => s.textContent + '|' + s.className),
    camname: $('#camname').textContent, camlist: $('#camlist .on') ? $('#camlist .on').textContent : '',
    note: $('#note').textContent, clock: $('#clock').textContent };
}
`;

// Long spans run at the frame's largest step; behaviour needs no pictures, so drawing is left out.
const run = (s) => H.step(pg, Math.round(s * 20), 50);
const view = () => pg.evaluate(() => watchView());
const scene = (o = {}) => pg.evaluate((o) => watchScene(o), o);
const press = async (...ks) => {
  for (const k of ks) {
    await pg.keyboard.press(k);
    await H.step(pg, 1);
  }
};

test.before(async () => {
  L = await H.launch();
  P = await H.openPage(L, Object.assign({ manualClock: true }, CHEAP));
  pg = P.page;
  await pg.addScriptTag({ content: sceneFn });
  await pg.evaluate(() => { window.renderFrame = () => {}; });
  await H.step(pg, 3);
});

test.after(async () => {
  if (P) await P.close();
  if (L) await L.stop();
});

test('Q and E shut and open the doors; every shut door, the monitor and its light cost power', async () => {
  await scene();
  await press('q');
  let v = await view();
  assert.deepEqual(v.doors.map((d) => d.closed), [true, false]);
  assert.ok(v.doors[0].p > 0 && v.doors[0].p < 0.1, 'the panel starts down at once, it does not jump');
  assert.equal(v.nhud[1], '[Q] EAST DOOR CLOSED|cl');
  assert.equal(v.nhud[2], '[E] SOUTH DOOR open|');
  await run(0.4);
  v = await view();
  assert.equal(v.doors[0].p, 1);
  assert.ok(Math.abs(v.doors[0].y - 1.6) < 1e-9, 'a shut panel rests on the floor');
  await press('e', 'e');
  v = await view();
  assert.deepEqual(v.doors.map((d) => d.closed), [true, false], 'E twice leaves the south door open');

  // Percent a second at Normal (factor 1.1) and Extreme (1.75), read over 5 s.
  const rows = [
    // [difficulty, keys pressed, percent a second]
    [1, [], 0.11 * 1.1],
    [1, ['q'], 0.39 * 1.1],
    [1, ['q', 'e'], 0.67 * 1.1],
    [1, ['Space'], 0.21 * 1.1],
    [1, ['Space', 'f'], 0.33 * 1.1],
    [4, ['q', 'e'], 0.67 * 1.75],
  ];
  for (const [dif, ks, rate] of rows) {
    await scene({ dif });
    await pg.evaluate(() => { camLt = false; });
    await press(...ks);
    const a = (await view()).pwr;
    await run(5);
    const b = (await view()).pwr;
    assert.ok(Math.abs((a - b) / 5 - rate) < 0.002, `${dif} ${ks}: ${(a - b) / 5} %/s, want ${rate}`);
  }
  assert.equal(await H.errors(pg), '');
});

test('on the night watch the battery bars show the power beside the status line; stamina shows only elsewhere', async () => {
  const boxes = () => pg.evaluate(() => {
    const shown = (e) => e.getBoundingClientRect().width > 0;
    const a = $('#bat').getBoundingClientRect();
    const clear = [...$('#nhud').children].every((s) => {
      const b = s.getBoundingClientRect();
      return b.right <= a.left || b.left >= a.right || b.bottom <= a.top || b.top >= a.bottom;
    });
    return [shown($('#bat')), shown($('#stm')), $('#nhud').classList.contains('on'), clear];
  });
  await scene();
  assert.deepEqual(await boxes(), [true, false, true, true]);
  await pg.evaluate(() => { pwr = 41; });
  await H.step(pg, 1);
  assert.deepEqual(await pg.evaluate(() => [...$('#bat').children].map((c) => +c.style.opacity)), [1, 1, 1, 0.12, 0.12]);
  await pg.evaluate(() => { level = 1; startNight(); nightT.forEach(clearTimeout); state = 'play'; camOvl(); });
  assert.deepEqual((await boxes()).slice(0, 3), [true, true, false]);
});

test('at zero power the doors open, the monitor drops to the office, and nothing answers any more', async () => {
  await scene({ units: true });
  await pg.evaluate(() => { yaw = 0.7; pitch = -0.2; });
  await press('q', 'Space');
  await pg.evaluate(() => { pwr = 0.01; });
  await H.step(pg, 2);
  let v = await view();
  assert.equal(v.pwr, 0);
  assert.equal(v.camOn, false);
  assert.deepEqual([v.x, v.y, v.z], [9.5, 1.6, 9.5]);
  assert.ok(Math.abs(v.yaw - 0.7) < 1e-9 && Math.abs(v.pitch + 0.2) < 1e-9, 'looking where it looked before');
  assert.equal(v.cone, 0.46);
  assert.ok(Math.abs(v.amb - 0.04) < 1e-9);
  assert.equal(v.ov, 'none');
  assert.equal(v.note, 'Power out.');
  assert.deepEqual(v.doors.map((d) => d.closed), [false, false]);
  assert.equal(v.nhud[0], 'POWER 0%|low');
  const cs = await pg.evaluate(() => enemies.map((e) => e.cs));
  assert.deepEqual(cs, ['approach', 'approach'], 'every roaming unit comes at once');
  await press('q', 'e', 'Space');
  v = await view();
  assert.deepEqual(v.doors.map((d) => d.closed), [false, false]);
  assert.equal(v.camOn, false);
  assert.equal(await H.errors(pg), '');
});

test('the monitor shows the camera picked by A, D, the arrows and the digits, and only while it is up', async () => {
  await scene();
  await press('5');
  assert.equal((await view()).camIdx, 0, 'digits do nothing with the monitor down');
  await press('Space');
  let v = await view();
  assert.equal(v.ov, 'block');
  assert.equal(v.camname, 'CAM 1 — EAST DOOR');
  assert.ok(v.nhud[3].startsWith('[SPACE] MONITOR · [A/D] CAMERA · [F] CAM LIGHT'));
  const rows = [
    // [keys, camera shown (0-based)]
    [['8'], 1],
    [['6', 'd'], 0],
    [['1', 'a'], 5],
    [['3', 'ArrowRight', 'ArrowRight'], 4],
    [['2', 'ArrowLeft'], 0],
    [['9'], 2],
  ];
  for (const [ks, want] of rows) {
    await press(...ks);
    v = await view();
    assert.equal(v.camIdx, want, ks.join(' '));
    const c = await pg.evaluate((i) => CAMS[i], want);
    assert.deepEqual([v.x, v.y, v.z, v.yaw, v.pitch], [c.x, c.y, c.z, c.yaw, c.pitch], 'the view is the camera\'s');
    assert.equal(v.camlist, String(want + 1));
    assert.ok(v.camname.startsWith('CAM ' + (want + 1) + ' — '));
  }
  assert.ok(Math.abs(v.amb - 1.7) < 1e-9);
  assert.equal(v.cone, 0.95);
  await press('Space');
  v = await view();
  assert.deepEqual([v.x, v.y, v.z, v.camOn, v.ov, v.cone], [9.5, 1.6, 9.5, false, 'none', 0.46]);
  assert.ok(Math.abs(v.yaw + (3 * Math.PI) / 4) < 1e-9, 'back to the starting look');
  // the office is dimmed to 0.6 of night 2's base ambient 0.56 while power lasts
  assert.ok(Math.abs(v.amb - 0.6 * 0.56) < 1e-9, `office ambient ${v.amb}`);
  assert.equal(await H.errors(pg), '');
});

test('a unit at a shut door knocks and walks away; at an open door its patience runs out and it kills', async () => {
  const rows = [
    // [door, shut it, patience, killed]
    [0, true, 3, false],
    [1, true, 0.03, false], // shut in the last instant: the panel is still falling, but it counts
    [0, false, 1, true],
    [1, false, 1, true],
  ];
  for (const [s, shut, w, killed] of rows) {
    await scene({ units: true });
    await pg.evaluate(() => { enemies[1].cs = 'kill'; }); // keep the second one out of the way
    await pg.evaluate(([s, w]) => atDoor(0, s, w), [s, w]);
    if (shut) await pg.keyboard.press(s ? 'e' : 'q');
    // Frame by frame, so the killer is seen where it is put, before the death sequence moves it.
    const read = () => pg.evaluate(() => ({ cs: enemies[0].cs, state, x: enemies[0].g.position.x, z: enemies[0].g.position.z }));
    let u = await read();
    for (let i = 0; i < 30 && u.state === 'play'; i++) {
      await H.step(pg, 1, 50);
      u = await read();
    }
    if (killed) {
      assert.equal(u.state, 'dying', `door ${s}`);
      assert.equal(u.cs, 'kill');
      const d = s ? [9.5, 10.8] : [10.8, 9.5];
      assert.ok(Math.abs(u.x - d[0]) < 1e-9 && Math.abs(u.z - d[1]) < 1e-9, 'it stands inside the office');
      assert.equal((await view()).camOn, false);
      continue;
    }
    assert.equal(u.cs, 'wait', 'held off, still there');
    await run(8);
    u = await pg.evaluate(() => ({ cs: enemies[0].cs, state }));
    assert.deepEqual([u.cs, u.state], ['roam', 'play'], `door ${s}: gave up after its 6 s`);
  }
  assert.equal(await H.errors(pg), '');
});

test('two units at one door are both held off, and the shut spells of a visit add up until they leave', async () => {
  await scene({ units: true });
  await pg.evaluate(() => { atDoor(0, 0, 99); atDoor(1, 0, 99); }); // patient enough to outlast the open spell
  const cs = () => pg.evaluate(() => enemies.map((e) => e.cs).join(' ') + ' ' + state);
  await press('q');
  await run(4);
  await press('q');
  await run(1);
  assert.equal(await cs(), 'wait wait play', 'an open spell neither kills the patient nor sends them off');
  await press('q');
  await run(1.5);
  assert.equal(await cs(), 'wait wait play', '5.5 s shut in all: not yet');
  await run(1);
  assert.equal(await cs(), 'roam roam play', '6.5 s shut in all: both give up');
  assert.equal(await H.errors(pg), '');
});

test('a unit sent to a door walks the wing to the cell outside it and waits there', async () => {
  await scene({ units: true });
  await pg.evaluate(() => {
    enemies[1].cs = 'kill';
    Object.assign(enemies[0], { cs: 'approach', side: 1, leave: 6 });
  });
  let u;
  for (let i = 0; i < 60; i++) {
    await run(1);
    u = await pg.evaluate(() => ({ cs: enemies[0].cs, x: enemies[0].g.position.x, z: enemies[0].g.position.z }));
    if (u.cs !== 'approach') break;
  }
  assert.equal(u.cs, 'wait');
  assert.ok(Math.hypot(u.x - 10, u.z - 18) < 0.4, `at (${u.x}, ${u.z})`);
});

test('6 AM ends the night: the monitor goes down, the clock reads 6:00 AM and the chapter card shows', async () => {
  await scene();
  await press('Space');
  await pg.evaluate(() => { elapsed = NT - 0.05; });
  await H.step(pg, 5);
  const v = await view();
  assert.equal(v.state, 'card');
  assert.equal(v.level, 3);
  assert.equal(v.clock, '6:00 AM');
  assert.equal(v.camOn, false);
  assert.equal(v.cone, 0.46, 'the next night gets its flashlight cone back');
  assert.equal(await pg.evaluate(() => $('#scr').classList.contains('chap')), true);
  assert.equal(await H.errors(pg), '');
});
