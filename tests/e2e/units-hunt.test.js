// How units hunt, in the real page on a stepped clock: what they hear and see, chasing and giving up,
// their speeds, the watched freeze, the valve and decoy, and the calming on night 6.
'use strict';
const test = require('node:test');

const assert = require('node:assert/strict');
const H = require('./harness');
const { cc, openScene } = require('./units-scene');

let L;
let P;
let pg;

test.before(async () => {
  ({ L, P, pg } = await openScene());
});

test.after(async () => {
  if (P) await P.close();
  if (L) await L.stop();
});

const scene = (o) => pg.evaluate((o) => unitScene(o), o);
const unit = (i = 0) => pg.evaluate((i) => unitAt(i), i);
// Long waits go in 50 ms frames, the longest step the game takes, to keep the software renderer's bill down.
const run = (s) => H.step(pg, Math.round(s * 20), 50);
const evalIn = (f, a) => pg.evaluate(f, a);

// Key events through the page's own handlers (Playwright's keyboard waits on frames the stepped clock holds back).
const key = (code, down = true) => evalIn(([c, d]) => dispatchEvent(new KeyboardEvent(d ? 'keydown' : 'keyup', { code: c, bubbles: true })), [code, down]);

async function keysUp() {
  for (const k of ['ShiftLeft', 'KeyW', 'KeyE']) await key(k, false);
}

// The player stands at the east edge of cell (4, 10), facing west, with a wall along column 5 between
// it and the units; at Normal the sense factor is 1.1.
const PX = 19.5;
const WALL5 = Array.from({ length: 19 }, (_, i) => [5, i + 1]);

test('a hunter hears by the noise the player makes, within its bands', async () => {
  const rows = [
    // [unit, distance, flashlight, running, mode after a frame]
    // (the rows at 6.3, 14.7, 27.8 and 18 lie between a band's bare range and the range the sense factor gives)
    ['stalker', 5, false, false, 'alert'],   // within 6 x 1.1 even standing still in the dark
    ['stalker', 6.3, false, false, 'alert'],
    ['stalker', 8, false, false, 'patrol'],
    ['stalker', 8, true, false, 'alert'],    // the flashlight is noise: 14 x 1.1
    ['stalker', 14.7, true, false, 'alert'],
    ['stalker', 17, true, false, 'patrol'],
    ['stalker', 17, false, true, 'alert'],   // running: 26 x 1.1
    ['stalker', 27.8, false, true, 'alert'], // running away, it ends the frames under 28.6 m
    ['stalker', 30, false, true, 'patrol'],
    ['colossus', 5, true, false, 'patrol'],  // the Foreman hears running only
    ['colossus', 15, false, true, 'alert'],  // (14 + 3) x 1.1
    ['colossus', 18, false, true, 'alert'],
    ['colossus', 20, false, true, 'patrol'],
  ];
  for (const [w, d, lit, running, want] of rows) {
    await scene({ night: 3, walls: WALL5, units: [{ w, at: [PX + d, cc(10)] }], player: [PX, cc(10)], yaw: Math.PI / 2, light: lit });
    if (running) {
      await key('ShiftLeft');
      await key('KeyW');
    }
    await H.step(pg, 2);
    await keysUp();
    const u = await unit();
    assert.equal(u.mode, want, `${w} at ${d} m, light ${lit}, running ${running}`);
    if (want === 'alert') assert.deepEqual(u.tgt, [4, 10], 'it goes where it heard the player');
  }
  assert.equal(await H.errors(pg), '');
});

