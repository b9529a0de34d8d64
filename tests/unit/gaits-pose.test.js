// The gait layer without a browser: the walking phase runs on distance walked, footfalls land with the
// step sounds, and each unit moves its body in its own way (float, lift, crouch, stomp dip, pose snaps).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

const FILES = ['core/util.js', 'core/subs.js', 'audio/engine.js', 'audio/steps.js', 'units/gaits.js'];

function page(globals = {}) {
  return loadPage(FILES, { SET: { vol: 0.8, music: 0.8 }, level: 1, performance: { now: () => 0 }, ...globals });
}

const part = () => ({ rotation: { x: 0, y: 0, z: 0 }, position: { x: 0, y: 0, z: 0 } });

// A unit with every part any model names (the gait skips what a model lacks).
function unit(kind = 'doll', mode = 'patrol') {
  const u = { head: part(), jaw: part(), tor: part(), armL: part(), armR: part(), legs: [part(), part(), part(), part()] };
  return { kind, mode, u, g: part() };
}

const DT = 1 / 60;

// Calls the gait for frames at DT apart, moving mv metres each (a number or a function of the frame);
// read(e) is sampled after every call. Returns the samples.
function drive(ctx, e, key, frames, mv, read, { ch = false, t0 = 0 } = {}) {
  const out = [];
  for (let i = 0; i < frames; i++) {
    ctx.gaitFx(e, key, typeof mv === 'function' ? mv(i) : mv, ch, DT, t0 + i * DT);
    out.push(read(e));
  }
  return out;
}

const span = (a) => Math.max(...a) - Math.min(...a);

test('the walking phase runs on distance: a walking unit swings, a unit standing still holds its sway', () => {
  const ctx = page();
  const rows = [
    // [key, the channel its stride drives]
    ['doll', (e) => e.u.armL.rotation.x],
    ['understudy', (e) => e.g.position.y],
    ['stalker', (e) => e.u.armL.rotation.x],
    ['archivist', (e) => e.u.armL.rotation.x],
    ['colossus', (e) => e.g.rotation.z],
  ];
  for (const [key, read] of rows) {
    const e = unit(key);
    const walking = drive(ctx, e, key, 120, 0.03, read);
    assert.ok(span(walking) > 0.05, `${key} walking sways (${span(walking)})`);
    const still = drive(ctx, e, key, 120, 0, read, { t0: 2 });
    assert.ok(span(still) < 1e-9, `${key} standing still keeps one pose (${span(still)})`);
  }
});

// Metres a unit walks between two step sounds, [walking, chasing], as the game's design gives them.
const STRIDE = {
  doll: [1.1, 1.5], mannequin: [1.3, 1.7], mobile: [1.2, 1.6], understudy: [1.5, 1.9],
  stalker: [1.0, 1.5], archivist: [1.3, 1.7], colossus: [2.4, 3.2],
};

test('footfalls land on the very frames of the step sounds, once a stride of each unit and gait', () => {
  const rows = [
    // [voice key, unit type, unit kind]
    ['doll', 'doll', 'doll'],
    ['mannequin', 'doll', 'mannequin'],
    ['mobile', 'doll', 'mobile'],
    ['understudy', 'doll', 'understudy'],
    ['stalker', 'stalker', ''],
    ['archivist', 'stalker', 'archivist'],
    ['colossus', 'colossus', 'colossus'],
  ];
  const PER = 40; // frames per stride
  for (const [key, type, kind] of rows) {
    for (const ch of [false, true]) {
      const label = `${key}${ch ? ' chasing' : ''}`;
      // A hair over a 40th of the stride a frame, so that rounding never holds a stride back a frame.
      const mv = (STRIDE[key][ch ? 1 : 0] / PER) * (1 + 1e-6);
      let clock = 0;
      let frame = 0;
      const e = unit(kind, ch ? 'chase' : 'patrol');
      e.type = type;
      const ctx = page({ enemies: [e], los: () => true, performance: { now: () => clock } });
      ctx.run('AU.ctx = { currentTime: 0 }');
      const steps = [];
      ctx.KWrec = { C: ctx.get('AU').ctx, v: { [key]: () => steps.push(frame) } };
      ctx.run('KW = KWrec');
      const falls = [];
      let lastImp = 0;
      for (; frame <= 6 * PER + 5; frame++) {
        clock += 1000 * DT;
        if (frame > 0) e.g.position.x += mv;
        ctx.enemyFx({ x: 0, z: 0 }, 0);
        if (e.gx && e.gx.imp > lastImp) falls.push(frame);
        lastImp = e.gx ? e.gx.imp : 0;
      }
      const want = [1, 2, 3, 4, 5, 6].map((k) => k * PER);
      assert.deepEqual(steps, want, `${label}: step sounds once a ${STRIDE[key][ch ? 1 : 0]} m stride`);
      assert.deepEqual(falls, want, `${label}: footfalls with the step sounds`);
    }
  }
});

