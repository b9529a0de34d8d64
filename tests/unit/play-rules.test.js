// The player's rules that need no browser: the night clock, the frame cap and step, the mouse-look filter,
// how long a battery lasts, walking speed and stamina, and what fear aims for.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

const FILES = ['core/util.js', 'core/tables.js', 'core/state.js', 'core/options.js', 'core/hud.js', 'core/subs.js',
  'core/player.js', 'core/loop.js', 'core/input.js', 'core/pad.js'];

// The files touch the page only through these at load time; what a rule reads later is set per test.
function load() {
  const noop = () => {};
  const ctx = loadPage(FILES, {
    addEventListener: noop,
    document: { addEventListener: noop },
    R: { domElement: { addEventListener: noop } },
    resize: noop,
  });
  // A camera on open floor: every move succeeds.
  ctx.run(`var cam = { position: { x: 40, y: 1.6, z: 40 } };
    function move(o, dx, dz) { o.x += dx; o.z += dz; }
    var netStuck = false;
    function stepMove(dt) { intentTick(); playerMove(dt); }`);
  return ctx;
}

test('the clock reads minutes after midnight as the HUD shows them', () => {
  const ctx = load();
  const cases = [[0, '12:00 AM'], [0.99, '12:00 AM'], [9, '12:09 AM'], [59.9, '12:59 AM'], [60, '1:00 AM'],
    [99, '1:39 AM'], [359, '5:59 AM'], [720, '12:00 AM']];
  for (const [m, want] of cases) assert.equal(ctx.clockStr(m), want, `clockStr(${m})`);
});

test('the night clock runs 100 minutes per item and 0.6 per second, capped at 99 and at 5:59', () => {
  const ctx = load();
  // [items collected, seconds played, clock]
  const cases = [[0, 0, '12:00 AM'], [0, 200, '1:39 AM'], [0, 100, '1:00 AM'], [1, 10, '1:46 AM'],
    [3, 200, '5:59 AM'], [5, 0, '5:59 AM']];
  for (const [g, e, want] of cases) {
    ctx.run(`got = ${g}; elapsed = ${e}`);
    assert.equal(ctx.clockStr(ctx.clockMin()), want, `${g} items, ${e} s`);
  }
});

test('frames closer than 14.5 ms are skipped and the step never exceeds 0.05 s', () => {
  // [frame interval ms, frames, expected steps of the processed frames after the first]
  const cases = [
    [1000 / 60, 4, [1 / 60, 1 / 60, 1 / 60]],
    [40, 3, [0.04, 0.04]],          // 25 frames a second: real time
    [100, 3, [0.05, 0.05]],         // 10 frames a second: half speed
    [14.5, 3, [0.0145, 0.0145]],
    [10, 5, [0.02, 0.02]],          // every second frame of a 100 Hz display
    [1000 / 144, 7, [3000 / 144 / 1000, 3000 / 144 / 1000]],
  ];
  for (const [ms, n, want] of cases) {
    const ctx = load();
    const got = [];
    for (let i = 0; i < n; i++) got.push(ctx.frameDt(1000 + i * ms));
    assert.equal(got[0], 0.05, 'the first frame takes the capped step');
    const steps = got.slice(1).filter((d) => d >= 0);
    assert.equal(steps.length, want.length, `${ms} ms: ${got}`);
    steps.forEach((d, i) => assert.ok(Math.abs(d - want[i]) < 1e-9, `${ms} ms: step ${d}`));
  }
});

test('mouse look drops bogus jumps just after a lock change, takes flicks later, and follows sensitivity and invert', () => {
  // [movement x, movement y, ms since the lock change, sensitivity, invert, yaw change in units of 0.0022, pitch change]
  const cases = [
    [10, 0, 500, 1, 0, -10, 0],
    [120, 0, 500, 1, 0, -90, 0],
    [-120, 50, 500, 1, 0, 90, -50],
    [180, 0, 500, 1, 0, -90, 0],
    [181, 0, 500, 1, 0, 0, 0],
    [0, -181, 999, 1, 0, 0, 0],
    [NaN, 0, 1000, 1, 0, 0, 0],
    [Infinity, 0, 5000, 1, 0, 0, 0],
    [10, 10, 149, 1, 0, 0, 0],
    [10, 10, 150, 1, 0, -10, -10],
    [0, 30, 500, 1, 0, 0, -30],
    // a high-resolution mouse's flick, long after the lock settled, turns the whole way
    [181, 0, 1000, 1, 0, -181, 0],
    [-640, 200, 60000, 1, 0, 640, -200],
    [10, 20, 5000, 2, 0, -20, -40],
    [10, 20, 5000, 0.2, 0, -2, -4],
    [10, 20, 5000, 1, 1, -10, 20],
    [10, 20, 5000, 9, 0, -30, -60],
  ];
  for (const [mx, my, since, sens, inv, wy, wp] of cases) {
    const ctx = load();
    ctx.run(`yaw = 1; pitch = 0; INP.lockT = 5000; SET.sens = ${sens}; SET.inv = ${inv}`);
    ctx.mouseLook(mx, my, 5000 + since);
    assert.ok(Math.abs(ctx.get('yaw') - (1 + wy * 0.0022)) < 1e-12, `yaw after (${mx}, ${my}, ${since}, ${sens})`);
    assert.ok(Math.abs(ctx.get('pitch') - wp * 0.0022) < 1e-12, `pitch after (${mx}, ${my}, ${since}, ${sens})`);
  }
  const ctx = load();
  ctx.run('pitch = 1.29; INP.lockT = -1e9');
  ctx.mouseLook(0, -90, 0);
  assert.equal(ctx.get('pitch'), 1.3, 'looking up stops at 1.3');
});