test('sight needs a clear line, reaches farther with the flashlight on, and has no facing', async () => {
  const rows = [
    // [unit, night, distance, flashlight, wall between, chases]
    ['stalker', 1, 25, true, false, true],   // 24 x 1.1 = 26.4
    ['stalker', 1, 25, true, true, false],
    ['stalker', 1, 10, false, false, true],  // 11 x 1.1 = 12.1
    ['stalker', 1, 14, false, false, false],
    ['colossus', 3, 10.5, true, false, true], // (8 + 2) x 1.1 = 11
    ['colossus', 3, 11.5, true, false, false],
    ['colossus', 3, 7.5, false, false, true], // (5.5 + 1.7) x 1.1 = 7.92
    ['colossus', 3, 8.3, false, false, false],
  ];
  for (const [w, night, d, lit, wall, chases] of rows) {
    // The player faces away from the unit: sight works in every direction.
    await scene({ night, walls: wall ? WALL5 : [], units: [{ w, at: [PX + d, cc(10)] }], player: [PX, cc(10)], yaw: Math.PI / 2, light: lit });
    await evalIn(() => $('#eye').classList.remove('on'));
    await H.step(pg, 1);
    const u = await unit();
    assert.equal(u.mode === 'chase', chases, `${w} at ${d} m, light ${lit}, wall ${wall}: ${u.mode}`);
    assert.equal(await evalIn(() => $('#eye').classList.contains('on')), chases, 'the spotted cue shows with a chase');
  }
});

test('a chase goes on out of sight up close; farther the unit gives up after its time and walks back to patrol', async () => {
  // The player hides, dark and still, in a closed pocket around cell (10, 10); no unit can reach it.
  const pocket = await evalIn(() => pocketCells(10, 10));
  const chase = () => evalIn(() => { enemies[0].mode = 'chase'; enemies[0].lost = 0; });
  const rows = [
    // [unit, night, metres it keeps chasing at, metres it gives up at, seconds out of sight before it does]
    ['stalker', 1, 10, 20, 5],   // gives up beyond 14 m
    ['archivist', 6, 10, 20, 7],
    ['colossus', 3, 8, 20, 4],   // gives up beyond 9 m
  ];
  for (const [w, night, near, far, secs] of rows) {
    await scene({ night, walls: pocket, units: [{ w, at: [cc(10) + near, cc(10)] }], player: [cc(10), cc(10)], light: false });
    await chase();
    await run(10);
    assert.equal((await unit()).mode, 'chase', `${w}: at ${near} m it does not give up`);

    await scene({ night, walls: pocket, units: [{ w, at: [cc(10) + far, cc(10)] }], player: [cc(10), cc(10)], light: false });
    await chase();
    await run(secs - 0.1);
    assert.equal((await unit()).mode, 'chase', `${w}: still chasing at ${secs - 0.1} s`);
    await run(0.3);
    const u = await unit();
    assert.equal(u.mode, 'alert', `${w}: gave up after ${secs} s out of sight`);
    assert.deepEqual(u.tgt, [10, 10], `${w}: it searches the cell where it lost the player`);
  }

  // The pocket opens and the player is gone: the unit searches the cell, then patrols the far half.
  await evalIn(() => {
    setWalls(pocketCells(10, 10), 0);
    cam.position.set(6, 1.6, 78);
  });
  await run(8);
  const p = await unit();
  assert.equal(p.mode, 'patrol');
  assert.ok(p.target[0] + p.target[1] >= 22, `patrol target ${p.target} lies in the far half`);
});

test('speeds follow the difficulty, the night and the unit bonus', async () => {
  // [night, difficulty, unit, chasing, metres per second]: Normal is speed 1.04 with bonus 1, Extreme 1.28 with none.
  const rows = [
    [1, 1, 'stalker', false, 2.3 * 1.04],
    [1, 4, 'stalker', false, 2.3 * 1.28],
    [1, 1, 'stalker', true, 2.3 * 1.04 * 1.7],
    [3, 1, 'colossus', false, 2.3 * 1.12 * 1.04],
    [3, 4, 'colossus', false, 2.3 * 1.28],
    [3, 1, 'colossus', true, 2.3 * 1.12 * 1.04 * 1.6],
    [5, 1, 'stalker', false, 3 * 1.04],
    [6, 1, 'archivist', false, 3 * 1.04 * 0.75 * 1.16],
  ];
  for (const [night, dif, w, chasing, want] of rows) {
    // Along row 10 toward its far end, the player dark and still at the east end (not seen, not heard).
    await scene({ night, dif, units: [{ w, at: [cc(2), cc(10)] }], player: [cc(18), cc(10)], light: false });
    await evalIn((ch) => {
      const e = enemies[0];
      if (ch) e.mode = 'chase';
      else e.target = [17, 10];
    }, chasing);
    const x0 = (await unit()).x;
    await run(2);
    const v = ((await unit()).x - x0) / 2;
    assert.ok(Math.abs(v - want) < 0.03, `night ${night} dif ${dif} ${w}${chasing ? ' chasing' : ''}: ${v.toFixed(3)} m/s, want ${want.toFixed(3)}`);
  }
});

