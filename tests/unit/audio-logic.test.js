// Sound logic that needs no browser: which unit dies with which scream, which feet it walks on, where a
// unit step sits in the stereo field and how loud, how steps are paced by distance walked, and that
// every sound is silent (and harmless) before the audio context exists.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

const FILES = ['core/util.js', 'core/subs.js', 'audio/engine.js', 'audio/steps.js', 'audio/scares.js'];

function audio(globals = {}) {
  return loadPage(FILES, { SET: { vol: 0.8, music: 0.8 }, level: 1, performance: { now: () => 0 }, ...globals });
}

test('death identity: type and kind decide in order, the first test that holds wins', () => {
  const ctx = audio();
  const rows = [
    [{ type: 'colossus', kind: 'colossus' }, 'foreman'],
    [{ type: 'colossus', kind: 'archivist' }, 'foreman'],
    [{ type: 'stalker', kind: 'archivist' }, 'archivist'],
    [{ type: 'stalker', kind: 'understudy' }, 'understudy'],
    [{ type: 'stalker', kind: '' }, 'stalker'],
    [{ type: 'stalker', kind: 'doll' }, 'stalker'],
    [{ type: 'doll', kind: 'doll' }, 'doll'],
    [{ type: 'doll', kind: 'mobile' }, 'mobile'],
    [{ type: 'doll', kind: 'understudy' }, 'understudy'],
    [{ type: 'doll', kind: 'mannequin' }, 'mann'],
    [{ type: 'doll', kind: '' }, 'mann'],
    [{ type: 'doll', kind: 'husk' }, 'mann'],
  ];
  for (const [e, id] of rows) assert.equal(ctx.scareId(e), id, JSON.stringify(e));
});

test('footstep voice: the Foreman, the Archivist and the plain Stalker by type, the others by kind', () => {
  const ctx = audio();
  const rows = [
    [{ type: 'colossus', kind: 'mobile' }, 'colossus'],
    [{ type: 'stalker', kind: 'archivist' }, 'archivist'],
    [{ type: 'stalker', kind: '' }, 'stalker'],
    [{ type: 'stalker', kind: 'understudy' }, 'stalker'],
    [{ type: 'doll', kind: 'understudy' }, 'understudy'],
    [{ type: 'doll', kind: 'mannequin' }, 'mannequin'],
    [{ type: 'doll', kind: '' }, 'doll'],
  ];
  for (const [e, key] of rows) assert.equal(ctx.kwKey(e), key, JSON.stringify(e));
});

test('unit step placement: pan follows the side the unit is on, level falls with distance and walls', () => {
  const ctx = audio();
  const place = (dx, dz, yaw, walled) => {
    const heard = ctx.kwPlace(dx, dz, Math.hypot(dx, dz), yaw, walled);
    const { pan, g } = ctx.get('KWPL');
    return heard ? { pan: +pan.toFixed(3), g: +g.toFixed(3) } : null;
  };
  // the player at yaw 0 looks along -z, so +x is to the right
  assert.deepEqual(place(0, -10, 0, false), { pan: 0, g: 0.708 });
  assert.equal(place(0, 10, 0, false).pan, 0);
  assert.equal(place(10, 0, 0, false).pan, 1);
  assert.equal(place(-10, 0, 0, false).pan, -1);
  // turned a quarter to the left (yaw +pi/2 looks along -x), a unit at -x is dead ahead
  assert.equal(Math.abs(place(-10, 0, Math.PI / 2, false).pan), 0);
  assert.equal(place(0, -10, Math.PI / 2, false).pan, 1, 'and one at -z is on the right');
  assert.equal(place(0, 0, 0, false).g, 1.2);
  assert.ok(Math.abs(place(15, 0, 0, false).g - 0.49) < 0.01);
  assert.ok(Math.abs(place(25, 0, 0, false).g - 0.12) < 0.01);
  assert.ok(Math.abs(place(15, 0, 0, true).g - 0.27) < 0.01, 'a wall at 15 m takes it to 0.55 of its level');
  assert.equal(place(3, 0, 0, true).g, place(3, 0, 0, false).g, 'within 4 m walls do not muffle');
  assert.equal(place(30, 0, 0, false).g, 0.05, 'at exactly 30 m the floor level');
  assert.equal(place(30.1, 0, 0, false), null, 'beyond 30 m nothing');
});

