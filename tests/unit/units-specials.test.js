// The units' specials as plain logic: the Husk's warning and blink, the web that holds the player until
// cut, and night 5's blackouts. Sounds, the message line and the cut bar are recorded stubs.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, seededMath } = require('./load');

function el() {
  return { classList: { toggle() {}, add() {}, remove() {} }, style: {}, querySelector: () => el() };
}

function load(seed = 7) {
  const rec = { notes: [], sounds: 0, keydown: null };
  const ctx = loadPage(['core/util.js', 'core/tables.js', 'core/state.js', 'core/options.js', 'core/calm.js',
    'core/pad.js', 'world/grid.js', 'core/subs.js', 'units/specials.js'], {
    Math: seededMath(seed),
    document: { querySelector: () => el() },
    addEventListener: (type, f) => { if (type === 'keydown') rec.keydown = f; },
    note: (t) => rec.notes.push(t),
    quiet: (f) => f(),
    tone: () => rec.sounds++,
    noise: () => rec.sounds++,
    cam: { position: { x: 42, y: 1.6, z: 42 } },
    layNet: () => {},
  });
  ctx.rec = rec;
  // An open hall: the outer ring of wall only.
  ctx.run('grid = Array.from({ length: N }, (_, y) => Array.from({ length: N }, (_, x) => (x && y && x < N - 1 && y < N - 1 ? 0 : 1)))');
  ctx.run('NETS = []; enemies = []; state = "play"; yaw = 0');
  return ctx;
}

function pos(x, z) {
  return { x, y: 0, z, set(a, b, c) { this.x = a; this.y = b; this.z = c; } };
}

function husk(x, z) {
  return { kind: 'doll', type: 'doll', g: { position: pos(x, z) } };
}

// ---- the Husk

test('a blink lands 7 to 11 m from the player where the player cannot see it, then rests by difficulty', () => {
  const rest = [22, 18, 20, 24, 26];
  for (let dif = 0; dif < 5; dif++) {
    const ctx = load(dif + 1);
    ctx.run(`dif = ${dif}; yaw = ${dif}`);
    const P = ctx.cam.position;
    let moved = 0;
    for (let i = 0; i < 40; i++) {
      const e = husk(10, 10);
      ctx.husBlink(e, P);
      const p = e.g.position;
      // A few of the 250 random draws may all miss the ring; that is the postponed case below.
      if (p.x === 10 && p.z === 10) {
        assert.equal(e.bc, 4);
        continue;
      }
      moved++;
      const d = Math.hypot(p.x - P.x, p.z - P.z);
      assert.ok(d >= 7 && d <= 11, `distance ${d}`);
      // The hall hides nothing: it must be outside the view cone.
      const dot = ((p.x - P.x) * -Math.sin(dif) + (p.z - P.z) * -Math.cos(dif)) / d;
      assert.ok(dot <= 0.3, `landed in view (dot ${dot.toFixed(2)})`);
      assert.equal(e.bc, rest[dif]);
      assert.equal(e.d, null);
      assert.deepEqual([ctx.get('fl.off'), ctx.get('fl.t')], [true, 0.25], 'the flashlight cuts out');
    }
    assert.ok(moved >= 30, `only ${moved} of 40 blinks found a spot`);
  }
});

test('a blink that finds no hidden spot waits 4 s and leaves the Husk where it is', () => {
  const ctx = load();
  // Only the player's own cell is floor.
  ctx.run('for (let y = 0; y < N; y++) for (let x = 0; x < N; x++) grid[y][x] = x === 10 && y === 10 ? 0 : 1');
  const e = husk(30, 30);
  ctx.husBlink(e, ctx.cam.position);
  assert.equal(e.bc, 4);
  assert.deepEqual([e.g.position.x, e.g.position.z], [30, 30]);
});