test('a doll-type unit moves in bursts of 0.12 s of travel at its speed', async () => {
  // [night, difficulty, unit, speed]: the Mannequin's night-4 bonus, the Husk elsewhere.
  const rows = [
    [4, 1, 'mannequin', 2.6 * 1.25 * 1.04],
    [4, 4, 'mannequin', 2.6 * 1.28],
    [5, 1, 'doll', 3.3 * 1.04],
  ];
  for (const [night, dif, w, speed] of rows) {
    // The player looks away (+x) from the unit to its west.
    await scene({ night, dif, units: [{ w, at: [cc(4), cc(10)] }], player: [cc(14), cc(10)], yaw: -Math.PI / 2 });
    const x0 = (await unit()).x;
    await H.step(pg, 13); // 13 frames: the first time unwatched time passes 0.2 s
    const moved = (await unit()).x - x0;
    assert.ok(Math.abs(moved - 0.12 * speed) < 0.002, `${w} night ${night} dif ${dif}: burst ${moved.toFixed(4)}, want ${(0.12 * speed).toFixed(4)}`);
  }
});

test('mannequins freeze while watched; an empty battery frees them, a switched-off flashlight does not', async () => {
  const rows = [
    // [yaw (0 faces the unit), flashlight, battery, moves]
    [0, true, 1, false],
    [0, false, 0.5, false],
    [0, false, 0, true],
    [Math.PI, true, 1, true],
    [1.1, true, 1, false],  // 63° off the view centre still counts as watched
    [1.3, true, 1, true],   // 74° does not
  ];
  for (const [yaw, lit, bat, moves] of rows) {
    await scene({ night: 4, units: [{ w: 'mannequin', at: [cc(10), cc(5)] }], player: [cc(10), cc(15)], yaw, light: lit, bat });
    const z0 = (await unit()).z;
    await run(2);
    const moved = (await unit()).z - z0;
    assert.equal(moved > 0.5, moves, `yaw ${yaw} light ${lit} battery ${bat}: moved ${moved.toFixed(2)}`);
  }
});

test('a doll-type unit glanced at every 0.2 s never moves', async () => {
  await scene({ night: 4, units: [{ w: 'mannequin', at: [cc(10), cc(5)] }], player: [cc(10), cc(15)], yaw: Math.PI });
  const z0 = (await unit()).z;
  for (let i = 0; i < 15; i++) {
    await evalIn(() => { yaw = Math.PI; });
    await H.step(pg, 11); // 0.183 s looking away
    await evalIn(() => { yaw = 0; });
    await H.step(pg, 1);
  }
  assert.equal((await unit()).z, z0);
  await evalIn(() => { yaw = Math.PI; });
  await H.step(pg, 13);
  assert.ok((await unit()).z > z0, 'one look away longer than 0.2 s and it moves');
});

// Night 3 with its items kept: the player stands in the cell of the first item of kind k (f valve, x decoy),
// dark and still; returns that cell.
async function atValve(k, units) {
  await scene({ night: 3, items: true, units, player: [0, 0], light: false });
  return evalIn((k) => {
    const it = items.find((i) => i.t === k);
    const c = [Math.floor(it.m.position.x / S), Math.floor(it.m.position.z / S)];
    cam.position.set(c[0] * S + 2, 1.6, c[1] * S + 2);
    return c;
  }, k);
}