test('each unit carries its body its own way: float, lift, crouch and the stomp dip', () => {
  const ctx = page();
  const rows = [
    // [what, key, chasing, metres per frame, lowest and highest root height allowed, least spread]
    ['the Mobile floats 0.3 m up, bobbing by 0.12, walking', 'mobile', false, 0.03, [0.18, 0.42], 0.2],
    ['and standing still', 'mobile', false, 0, [0.18, 0.42], 0.2],
    ['the Understudy is lifted up to 0.13 each step', 'understudy', false, 0.03, [0, 0.13], 0.12],
    ['the Husk jolts up to 0.05 on a footfall', 'doll', false, 0.03, [0, 0.05], 0.04],
    ['the Stalker bobs up to 0.04 walking', 'stalker', false, 0.03, [0, 0.04], 0.035],
    ['and runs crouched, dipping to -0.04', 'stalker', true, 0.05, [-0.04, 0.01], 0.045],
    ['the Foreman drops up to 0.1 on each stomp', 'colossus', false, 0.04, [-0.1, 0], 0.09],
    ['the Archivist rocks up to 0.06', 'archivist', false, 0.03, [0, 0.06], 0.05],
  ];
  for (const [what, key, ch, mv, [lo, hi], spread] of rows) {
    const ys = drive(ctx, unit(key), key, 600, mv, (e) => e.g.position.y, { ch });
    const [min, max] = [Math.min(...ys), Math.max(...ys)];
    assert.ok(min >= lo - 1e-9 && max <= hi + 1e-9, `${what}: height ${min.toFixed(3)}..${max.toFixed(3)}`);
    assert.ok(max - min >= spread, `${what}: it moves by ${(max - min).toFixed(3)}`);
  }
});

test('a Mannequin snaps to a new pose five times a second even when it stands still', () => {
  const ctx = page();
  const e = unit('mannequin');
  const poses = drive(ctx, e, 'mannequin', 61, 0, (e) => [e.u.armL.rotation.x, e.u.armR.rotation.x, e.u.head.rotation.z].join(), { t0: 10.01 });
  let changes = 0;
  for (let i = 1; i < poses.length; i++) if (poses[i] !== poses[i - 1]) changes++;
  assert.equal(changes, 5);
  assert.equal(e.g.rotation.z, 0, 'no sway without a step');
  assert.equal(e.g.position.y, 0);
  assert.equal(Math.abs(e.u.head.rotation.z), 0.42);
  for (const a of [e.u.armL, e.u.armR]) assert.ok(a.rotation.x <= -0.1 && a.rotation.x >= -1.2, `arm raised ${a.rotation.x}`);
});

test('the Mobile trails its legs and holds its arms out whether or not it moves', () => {
  const ctx = page();
  const e = unit('mobile');
  const legs = drive(ctx, e, 'mobile', 120, 0, (e) => e.u.legs.map((l) => l.rotation.x));
  for (let i = 0; i < 4; i++) assert.ok(span(legs.map((l) => l[i])) > 0.3, `leg ${i} swings`);
  assert.notEqual(legs[60][0], legs[60][1], 'each leg on its own beat');
  assert.ok(e.u.armL.rotation.z >= 0.7 && e.u.armR.rotation.z <= -0.7);
});

test('the string and the twitch: a rare draw yanks the Understudy arm up and jerks the Husk head', () => {
  const rows = [
    // [what, random draw, key, reading, check]
    ['a low draw yanks the right arm up', 0.001, 'understudy', (e) => e.u.armR.rotation.x, (v) => v === -2.3],
    ['otherwise the right arm swings', 0.5, 'understudy', (e) => e.u.armR.rotation.x, (v) => Math.abs(v) < 0.71],
    ['a low draw jerks the Husk head about', 0.001, 'doll', (e) => e.u.head.rotation.y, (v) => Math.abs(v + 0.5489) < 1e-9],
    ['otherwise the head eases back to straight', 0.5, 'doll', (e) => e.u.head.rotation.y, (v) => Math.abs(v) < 0.01],
  ];
  for (const [what, draw, key, read, ok] of rows) {
    const m = Object.create(Math);
    m.random = () => draw;
    const ctx = page({ Math: m });
    const e = unit(key);
    e.u.head.rotation.y = 0.4;
    const v = drive(ctx, e, key, 60, 0.03, read).pop();
    assert.ok(ok(v), `${what}: ${v}`);
  }
});

test('the first call, with no time elapsed, and a unit without parts pose nothing', () => {
  const ctx = page();
  const e = unit('stalker');
  ctx.gaitFx(e, 'stalker', 0.03, false, 0, 5);
  assert.equal(e.gx, undefined);
  assert.deepEqual([e.g.position.y, e.u.tor.rotation.x, e.u.armL.rotation.x], [0, 0, 0]);
  const bare = { kind: '', g: part() };
  ctx.gaitFx(bare, 'stalker', 0.03, false, DT, 5);
  assert.equal(bare.gx, undefined);
  assert.equal(bare.g.position.y, 0);
});
