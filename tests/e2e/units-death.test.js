// The staged kill in the real page on a stepped clock: a unit in reach kills, "dying" lasts 1.95 s with the
// lunge, then the death screen names the killer with its cause, hint and the night's statistics.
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
const evalIn = (f, a) => pg.evaluate(f, a);

// [unit, night, metres in front of the player, name, cause, hint]
const KILLS = [
  ['stalker', 1, 1.0, 'Unit 03 — Stalker', 'It followed the noise and the light until there was nothing else to follow.',
    'Stand still when you hear it. Sprinting and the flashlight call it from far away.'],
  ['doll', 5, 0.8, 'Unit 05 — The Husk', 'You looked away. That is all it ever needed.',
    'Keep it in sight. If your light flickers and you hear a crack, it just blinked closer. Turn and find it.'],
  ['mannequin', 4, 0.8, 'The Mannequin', 'One of them was never decoration.',
    'Count the figures in each room. If the number changes, leave.'],
  ['mobile', 1, 0.8, 'Unit 01 — The Mobile', 'It waited behind the door, humming, until the power ran out.',
    'Watch the cameras when the tune gets louder and save the power for the right door.'],
  ['understudy', 6, 0.8, 'Unit 02 — The Understudy', 'It used her voice. You answered.',
    'Never answer the voice. Keep the puppet in sight and it cannot move.'],
  ['archivist', 6, 1.0, 'Unit 06 — The Archivist', 'It keeps everything it finds. Now it keeps you.',
    'It hunts by light and noise. Switch the flashlight off in the dark aisles.'],
  ['colossus', 3, 1.7, 'Unit 04 — The Foreman', 'It could not see you. It heard the valve.',
    'Every valve is loud. Turn one, then leave before it arrives.'],
];

function deathText() {
  return evalIn(() => {
    const t = (s) => ($('#scr ' + s) || { textContent: null }).textContent;
    return { name: t('.dname'), why: t('.dwhy'), tip: t('.dtip'), kill: t('.dkill'), title: t('.dtitle b'),
      stats: [...document.querySelectorAll('#scr .dstat span')].map((s) => s.textContent),
      buttons: [...document.querySelectorAll('#scr .dbts button')].map((b) => [b.textContent, b.dataset.a]),
      drips: document.querySelectorAll('#scr .drip').length };
  });
}

test('a unit in reach kills: "dying" for 1.95 s, then the death screen names it', async () => {
  for (const [w, night, d, name, why, tip] of KILLS) {
    // The player looks along -z at the unit; a watched doll still kills by touch.
    await scene({ night, units: [{ w, at: [cc(10), cc(10) - d] }], player: [cc(10), cc(10)], yaw: 0 });
    await H.step(pg, 1);
    assert.deepEqual(await evalIn(() => [state, dyingE === enemies[0]]), ['dying', true], w);
    // The sequence in 50 ms frames: 1.9 s, then 2.0 s.
    await H.step(pg, 38, 50);
    assert.equal(await evalIn(() => state), 'dying', `${w}: still dying before 1.95 s`);
    await H.step(pg, 2, 50);
    assert.equal(await evalIn(() => state), 'dead', `${w}: dead after 1.95 s`);
    const s = await deathText();
    assert.deepEqual([s.title, s.kill, s.name, s.why, s.tip], ['You died', 'Killed by', name, why, tip], w);
    assert.equal(s.drips, 16);
    assert.deepEqual(s.buttons, [['Try again', 'retry'], ['Select night', 'nights'], ['Main menu', 'menu']]);
    assert.equal(await evalIn(() => $('#flash').style.opacity), '0', 'the overlay is cleared');
  }
  assert.equal(await H.errors(pg), '');
});

test('kill distances are horizontal and by type', async () => {
  // [unit, just inside, just outside]
  const rows = [['stalker', 1.15, 1.3], ['colossus', 1.85, 2.0], ['mannequin', 0.95, 1.1]];
  for (const [w, inside, outside] of rows) {
    for (const [d, kills] of [[inside, true], [outside, false]]) {
      // Dark and still, behind the player: only the kill matters in this frame.
      await scene({ night: 4, units: [{ w, at: [cc(10), cc(10) + d] }], player: [cc(10), cc(10)], yaw: 0, light: false });
      await evalIn(() => { enemies[0].speed = 0; });
      await H.step(pg, 1);
      assert.equal(await evalIn(() => state), kills ? 'dying' : 'play', `${w} at ${d} m`);
    }
  }
});

test('two units in reach in one frame: the first in the roster is the killer', async () => {
  await scene({ night: 6, units: [{ w: 'archivist', at: [cc(10) + 0.9, cc(10)] }, { w: 'mobile', at: [cc(10), cc(10) - 0.5] }],
    player: [cc(10), cc(10)], yaw: 0 });
  await H.step(pg, 1);
  assert.equal(await evalIn(() => scareId(dyingE)), 'archivist');
  await H.step(pg, 40, 50);
  assert.equal((await deathText()).name, 'Unit 06 — The Archivist');
});