test('a turning valve calls the Foreman from 70 m, a patrolling stalker only from 22 m', async () => {
  const units = ['colossus', 'stalker', 'stalker', 'colossus'].map((w) => ({ w, at: [0, 0] }));
  const c = await atValve('f', units);
  await evalIn(() => {
    [60, 18, 26, 40].forEach((d, i) => placeFrom(i, d));
    enemies[3].mode = 'chase';
  });
  await key('KeyE');
  await H.step(pg, 2);
  await key('KeyE', false);
  const modes = await evalIn(() => enemies.map((e) => [e.mode, e.tgt || null]));
  assert.deepEqual(modes[0], ['alert', c], 'the Foreman at 60 m heads for the valve');
  assert.deepEqual(modes[1], ['alert', c], 'a stalker at 18 m hears it');
  assert.equal(modes[2][0], 'patrol', 'a stalker at 26 m does not');
  assert.equal(modes[3][0], 'chase', 'a chasing Foreman keeps chasing');
});

test('a finished decoy sets every stalker chasing for at least 13 s out of sight', async () => {
  await atValve('x', [{ w: 'stalker', at: [0, 0] }]);
  // The stalker waits shut in a pocket in the far corner, out of sight and hearing.
  await evalIn(() => {
    const f = farCorner();
    setWalls(pocketCells(f[0], f[1]), 1);
    enemies[0].g.position.set(f[0] * S + 2, 0, f[1] * S + 2);
    $('#eye').classList.remove('on');
  });
  await key('KeyE');
  for (let i = 0; i < 40 && (await evalIn(() => items.filter((i) => i.t === 'x').length === 2)); i++) {
    await H.step(pg, 10);
  }
  await key('KeyE', false);
  assert.equal(await evalIn(() => items.filter((i) => i.t === 'x').length), 1, 'the decoy was worked to the end');
  assert.equal((await unit(0)).mode, 'chase', 'the stalker hunts at once');
  assert.equal(await evalIn(() => $('#eye').classList.contains('on')), false, 'no spotted cue');
  await run(12.8);
  assert.equal((await unit(0)).mode, 'chase', 'still hunting at 12.8 s');
  await run(0.5);
  assert.equal((await unit(0)).mode, 'alert', 'gives up after 13 s');
});

test('night 6: 2.4 s of looking calms a unit for good; it shows its memory and never kills', async () => {
  const MEM = 'Stalker stops. A hand at your collar, the top of the stairs: not that way. It was only ever pulling you back.';
  // A stalker 8 m ahead, in view; the player is seen, but calming comes first.
  await scene({ night: 6, units: [{ w: 'stalker', at: [cc(10), cc(8)] }], player: [cc(10), cc(10)], yaw: 0, light: false });
  await evalIn(() => { enemies[0].g.position.z = cam.position.z - 8; enemies[0].speed = 0; });
  await run(2);
  await evalIn(() => { yaw = Math.PI; });
  await run(2);   // looked away: 2 s drain 1 s of the count
  await evalIn(() => { yaw = 0; });
  await run(1.3); // 1 + 1.3 = 2.3
  assert.equal((await unit()).calm, false, 'not calm at 2.3 s of count');
  await run(0.2);
  const u = await unit();
  assert.equal(u.calm, true, 'calm past 2.4 s');
  assert.equal(u.mode, 'patrol');
  assert.equal(await evalIn(() => $('#note').textContent), MEM);
  // Calm, it walks into the player harmlessly and raises no fear.
  await evalIn(() => { enemies[0].g.position.set(cam.position.x + 0.3, 0, cam.position.z); fear = 0; });
  await run(1);
  assert.equal(await evalIn(() => state), 'play');
  assert.ok((await evalIn(() => fear)) < 0.01, 'a calm unit does not count for fear');
});

test('the Mila-freed event turns every patrolling unit toward the player', async () => {
  await scene({ night: 6, walls: WALL5, units: [{ w: 'stalker', at: [PX + 40, cc(10)] }, { w: 'colossus', at: [PX + 40, cc(4)] }], player: [PX, cc(10)], light: false });
  await evalIn(() => { enemies[1].mode = 'chase'; onMilaFreed(); });
  const modes = await evalIn(() => enemies.map((e) => [e.mode, e.tgt || null]));
  assert.deepEqual(modes[0], ['alert', [4, 10]]);
  assert.equal(modes[1][0], 'chase');
});