test('the Husk warns after unwatched time, a look cancels it, and it never starts within 12 m', () => {
  const ctx = load();
  const P = ctx.cam.position;
  const e = husk(80, 80);
  const dt = 0.05;
  ctx.husTick(e, dt, false, 30, P);
  assert.ok(e.bc >= 8 - dt && e.bc < 14, `first count ${e.bc}`);
  // Watched time does not count.
  const bc = e.bc;
  for (let i = 0; i < 100; i++) ctx.husTick(e, dt, true, 30, P);
  assert.equal(e.bc, bc);
  // Near the player the count runs out but no warning starts.
  for (let i = 0; i < 300; i++) ctx.husTick(e, dt, false, 10, P);
  assert.ok(e.bc < 0);
  assert.ok(!(e.bq > 0), 'no warning within 12 m');
  ctx.husTick(e, dt, false, 13, P);
  assert.equal(e.bq, 0.9, 'the warning starts once the player is over 12 m away');
  // A look during the warning cancels it; the next count is 6 s.
  ctx.husTick(e, dt, true, 13, P);
  assert.deepEqual([e.bq, e.bc], [0, 6]);
  // Unwatched again: 6 s of count, 0.9 s of warning, then the jump.
  let t = 0;
  while (e.g.position.x === 80 && t < 10) {
    ctx.husTick(e, dt, false, 30, P);
    t += dt;
  }
  assert.ok(t > 6.8 && t < 7.05, `blinked after ${t.toFixed(2)} s`);
});

// ---- the webs

function webScene() {
  const ctx = load();
  ctx.run('level = 6; netStuck = false; netCut = 0; netCool = 0');
  const us = { kind: 'understudy', type: 'doll', g: { position: pos(78, 78) }, nt: 99 };
  ctx.us = us;
  ctx.enemies_ = [us];
  ctx.web = { m: { material: { opacity: 0.8 }, visible: true }, x: 42.3, z: 42, fade: 1 };
  ctx.nets_ = [ctx.web];
  ctx.run('enemies = enemies_; NETS = nets_');
  return ctx;
}

function press(ctx, code, repeat = false) {
  ctx.rec.keydown({ code, repeat, preventDefault() {} });
}

test('stepping on a web holds the player; eight quick presses cut it and the next 1.5 s catch nothing', () => {
  const ctx = webScene();
  ctx.netTick(0.016);
  assert.equal(ctx.get('netStuck'), true);
  for (let i = 0; i < 7; i++) {
    press(ctx, ['Space', 'KeyE', 'KeyF'][i % 3]);
    ctx.netTick(0.05);
  }
  assert.equal(ctx.get('netStuck'), true, 'seven presses are not enough');
  press(ctx, 'Space', true);
  assert.equal(ctx.get('netStuck'), true, 'a held key that repeats does not count');
  press(ctx, 'Space');
  assert.equal(ctx.get('netStuck'), false);
  assert.equal(ctx.web.used, true);
  assert.equal(ctx.web.m.visible, false);
  assert.equal(ctx.rec.notes.at(-1), 'The web is cut. The voice keeps calling.');
  // Standing on another web at once does not catch; after 1.5 s it does.
  ctx.nets_.push({ m: { material: {}, visible: true }, x: 42, z: 42.2, fade: 1 });
  for (let t = 0; t < 1.45; t += 0.05) ctx.netTick(0.05);
  assert.equal(ctx.get('netStuck'), false);
  for (let t = 0; t < 0.1; t += 0.05) ctx.netTick(0.05);
  assert.equal(ctx.get('netStuck'), true);
});

test('slow presses lose to the decay of 0.16 a second', () => {
  const ctx = webScene();
  ctx.netTick(0.016);
  for (let i = 0; i < 8; i++) {
    press(ctx, 'Space');
    for (let k = 0; k < 20; k++) ctx.netTick(0.05);
  }
  assert.equal(ctx.get('netStuck'), true);
});

test('a calmed Understudy lets go of the player and every web vanishes', () => {
  const ctx = webScene();
  ctx.netTick(0.016);
  assert.equal(ctx.get('netStuck'), true);
  ctx.us.calm = true;
  ctx.netTick(0.016);
  assert.equal(ctx.get('netStuck'), false);
  assert.equal(ctx.web.m.visible, false);
});

