// The gaits in the real page on a stepped clock: every unit's own model posed by the gait after the first
// layer, the walking phase paced by the distance each unit really walked, the Mobile afloat, a watched
// Mannequin snapping poses in place; and pictures of units mid-stride under the flashlight.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const { cc, openScene } = require('./units-scene');

let L;
let P;
let pg;
let P2; // the picture page, at the default window and graphics

test.before(async () => {
  ({ L, P, pg } = await openScene());
});

test.after(async () => {
  if (P2) await P2.close();
  if (P) await P.close();
  if (L) await L.stop();
});

// Every unit: where it stands, its gait record, and the channels its gait owns alone.
function readUnits() {
  return enemies.map((e) => ({
    x: e.g.position.x, z: e.g.position.z, y: e.g.position.y, mode: e.mode,
    key: kwKey(e), ph: e.gx ? e.gx.ph : null,
    headX: e.u.head.rotation.x,
    torX: e.u.tor ? e.u.tor.rotation.x : null,
    armLz: e.u.armL.rotation.z,
    pose: [e.u.armL.rotation.x, e.u.armR.rotation.x, e.u.head.rotation.z].join(),
  }));
}

// Frames of play, reading every unit after each.
async function record(frames) {
  const out = [];
  for (let i = 0; i < frames; i++) {
    await H.step(pg, 1);
    out.push(await pg.evaluate(readUnits));
  }
  return out;
}

const ALL = ['stalker', 'archivist', 'colossus', 'doll', 'mannequin', 'mobile', 'understudy'];

// Metres between two steps, [walking, chasing], as the game's design gives them: the gait's pace.
const STRIDE = {
  doll: [1.1, 1.5], mannequin: [1.3, 1.7], mobile: [1.2, 1.6], understudy: [1.5, 1.9],
  stalker: [1.0, 1.5], archivist: [1.3, 1.7], colossus: [2.4, 3.2],
};

test('on a hunting night the gait poses every unit after the first layer, paced by the metres it walked', async () => {
  // seven units spread along the far side of the hall, the player in the dark corner looking away
  await pg.evaluate((o) => unitScene(o), {
    night: 3,
    units: ALL.map((w, i) => ({ w, at: [cc(4 + 2 * i), cc(16)] })),
    player: [cc(2), cc(2)],
    yaw: Math.PI / 4, // looking along (-x, -z), away from them
    light: false,
  });
  const frames = await record(150);
  const last = frames[frames.length - 1];

  // [unit, what only its gait writes, check on the last frame]
  const owned = [
    ['stalker', 'torso leant 0.5 +- 0.1 over the first layer 0.3', (u) => u.torX > 0.39 && u.torX < 0.61],
    ['archivist', 'arms spread', (u) => u.armLz === 0.25],
    ['colossus', 'head tipped forward', (u) => u.headX >= 0.15],
    ['doll', 'head tipped forward', (u) => u.headX === 0.3],
    ['mannequin', 'head tipped back', (u) => u.headX === -0.12],
    ['mobile', 'head tipped forward', (u) => u.headX === 0.3],
    ['understudy', 'head hanging', (u) => u.headX >= 0.3],
  ];
  owned.forEach(([w, what, ok], i) => {
    assert.equal(last[i].key, w);
    assert.ok(ok(last[i]), `${w}: ${what} (${JSON.stringify(last[i])})`);
  });

  // the phase grows by half a cycle per stride walked; frames of more than 2 m are not walking
  for (let i = 0; i < ALL.length; i++) {
    if (ALL[i] === 'mobile' || ALL[i] === 'mannequin') continue; // their gaits run on the clock
    let want = 0;
    for (let f = 1; f < frames.length; f++) {
      const [a, b] = [frames[f - 1][i], frames[f][i]];
      const mv = Math.hypot(b.x - a.x, b.z - a.z);
      if (mv > 0.0008 && mv <= 2) want += (mv / STRIDE[ALL[i]][b.mode === 'chase' ? 1 : 0]) * Math.PI;
    }
    const got = last[i].ph - frames[0][i].ph;
    assert.ok(want > 0.5, `${ALL[i]} walked (${want})`);
    assert.ok(Math.abs(got - want) < 1e-6 * Math.max(1, want), `${ALL[i]}: phase ${got} for ${want}`);
  }

  const mob = frames.slice(2).map((f) => f[ALL.indexOf('mobile')].y); // from its first gait call with time elapsed
  assert.ok(Math.min(...mob) >= 0.18 && Math.max(...mob) <= 0.42, `the Mobile floats: ${Math.min(...mob)}..${Math.max(...mob)}`);
  assert.equal(await H.errors(pg), '');
});