test('a step\'s caption names the side and nearness its stereo placement gives', () => {
  const ctx = audio();
  const words = (dx, dz, yaw) => {
    const d = Math.hypot(dx, dz);
    ctx.kwPlace(dx, dz, d, yaw, false);
    const { pan, fwd } = ctx.get('KWPL');
    return ctx.sideWords(pan, fwd, d);
  };
  const rows = [
    // [dx, dz, yaw, words]: at yaw 0 the player looks along -z, so +x is to the right
    [0, -10, 0, 'ahead'],
    [0, 10, 0, 'behind you'],
    [10, 0, 0, 'to your right'],
    [-10, 0, 0, 'to your left'],
    [-10, 0, Math.PI / 2, 'ahead'],          // turned a quarter left, -x lies ahead
    [0, -10, Math.PI / 2, 'to your right'],
    [0, 10, Math.PI / 2, 'to your left'],
    [10, 0, Math.PI / 2, 'behind you'],
    [4, -4.1, 0, 'close ahead'],              // just inside 45 degrees of straight ahead
    [4.1, -4, 0, 'close on your right'],
    [-20, 0, 0, 'far to your left'],
    [0, 25, 0, 'far behind you'],
    [0, -18, 0, 'ahead'],                     // far begins beyond 18 m
    [0, -6, 0, 'ahead'],                      // close ends at 6 m
  ];
  for (const [dx, dz, yaw, want] of rows) assert.equal(words(dx, dz, yaw), want, `(${dx}, ${dz}) at yaw ${yaw}`);
});

// A unit that walks along +x by the given steps (metres per frame), with a recording voice set.
function walk(moves, { kind = 'doll', type = 'doll', mode = 'patrol', at = [0, 0], player = [0, 0] } = {}) {
  const steps = [];
  const gaits = [];
  let clock = 0;
  const e = { type, kind, mode, g: { position: { x: at[0], z: at[1] } } };
  const ctx = audio({
    enemies: [e],
    los: () => true,
    performance: { now: () => clock },
    gaitFx: (u, key, mv, ch, dt) => gaits.push({ key, mv: +mv.toFixed(3), ch, dt: +dt.toFixed(3) }),
  });
  ctx.run('AU.ctx = { currentTime: 0 }');
  const rec = (key) => (t, pan, g, fast) => steps.push({ key, fast, g });
  ctx.KWrec = { C: ctx.get('AU').ctx, v: { doll: rec('doll'), colossus: rec('colossus'), stalker: rec('stalker') } };
  ctx.run('KW = KWrec');
  ctx.enemyFx({ x: player[0], z: player[1] }, 0);
  moves.forEach((m, i) => {
    clock += i === 0 ? 100 : 16;
    e.g.position.x += m;
    ctx.enemyFx({ x: player[0], z: player[1] }, 0);
  });
  return { steps, gaits };
}

test('unit steps are paced by distance walked, per identity and gait', () => {
  const rows = [
    // [what, moves, unit, number of steps]
    ['the Husk walks 1.1 m a step', Array(11).fill(0.25), {}, 2],
    ['the Husk runs 1.5 m a step', Array(11).fill(0.25), { mode: 'chase' }, 1],
    ['the Foreman walks 2.4 m a step', Array(10).fill(0.5), { type: 'colossus', kind: '' }, 2],
    ['standing still never steps', Array(30).fill(0), {}, 0],
    ['a jump of more than 2 m is not walking', [2.5, 0.5, 2.5, 0.5], {}, 0],
    ['moving in bursts adds up', [0.6, 0, 0, 0, 0.6, 0, 0], {}, 1],
  ];
  for (const [what, moves, unit, n] of rows) assert.equal(walk(moves, unit).steps.length, n, what);
});

test('unit steps: beyond hearing no sound, but the stride still resets; chase steps are fast steps', () => {
  const far = walk(Array(5).fill(0.5), { at: [40, 0] });
  assert.equal(far.steps.length, 0);
  const near = walk(Array(4).fill(0.5), { mode: 'chase', type: 'stalker', kind: '' });
  assert.deepEqual(near.steps.map((s) => [s.key, s.fast]), [['stalker', true]]);
});

test('the gait hears of every walked frame, with real time capped at 0.05 s, and not of jumps', () => {
  const { gaits } = walk([0.3, 0.3, 3, 0.3], { kind: 'mannequin' });
  // the jump frame is skipped whole, so the frame after it counts the time since the last gait call
  assert.deepEqual(gaits.map((g) => g.dt), [0, 0.05, 0.016, 0.032]);
  assert.deepEqual(gaits.map((g) => g.mv), [0, 0.3, 0.3, 0.3]);
  assert.equal(gaits[0].key, 'mannequin');
});

test('before the audio context exists every sound call is silent and raises nothing', () => {
  const ctx = audio({ enemies: [{ type: 'doll', kind: 'doll', mode: 'chase', g: { position: { x: 0, z: 0 } } }] });
  ctx.run(`
    tone(440, 0.2, 0.3); noise(0.2, 0.3, 1000, 1); thump(0.5); sting();
    audFear(1, true, 1); scareAudio('doll'); scareAudio('nobody'); footstep(true);
    chaseMusic(true, 1); enemyFx({ x: 0, z: 0 }, 0);
  `);
  assert.equal(ctx.get('AU').ctx, null);
  assert.equal(ctx.run('kwGet()'), null);
});