// ---- night 5

test('a blackout speeds every unit by 35 % and the light brings back exactly its base speed', () => {
  const ctx = load();
  ctx.enemies_ = [{ speed: 3.432 }, { speed: 2.7 }];
  ctx.run('level = 5; enemies = enemies_; bo = { on: false, t: 0.01 }');
  const speeds = () => ctx.enemies_.map((e) => e.speed);
  const until = (on) => {
    for (let i = 0; i < 2000 && ctx.get('bo.on') !== on; i++) ctx.blackoutTick(0.05);
  };
  until(true);
  assert.deepEqual(speeds(), [3.432 * 1.35, 2.7 * 1.35]);
  assert.equal(ctx.rec.notes.at(-1), 'The lights die. Something wakes.');
  until(false);
  assert.deepEqual(speeds(), [3.432, 2.7]);
  const notes = ctx.rec.notes.length;
  until(true);
  until(false);
  assert.deepEqual(speeds(), [3.432, 2.7]);
  assert.equal(ctx.rec.notes.length, notes + 1, 'the light comes back silently');
});

test('blackout spells last 4.5 to 6.5 s and the lit ones 24 to 38 s', () => {
  const ctx = load(3);
  ctx.run('level = 5; enemies = []; bo = { on: false, t: 0 }');
  for (let i = 0; i < 40; i++) {
    ctx.blackoutTick(0.001);
    const [on, t] = [ctx.get('bo.on'), ctx.get('bo.t')];
    if (on) assert.ok(t >= 4.5 && t < 6.5, `dark ${t}`);
    else assert.ok(t >= 24 && t < 38, `lit ${t}`);
    ctx.run('bo.t = 0');
  }
});

// ---- the Understudy's spinning and voice

// The webs scene with layNet laying real records, and every tone and note recorded.
function spinScene() {
  const ctx = webScene();
  ctx.web.x = 10; // the first web far from everything
  ctx.web.z = 10;
  ctx.laid = [];
  ctx.tones = [];
  ctx.layNet = (x, z) => {
    ctx.laid.push([x, z]);
    ctx.nets_.push({ m: { material: {}, visible: true }, x, z, fade: 0 });
  };
  ctx.tone = (...a) => ctx.tones.push(a);
  delete ctx.us.nt;
  return ctx;
}

test('the Understudy spins a web where it stands every 14 to 22 s, the first after 8 to 14 s', () => {
  const ctx = spinScene();
  const times = [];
  let t = 0;
  for (let i = 0; i < 2000; i++) {
    ctx.netTick(0.05);
    t += 0.05;
    if (ctx.laid.length > times.length) {
      times.push(t);
      const [x, z] = ctx.laid.at(-1);
      assert.deepEqual([x, z], [ctx.us.g.position.x, ctx.us.g.position.z], 'laid where it stands');
      ctx.us.g.position.x = 78 - 8 * times.length; // walks on, away from its last web
    }
  }
  assert.ok(times.length >= 4, `${times.length} webs in 100 s`);
  assert.ok(times[0] >= 8 && times[0] <= 14.05, `first web after ${times[0]} s`);
  for (let i = 1; i < times.length; i++) {
    const gap = times[i] - times[i - 1];
    assert.ok(gap >= 14 - 1e-9 && gap <= 22.05, `web ${i + 1} came ${gap} s after the one before`);
  }
});