test('the lunge ends at the final distance at 0.22 s, and the camera turns the short way to the killer', async () => {
  // The Stalker stands 1.0 m off at a facing yaw of -3; the player looks along yaw 3.
  const yawTo = -3;
  const at = [cc(10) - Math.sin(yawTo) * 1.0, cc(10) - Math.cos(yawTo) * 1.0];
  await scene({ night: 1, units: [{ w: 'stalker', at }], player: [cc(10), cc(10)], yaw: 3, light: false });
  await evalIn(() => { enemies[0].speed = 0; });
  await H.step(pg, 1); // the kill
  await H.step(pg, 1); // the sequence's first frame
  const first = await evalIn(() => ({ yaw, d: Math.hypot(dyingE.g.position.x - cam.position.x, dyingE.g.position.z - cam.position.z) }));
  assert.ok(first.yaw > 3 && first.yaw < 3.1, `turned the short way: yaw ${first.yaw}`);
  assert.ok(first.d > 2.5, `pushed out before the lunge: ${first.d}`);
  await H.step(pg, 13); // t = 14 frames = 0.233 s
  const d = await evalIn(() => Math.hypot(dyingE.g.position.x - cam.position.x, dyingE.g.position.z - cam.position.z));
  assert.ok(Math.abs(d - 1.4) < 1e-6, `at the final distance: ${d}`);
});

test('statistics: night, difficulty, time survived and the objective count; the night watch has three', async () => {
  await scene({ night: 3, dif: 2, units: [{ w: 'colossus', at: [cc(10), cc(10) - 1] }], player: [cc(10), cc(10)] });
  await evalIn(() => { got = 2; elapsed = 75.9; });
  await H.step(pg, 40, 50);
  assert.deepEqual((await deathText()).stats, ['Night 3 · Flooded Basement', 'Hard', 'Survived 1:15', 'Valves 2/3']);

  await scene({ night: 6, units: [{ w: 'understudy', at: [cc(10), cc(10) - 0.5] }], player: [cc(10), cc(10)] });
  await H.step(pg, 40, 50);
  assert.deepEqual((await deathText()).stats.slice(3), ['Milas 0/1']);

  // The night watch kills through its own logic; the screen is the same.
  await evalIn(() => { level = 2; startNight(); state = 'play'; elapsed = 5; die(enemies[1]); });
  await H.step(pg, 40, 50);
  const s = await deathText();
  assert.deepEqual(s.stats, ['Night 2 · Nursery Wing — Night Watch', 'Normal', 'Survived 0:05']);
  assert.equal(s.name, 'Unit 01 — The Mobile');
});

test('a second kill during the sequence or on the death screen is ignored', async () => {
  await scene({ night: 1, units: [{ w: 'stalker', at: [cc(10), cc(10) - 1] }, { w: 'mobile', at: [cc(14), cc(10)] }], player: [cc(10), cc(10)] });
  await H.step(pg, 1);
  await evalIn(() => die(enemies[1]));
  await H.step(pg, 20, 50);
  assert.equal(await evalIn(() => scareId(dyingE)), 'stalker');
  await H.step(pg, 20, 50);
  await evalIn(() => die(enemies[1]));
  assert.deepEqual(await evalIn(() => [state, (document.querySelector('#scr .dname') || {}).textContent]), ['dead', 'Unit 03 — Stalker']);
});

test('Try again after a death and Restart Night from the pause menu build the same night afresh', async () => {
  const rows = [
    // [how the night ends or stops, the button the player clicks]
    ['killed by the Foreman', 'Try again'],
    ['paused with Escape', 'Restart Night'],
  ];
  for (const [how, label] of rows) {
    const killed = label === 'Try again';
    await scene({ night: 3, dif: 1, units: killed ? [{ w: 'colossus', at: [cc(10), cc(10) - 1] }] : [], player: [cc(10), cc(10)] });
    // What the night had come to: two valves turned, a weak battery, a minute gone.
    await evalIn(() => { got = 2; bat = 0.2; elapsed = 60; window.__old = world; });
    if (killed) {
      await H.step(pg, 41, 50);
      assert.equal(await evalIn(() => state), 'dead', how);
    } else {
      await pg.keyboard.press('Escape');
      assert.equal(await evalIn(() => state), 'pause', how);
    }
    await pg.locator('#scr button', { hasText: label }).click();
    await H.step(pg, 2);
    const s = await evalIn(() => {
      const types = {};
      for (const i of items) types[i.t] = (types[i.t] || 0) + 1;
      return { state, level, fresh: world !== window.__old, types, units: enemies.map((e) => [scareId(e), e.mode]),
        got, bat, elapsed, at: [cam.position.x, cam.position.z], walls: grid.flat().filter((v) => v === 1).length };
    });
    assert.deepEqual([s.state, s.level, s.fresh], ['play', 3, true], how);
    // Night 3 at Normal as built: three valves, two decoys, two batteries and the letter; the Foreman alone.
    assert.deepEqual(s.types, { f: 3, x: 2, b: 2, n: 1 }, how);
    assert.deepEqual(s.units, [['foreman', 'patrol']], how);
    assert.equal(s.got, 0, how);
    assert.ok(Math.abs(s.bat - 0.75) < 0.001 && s.elapsed < 0.1, `${how}: battery ${s.bat}, time ${s.elapsed}`);
    assert.deepEqual(s.at, [6, 6], `${how}: back at the start`);
    assert.ok(s.walls > 100, `${how}: a night-3 maze, not the test's hall (${s.walls} wall cells)`);
  }
  assert.equal(await H.errors(pg), '');
});