// Seconds until a battery starting at `from` runs dry with the light on, in 0.05 s steps.
function lightLasts(ctx, night, loop, difficulty, from) {
  ctx.run(`level = ${night}; cyc = ${loop}; dif = ${difficulty}; bat = ${from}; light = true`);
  let t = 0;
  while (ctx.get('light')) {
    ctx.batteryTick(0.05);
    t += 0.05;
    if (t > 2000) break;
  }
  return t;
}

test('a battery lasts by night, loop and difficulty, and the light goes off at empty', () => {
  const ctx = load();
  // [night, loop, difficulty, starting charge, seconds]
  const cases = [
    [1, 1, 0, 1, 320], [3, 1, 0, 0.75, 180], [6, 1, 0, 1, 240],
    [1, 2, 0, 1, 160], [1, 3, 0, 1, 128], [1, 7, 0, 1, 128],
    [1, 1, 1, 1, 320 / 1.15], [4, 1, 3, 0.75, 180 / 1.8],
  ];
  for (const [n, c, d, from, want] of cases) {
    const t = lightLasts(ctx, n, c, d, from);
    assert.ok(Math.abs(t - want) <= 0.05 + 1e-6, `night ${n}, loop ${c}, difficulty ${d}: ${t} s, not ${want}`);
    assert.equal(ctx.get('bat'), 0);
  }
  // A dark flashlight keeps its charge.
  ctx.run('bat = 0.5; light = false');
  ctx.batteryTick(10);
  assert.equal(ctx.get('bat'), 0.5);
});

// Distance covered in `secs` with the given keys held, from the camera's start.
function walked(ctx, held, secs) {
  ctx.run(`cam.position.x = 40; cam.position.z = 40; keys = {}; ${held.map((k) => `keys.${k} = 1;`).join('')}`);
  for (let t = 0; t < secs - 1e-9; t += 0.05) ctx.stepMove(0.05);
  return Math.hypot(ctx.get('cam').position.x - 40, ctx.get('cam').position.z - 40);
}

test('diagonals are as fast as straight lines, walking and running, whatever the heading', () => {
  const ctx = load();
  for (const y of [0, 0.7, -2.1]) {
    for (const [run, speed] of [[[], 3], [['ShiftLeft'], 5.4]]) {
      for (const dir of [['KeyW'], ['KeyS'], ['KeyA'], ['KeyD'], ['KeyW', 'KeyD'], ['KeyS', 'KeyA'], ['KeyW', 'KeyA']]) {
        ctx.run(`yaw = ${y}; sta = 1`);
        const d = walked(ctx, [...dir, ...run], 1);
        assert.ok(Math.abs(d - speed) < 1e-9, `${dir} ${run} at yaw ${y}: ${d}`);
      }
    }
  }
  // Opposite keys cancel; W moves along the view direction (-sin yaw, -cos yaw).
  ctx.run('yaw = 0.7; sta = 1');
  assert.equal(walked(ctx, ['KeyW', 'KeyS'], 1), 0);
  walked(ctx, ['KeyW'], 1);
  const p = ctx.get('cam').position;
  assert.ok(Math.abs(p.x - (40 - 3 * Math.sin(0.7))) < 1e-9 && Math.abs(p.z - (40 - 3 * Math.cos(0.7))) < 1e-9);
});

test('sprinting empties stamina in 5 s, then the player walks; standing with Shift refills it', () => {
  const ctx = load();
  ctx.run('yaw = 0; sta = 1; keys = { KeyW: 1, ShiftLeft: 1 }; cam.position.z = 400');
  let t = 0;
  while (ctx.get('sta') > 0.05 && t < 10) {
    ctx.stepMove(0.05);
    t += 0.05;
  }
  assert.ok(Math.abs(t - 4.75) < 0.051, `stamina at 0.05 after ${t} s`);
  const z = ctx.get('cam').position.z;
  ctx.stepMove(0.05);
  assert.equal(ctx.get('PL').run, false, 'at 0.05 or below Shift no longer runs');
  assert.ok(Math.abs(z - ctx.get('cam').position.z - 0.15) < 1e-9, 'a walking step');
  ctx.run('keys = { ShiftLeft: 1 }; sta = 0');
  for (let i = 0; i < 100; i++) ctx.stepMove(0.05);
  assert.ok(Math.abs(ctx.get('sta') - 0.6) < 1e-9, 'Shift held without moving refills at 0.12 a second');
  // A player caught in a web neither moves nor runs.
  ctx.run('netStuck = true; keys = { KeyW: 1, ShiftLeft: 1 }; sta = 1');
  assert.equal(walked(ctx, ['KeyW', 'ShiftLeft'], 1), 0);
  assert.equal(ctx.get('PL').run, false);
});

test('fear aims at the square of danger, or at least 0.55 and more while chased', () => {
  const ctx = load();
  // [nearest unit, chasing, danger, target]
  const cases = [[99, false, 0, 0], [19.5, false, 0, 0], [2.5, false, 1, 0.9], [1, false, 1, 0.9],
    [11, false, 0.5, 0.225], [11, true, 0.5, 0.775], [99, true, 0, 0.55], [2, true, 1, 1]];
  for (const [near, ch, dg, tg] of cases) {
    assert.ok(Math.abs(ctx.dangerOf(near) - dg) < 1e-12, `danger at ${near}`);
    assert.ok(Math.abs(ctx.fearTarget(dg, ch) - tg) < 1e-12, `target at ${near}, chasing ${ch}`);
  }
});