test('a spin lays nothing within 6 m of the player or of an uncut web, nor past 12 uncut webs', () => {
  const rows = [
    // [what, the Understudy at (x, z) (the player stands at 42, 42), webs already there [x, z, cut], laid]
    ['far from all', [70, 42], [], true],
    ['6 m from the player', [48, 42], [], false],
    ['6.2 m from the player', [48.2, 42], [], true],
    ['an uncut web 5.9 m away', [70, 42], [[70, 47.9, false]], false],
    ['a cut web 1 m away', [70, 42], [[70, 43, true]], true],
    ['twelve uncut webs elsewhere', [70, 42], Array.from({ length: 11 }, (_, i) => [5 + 6.5 * i, 75, false]), false],
    ['eleven uncut, one cut', [70, 42], Array.from({ length: 11 }, (_, i) => [5 + 6.5 * i, 75, i === 0]), true],
  ];
  for (const [what, [x, z], webs, laid] of rows) {
    const ctx = spinScene();
    for (const [wx, wz, used] of webs) ctx.nets_.push({ m: { material: {}, visible: true }, x: wx, z: wz, fade: 1, used });
    ctx.us.g.position.set(x, 0, z);
    ctx.us.nt = 0.01;
    ctx.netTick(0.05);
    assert.equal(ctx.laid.length, laid ? 1 : 0, what);
    // a new web within 30 m of the player is heard
    if (laid) assert.equal(ctx.tones.some((a) => a[0] === 300 && a[4] === 150), Math.hypot(x - 42, z - 42) < 30, what);
    assert.ok(ctx.us.nt >= 14 && ctx.us.nt <= 22, `${what}: next try in ${ctx.us.nt} s`);
  }
});

test('the Understudy calls in Mila\'s voice about every 10 s, every 1.4 s while the player is held', () => {
  const rows = [
    // [what, night, held, calm, lowest and highest count of calls in 400 s]
    ['free', 6, false, false, [25, 60]],
    ['held by a web', 6, true, false, [220, 340]],
    ['calmed', 6, true, true, [0, 0]],
    ['another night', 5, true, false, [0, 0]],
  ];
  for (const [what, night, held, calm, [lo, hi]] of rows) {
    const ctx = spinScene();
    ctx.run(`level = ${night}; netStuck = ${held}`);
    ctx.us.calm = calm;
    for (let i = 0; i < 8000; i++) ctx.usVoice(0.05);
    const calls = ctx.rec.notes.filter((n) => n === 'Mila: "Alex... over here. I\'m over here."').length;
    assert.equal(calls, ctx.rec.notes.length, `${what}: only the voice speaks`);
    assert.ok(calls >= lo && calls <= hi, `${what}: ${calls} calls in 400 s`);
  }
});

test('the Mobile\'s tune steps every 0.46 s from 440 Hz, limps one beat in seven, and grows louder near the office', () => {
  const MBN = [392, 440, 523.3, 587.3, 659.3, 523.3, 440, 392];
  const rows = [
    // [distance to the office, volume]
    [45, 0.015],
    [22.5, 0.015 + 0.03],
    [0, 0.075],
    [60, 0.015],
  ];
  for (const [d, vol] of rows) {
    const ctx = spinScene();
    const e = { kind: 'mobile' };
    const beats = [];
    let t = 0;
    for (let i = 0; i < 2000; i++) {
      const before = ctx.tones.length;
      ctx.mbTune(e, 0.01, d);
      if (ctx.tones.length > before) beats.push([Math.round(t * 100), ...ctx.tones.at(-1)]);
      t += 0.01;
    }
    assert.deepEqual(beats[0].slice(0, 2), [0, 440], 'the first call plays the second note at once');
    for (const [at, f, dur, v, type] of beats) {
      // beat k falls at 0.46 k s and plays note k + 1 of the table
      const k = Math.round(at / 46);
      assert.equal(at, 46 * k, `a beat off the 0.46 s grid at ${at / 100} s`);
      assert.deepEqual([f, dur, type], [MBN[(k + 1) % 8], 0.5, 'triangle'], `beat ${k}`);
      assert.ok(Math.abs(v - vol) < 1e-9, `at ${d} m: volume ${v}`);
    }
    const due = Math.floor(1999 / 46) + 1;
    assert.ok(beats.length < due && beats.length >= 0.7 * due, `${beats.length} of ${due} beats sound`);
  }
});