test('fear drives the heartbeat, the beam and the ambient; the beam flickers with fear and a low battery', async () => {
  // Frames of 15 ms, stepped inside the page; what each frame leaves: beam, ambient, fear and any heartbeat.
  const record = (frames) => evalIn((n) => {
    const out = [];
    const beats = [];
    const real = thump;
    const draw = renderFrame;
    window.thump = (v) => { beats.push([performance.now(), v, fear]); real(v); };
    window.renderFrame = () => {}; // behaviour only: the pictures would cost minutes
    try {
      for (let i = 0; i < n; i++) {
        __kwStep(1, 15);
        out.push([spot.intensity, amb.intensity, fear]);
      }
    } finally {
      window.thump = real;
      window.renderFrame = draw;
    }
    return { out, beats };
  }, frames);
  const rows = [
    // [what, night, a watched Mannequin 6 m ahead, battery]
    ['calm with a full battery', 4, false, 1],
    ['calm with a low battery', 4, false, 0.14], // still above 0 after the 22.5 s recorded
    ['a Mannequin 6 m ahead', 4, true, 1],
  ];
  for (const [what, night, unitNear, bat] of rows) {
    // The player looks along -z at the Mannequin, which cannot move while watched.
    await scene({ night, units: unitNear ? [{ w: 'mannequin', at: [cc(10), cc(10) - 6] }] : [], player: [cc(10), cc(10)], yaw: 0, bat });
    await evalIn(() => { fear = 0; });
    await record(300); // fear settles
    const { out, beats } = await record(1200);
    // fear aims at 0.9 x danger^2, danger = 1 - (6 - 2.5) / 17
    const f = unitNear ? 0.9 * (1 - 3.5 / 17) ** 2 : 0;
    assert.ok(out.every((o) => Math.abs(o[2] - f) < 0.002), `${what}: fear ${out[0][2]}, want ${f}`);
    const cut = out.filter((o) => Math.abs(o[0] - 2.3 * 0.12) < 1e-9).length;
    const on = out.filter((o) => o[0] >= 2.3 * (1 - 0.25 * o[2]) - 1e-9 && o[0] <= 2.3 + 1e-9).length;
    assert.equal(cut + on, out.length, `${what}: every frame the beam is on (2.3 less up to a quarter of fear) or cut to 0.12`);
    const lit = out.map((o) => o[0]).filter((v) => v > 2.3 * 0.12 + 1e-9);
    if (f > 0) assert.ok(Math.min(...lit) < 2.3 * (1 - 0.2 * f), `${what}: fear dims the beam (lowest ${Math.min(...lit)})`);
    if (f === 0 && bat === 1) assert.equal(cut, 0, `${what}: no flicker`);
    else assert.ok(cut >= 1, `${what}: the beam cuts out (${cut} of ${out.length} frames)`);
    assert.ok(out.every((o) => Math.abs(o[1] - 0.74 * (1 - 0.4 * o[2])) < 1e-9), `${what}: ambient ${out[0][1]} at fear ${out[0][2]}`);
    if (!unitNear) {
      assert.deepEqual(beats, [], `${what}: no heartbeat without fear`);
      continue;
    }
    // A beat of 0.3 + 0.5 x fear every 0.95 - 0.5 x fear s: the first frame at or past it, in 15 ms frames.
    assert.ok(beats.length >= 10, `${beats.length} beats`);
    for (const [, v, fr] of beats) assert.ok(Math.abs(v - (0.3 + 0.5 * fr)) < 1e-9, `beat of ${v} at fear ${fr}`);
    const gaps = beats.slice(1).map((b, i) => Math.round((b[0] - beats[i][0]) / 15));
    const want = Math.ceil((0.95 - 0.5 * f) / 0.015 - 1e-6);
    assert.ok(gaps.every((g) => Math.abs(g - want) <= 1), `frames between beats ${gaps}, want ${want}`);
  }
  assert.equal(await H.errors(pg), '');
});