test('a watched Mannequin stays where it is but snaps to a new pose five times a second', async () => {
  await pg.evaluate((o) => unitScene(o), {
    night: 4,
    units: [{ w: 'mannequin', at: [cc(10), cc(6)] }],
    player: [cc(10), cc(10)],
    yaw: 0, // looking along -z, straight at it
  });
  await H.step(pg, 2);
  const frames = (await record(60)).map((f) => f[0]);
  assert.ok(frames.every((u) => u.x === frames[0].x && u.z === frames[0].z), 'it never moves while watched');
  let snaps = 0;
  for (let f = 1; f < frames.length; f++) if (frames[f].pose !== frames[f - 1].pose) snaps++;
  assert.ok(snaps >= 4 && snaps <= 6, `${snaps} poses in a second`);
});

// ---- pictures ------------------------------------------------------------------------------------

// In the page: night n as built, units w placed in a row 5 m ahead of the player, turned three quarters
// toward it, the game held still behind a card so only the walk below moves them.
function stageWalk([ws, n, chase]) {
  level = n;
  cyc = 1;
  startNight();
  nightT.forEach(clearTimeout);
  $('#intro').classList.remove('show');
  for (const e of enemies) world.remove(e.g);
  for (const n of NETS) n.m.visible = false;
  NETS = [];
  const P = cam.position;
  const fx = -Math.sin(yaw), fz = -Math.cos(yaw), rx = Math.cos(yaw), rz = -Math.sin(yaw);
  enemies = ws.map((w, i) => {
    const k = UNIT[w];
    const e = mkEnemy(k.type, k.kind);
    const side = (i - (ws.length - 1) / 2) * 2.4;
    e.g.position.set(P.x + fx * 5.5 + rx * side, 0, P.z + fz * 5.5 + rz * side);
    e.g.rotation.y = Math.atan2(-fx, -fz) + 0.6;
    if (chase) e.mode = 'chase';
    return e;
  });
  light = true;
  state = 'card';
  spot.intensity = SPOT_ON;
}

// One frame of walking at 1.2 m/s along each unit's facing, posed by both layers as the hunt would.
function walkFrame(dt) {
  for (const e of enemies) {
    const p = e.g.position;
    p.x += Math.sin(e.g.rotation.y) * 1.2 * dt;
    p.z += Math.cos(e.g.rotation.y) * 1.2 * dt;
    if (e.type === 'stalker') animStalker(e, dt, true, e.mode === 'chase');
    else if (e.type === 'colossus') animColossus(e, dt, 99);
    else animE(e, dt, true);
  }
  enemyFx(cam.position, yaw);
}

const PICS = [
  // [file, units, night, chasing, frames walked]
  ['docs/gaits-stalker-archivist.png', ['stalker', 'archivist'], 3, false, 40],
  ['docs/gaits-stalker-chase.png', ['stalker'], 3, true, 37],
  ['docs/gaits-foreman.png', ['colossus'], 3, false, 50],
  ['docs/gaits-husk-mannequin.png', ['doll', 'mannequin'], 5, false, 43],
  ['docs/gaits-mobile-understudy.png', ['mobile', 'understudy'], 5, false, 43],
];

test('pictures: units mid-stride under the flashlight', async () => {
  P2 = await H.openPage(L, { manualClock: true, storage: { kw: '6', kw_max: '6', kw_j6: '2' } });
  const p2 = P2.page;
  await H.step(p2, 3);
  for (const [file, ws, n, chase, frames] of PICS) {
    await p2.evaluate(stageWalk, [ws, n, chase]);
    for (let i = 0; i < frames; i++) {
      await p2.evaluate(walkFrame, 1 / 60);
      await H.step(p2, 1);
    }
    await H.shot(p2, file);
    const walked = await p2.evaluate(() => enemies.every((e) => e.gx && e.gx.ph > 0.5));
    assert.ok(walked, `${file}: every unit in mid-stride`);
  }
  assert.equal(await H.errors(p2), '');
});