test('the Husk warns and blinks when unwatched on night 5, and never on night 6', async () => {
  // The player hides in a closed pocket, looking away from the Husk 20 m off; 30 s of frames, not drawn.
  const pocket = await evalIn(() => pocketCells(10, 10));
  for (const [night, blinks] of [[5, true], [6, false]]) {
    await scene({ night, walls: pocket, units: [{ w: 'doll', at: [cc(10) + 20, cc(10)] }], player: [cc(10), cc(10)], yaw: -Math.PI / 2 });
    const r = await evalIn(() => {
      const warn = [];
      const real = tone;
      const draw = renderFrame;
      window.tone = (f, d, v, w, to) => { if (f === 190 && to === 80) warn.push(performance.now()); real(f, d, v, w, to); };
      window.renderFrame = () => {};
      const x0 = enemies[0].g.position.x;
      let moved = 0;
      try {
        for (let i = 0; i < 600; i++) {
          __kwStep(1, 50);
          moved = Math.max(moved, Math.abs(enemies[0].g.position.x - x0));
        }
      } finally {
        window.tone = real;
        window.renderFrame = draw;
      }
      return { warn: warn.length, moved, state };
    });
    assert.equal(r.state, 'play');
    if (blinks) assert.ok(r.warn >= 1 && r.moved > 4, `night 5: ${r.warn} warnings, moved ${r.moved} m`);
    else assert.equal(r.warn, 0, `night 6: ${r.warn} warnings`);
  }
  assert.equal(await H.errors(pg), '');
});

test('a patrolling unit that has not moved 0.3 m in 1.5 s takes a new patrol target; a walking one keeps its own', async () => {
  const rows = [
    // [unit, night, its target cell (closed off in a pocket, or open), stuck]
    ['stalker', 1, [10, 10], true],
    ['colossus', 3, [10, 10], true],
    ['stalker', 1, [16, 10], false],
  ];
  for (const [w, night, target, stuck] of rows) {
    // The player dark and still in the far corner: nothing is seen or heard.
    const walls = stuck ? await evalIn(() => pocketCells(10, 10)) : [];
    await scene({ night, walls, units: [{ w, at: [cc(16), cc(16)] }], player: [cc(2), cc(2)], light: false });
    await evalIn((t) => { enemies[0].target = t; if (t[0] === 10) grid[10][10] = 0; }, target);
    const seen = [];
    for (let i = 0; i < 8; i++) {
      await run(0.5);
      seen.push((await unit()).target.join());
    }
    const u = await unit();
    assert.equal(u.mode, 'patrol', w);
    if (stuck) {
      assert.notEqual(seen.at(-1), target.join(), `${w}: a new target within 4 s (${seen})`);
      assert.ok(u.target[0] + u.target[1] >= 22, `${w}: the new target ${u.target} lies in the far half`);
    } else {
      assert.ok(seen.every((s) => s === target.join()), `${w}: it kept walking to ${target} (${seen})`);
    }
  }
  assert.equal(await H.errors(pg), '');
});

test('night 5: the ambient holds at 0.03 through a blackout, and lit it flashes to 0.3 on about 3 % of frames', async () => {
  await scene({ night: 5, units: [], player: [cc(10), cc(10)] });
  const r = await evalIn(() => {
    const draw = renderFrame;
    window.renderFrame = () => {};
    const seen = { dark: [], lit: [] };
    try {
      for (const on of [true, false]) {
        bo = { on, t: 999 }; // a long spell of either kind
        for (let i = 0; i < 1000; i++) {
          __kwStep(1, 15);
          seen[on ? 'dark' : 'lit'].push(amb.intensity);
        }
      }
    } finally {
      window.renderFrame = draw;
    }
    return seen;
  });
  assert.ok(r.dark.every((v) => Math.abs(v - 0.03) < 1e-9), `dark: ${[...new Set(r.dark)]}`);
  assert.ok(r.lit.every((v) => Math.abs(v - 0.3) < 1e-9 || Math.abs(v - 0.85) < 1e-9), `lit: ${[...new Set(r.lit)]}`);
  const flashes = r.lit.filter((v) => Math.abs(v - 0.3) < 1e-9).length;
  assert.ok(flashes >= 10 && flashes <= 55, `${flashes} flashes in 1000 lit frames`);
});
