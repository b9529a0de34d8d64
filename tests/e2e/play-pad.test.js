// The game with a pad alone, on the real page: a scripted pad behind navigator.getGamepads presses and lets go of
// its buttons frame by frame on the stepped clock. It dismisses the health warning, walks the focus through the
// menus and the settings, goes through the difficulty screen into a night, walks, runs and looks, pauses and resumes,
// plays the night watch, rumbles on the scares and the kill, and makes a choice in a finale.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const { timersOnStepClock } = require('./step-timers');

let L;
test.before(async () => { L = await H.launch(); });
test.after(async () => { if (L) await L.stop(); });

const CHEAP = JSON.stringify({ gfx: 1, shadow: 0, post: 0 });
const DT_MS = 50;
const B = { A: 0, B: 1, X: 2, Y: 3, LB: 4, RB: 5, LT: 6, START: 9, UP: 12, DOWN: 13, LEFT: 14, RIGHT: 15 };

// Runs in the page before its scripts: one standard pad, plugged in, every button up and the sticks at rest.
// __pad.set(button, value), __pad.axes([lx, ly, rx, ry]), __pad.plug(on); its rumbles are noted in __rumble.
function fixturePad() {
  const buttons = [];
  for (let i = 0; i < 17; i++) buttons.push({ pressed: false, touched: false, value: 0 });
  const pad = {
    id: 'Fixture pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard', timestamp: 0, buttons,
    axes: [0, 0, 0, 0],
    vibrationActuator: {
      type: 'dual-rumble',
      playEffect(type, p) {
        window.__rumble.push([type, p.strongMagnitude, p.weakMagnitude, p.duration]);
        return Promise.resolve('complete');
      },
    },
  };
  let on = true;
  window.__rumble = [];
  window.__pad = {
    set(b, v) { buttons[b].pressed = v > 0.5; buttons[b].value = v; },
    axes(a) { for (let i = 0; i < 4; i++) pad.axes[i] = a[i] || 0; },
    plug(v) { on = v; pad.connected = v; },
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => [on ? pad : null, null, null, null] });
}

const g = (page, fn, arg) => page.evaluate(fn, arg);

async function open(storage = {}, query = '') {
  const P = await H.openPage(L, {
    manualClock: true, init: [timersOnStepClock, fixturePad], query, storage: { kw_j6: '2', kw_set: CHEAP, ...storage },
  });
  await H.until(P.page, () => typeof state !== 'undefined' && state === 'menu');
  return P;
}

// One press: the button goes down for a frame and comes up on the next.
async function tap(page, b) {
  await g(page, (b) => __pad.set(b, 1), b);
  await H.step(page, 1);
  await g(page, (b) => __pad.set(b, 0), b);
  await H.step(page, 1);
}

const sticks = (page, a) => g(page, (a) => __pad.axes(a), a);

// The focused control: its text (a slider's setting, a choice's title) and whether the focus shows.
const focused = (page) => g(page, () => {
  const e = document.activeElement;
  if (!e || e === document.body) return null;
  return [e.dataset.s || e.dataset.t || e.textContent, e.matches(':focus-visible')];
});

const title = (page) => g(page, () => ($('#scr h1, #scr h2') || {}).textContent);

// Pushes the focus down until it stands on the control `want` names (a setting, or a button's action), as a
// player looks for it; fails when it never comes.
async function downTo(page, want) {
  for (let i = 0; i < 30; i++) {
    if (await g(page, (w) => { const d = document.activeElement.dataset; return d.s === w || d.a === w; }, want)) return;
    await tap(page, B.DOWN);
  }
  assert.fail(`the focus never reached ${want}`);
}

const pos = (page) => g(page, () => [cam.position.x, cam.position.z]);
const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);

// Back to the middle of night 1's first cell, facing +x: a quarter second of running stays inside the cell.
async function measureWalk(page, axes, held = []) {
  await g(page, () => { cam.position.x = 6; cam.position.z = 6; yaw = -Math.PI / 2; sta = 1; });
  const a = await pos(page);
  for (const b of held) await g(page, (b) => __pad.set(b, 1), b);
  await sticks(page, axes);
  await H.step(page, 5, DT_MS);
  const d = dist(a, await pos(page));
  await sticks(page, []);
  for (const b of held) await g(page, (b) => __pad.set(b, 0), b);
  await H.step(page, 1, DT_MS);
  return d;
}

// How far the view turns in a quarter second with the right stick at (x, y): [yaw, pitch].
async function measureLook(page, x, y) {
  await g(page, () => { yaw = 0; pitch = 0; });
  await sticks(page, [0, 0, x, y]);
  await H.step(page, 5, DT_MS);
  await sticks(page, []);
  const v = await g(page, () => [yaw, pitch]);
  await H.step(page, 1, DT_MS);
  return v;
}

test('a pad alone: through the difficulty screen into night 1, walking, running, looking, pausing and resuming', async () => {
  const { page, close } = await open();
  try {
    await H.step(page, 2);
    assert.equal(await focused(page), null, 'no focus shows before the pad is used');
    // The first press shows the focus where it starts; the next ones move it.
    await tap(page, B.DOWN);
    assert.deepEqual(await focused(page), ['New Game', true]);
    await tap(page, B.DOWN);
    await tap(page, B.UP);
    assert.deepEqual(await focused(page), ['New Game', true]);
    await tap(page, B.A);
    assert.equal(await title(page), 'Choose difficulty');
    await H.step(page, 1);
    assert.match((await focused(page))[0], /^Normal ✓/, 'the focus starts on the difficulty in force');
    await tap(page, B.UP);
    assert.match((await focused(page))[0], /^Easy/);
    await tap(page, B.A);
    assert.equal(await g(page, () => state), 'cine');
    assert.equal(await g(page, () => $('#cine .skip').textContent), 'Press A to skip');
    await H.step(page, 30);
    await tap(page, B.A);
    assert.deepEqual(await g(page, () => [state, level, dif]), ['play', 1, 0]);
    await g(page, () => {
      window.__unit = enemies[0];
      for (const e of enemies) if (e.g && e.g.parent) e.g.parent.remove(e.g);
      enemies.length = 0;
    });

    // Walking: the push of the left stick sets the speed, up to 3 m a second in any direction; LT runs at 5.4.
    const half = 0.59; // past the dead zone, half the stick's travel
    for (const [axes, held, want] of [[[0, -1], [], 3], [[0, -half], [], 1.5], [[half, 0], [], 1.5], [[-0.8, 0.6], [], 3],
      [[0.1, -0.1], [], 0], [[0, -1], [B.LT], 5.4]]) {
      const d = await measureWalk(page, axes, held);
      assert.ok(Math.abs(d - want / 4) < 1e-6, `stick ${axes} ${held} for 0.25 s: ${d} m`);
    }

    // Looking: right turns right and down looks down; twice the sensitivity turns twice as far, invert flips the
    // pitch, half a push turns a quarter as fast, and a stick inside the dead zone turns nothing.
    const [y1] = await measureLook(page, 1, 0);
    assert.ok(y1 < -0.3, `a quarter second of full right stick turns right: ${y1}`);
    const [, p1] = await measureLook(page, 0, 1);
    assert.ok(Math.abs(p1 - y1) < 1e-9, `and as far down: ${p1}`);
    assert.ok(Math.abs((await measureLook(page, half, 0))[0] - y1 / 4) < 1e-9);
    const [, pHalf] = await measureLook(page, 0, half);
    assert.deepEqual(await measureLook(page, 0.12, -0.1), [0, 0]);
    await g(page, () => { SET.sens = 2; SET.inv = 1; });
    const [y2] = await measureLook(page, 1, 0);
    const [, p2] = await measureLook(page, 0, half);
    assert.ok(Math.abs(y2 - 2 * y1) < 1e-9 && Math.abs(p2 + 2 * pHalf) < 1e-9, `sensitivity 2, inverted: ${y2}, ${p2}`);
    await g(page, () => { SET.sens = 1; SET.inv = 0; });

    // Y switches the flashlight.
    await tap(page, B.Y);
    assert.equal(await g(page, () => light), false);
    await tap(page, B.Y);
    assert.equal(await g(page, () => light), true);

    // Start pauses with the focus on Resume; Start or B resumes.
    await tap(page, B.START);
    assert.equal(await g(page, () => state), 'pause');
    await H.step(page, 1);
    assert.deepEqual(await focused(page), ['Resume', true]);
    await tap(page, B.START);
    assert.deepEqual(await g(page, () => [state, $('#scr').className]), ['play', '']);
    await tap(page, B.START);
    await tap(page, B.B);
    assert.equal(await g(page, () => state), 'play');
    // Settings from the pause menu, and B back to it.
    await tap(page, B.START);
    await H.step(page, 1);
    await downTo(page, 'set');
    await tap(page, B.A);
    assert.equal(await title(page), 'Settings');
    await tap(page, B.B);
    assert.equal(await title(page), 'Paused');
    await tap(page, B.START);
    assert.equal(await g(page, () => state), 'play');

    // A pad pulled out in play pauses; plugged in again, Start goes on.
    await g(page, () => __pad.plug(false));
    await H.step(page, 1);
    assert.equal(await g(page, () => state), 'pause');
    await g(page, () => __pad.plug(true));
    await H.step(page, 1);
    await tap(page, B.START);
    assert.equal(await g(page, () => state), 'play');

    // The hints name the pad's buttons while it was used last, and the keys again after a key.
    await g(page, () => openLetter(0)); // what picking up night 1's letter does
    assert.equal(await g(page, () => $('.lclose').textContent), 'Put it away (A)');
    await H.step(page, 1);
    await tap(page, B.A);
    assert.equal(await g(page, () => state), 'play');
    await page.keyboard.press('KeyX');
    await g(page, () => openLetter(1));
    assert.equal(await g(page, () => $('.lclose').textContent), 'Put it away (E)');
    await page.keyboard.press('Escape');
    assert.equal(await g(page, () => state), 'play');
    assert.equal(await H.errors(page), '');
  } finally { await close(); }
});

test('from the health warning to the settings and the bestiary with a pad: sliders, choices, check boxes, B back', async () => {
  const { page, close } = await open({}, '?warn');
  try {
    const warnUp = () => g(page, () => !!$('#warn_scr') && $('#warn_scr').style.opacity !== '0');
    assert.equal(await warnUp(), true);
    // A before the warning is ready is taken and does nothing, as a key is; once ready, A dismisses it and reaches
    // nothing behind it.
    await tap(page, B.A);
    assert.equal(await warnUp(), true);
    await H.step(page, 80);
    await tap(page, B.A);
    assert.equal(await warnUp(), false);
    assert.deepEqual([await g(page, () => state), await title(page)], ['menu', 'Karrowen']);
    assert.deepEqual(await focused(page), ['New Game', true]);

    await downTo(page, 'set');
    await tap(page, B.A);
    assert.equal(await title(page), 'Settings');
    const stored = () => g(page, () => JSON.parse(localStorage.kw_set));

    // A slider moves by its step with left and right, through the same path as the mouse: applied and stored.
    await downTo(page, 'sens');
    await tap(page, B.RIGHT);
    assert.deepEqual([await g(page, () => [SET.sens, document.activeElement.value]), (await stored()).sens], [[1.05, '1.05'], 1.05]);
    await tap(page, B.LEFT);
    await tap(page, B.LEFT);
    assert.deepEqual([(await stored()).sens, await g(page, () => $('#scr output[data-v="sens"]').textContent)], [0.95, '0.95×']);
    await H.shot(page, 'docs/screens-pad-settings.png');

    // A choice steps forward with right and back with left, the focus staying on it.
    await downTo(page, 'setc');
    assert.match((await focused(page))[0], /^Camera motion: Full$/);
    await tap(page, B.LEFT);
    assert.deepEqual([await g(page, () => SET.motion), (await focused(page))[0]], [1, 'Camera motion: Reduced']);
    await tap(page, B.RIGHT);
    assert.deepEqual([await g(page, () => SET.motion), (await stored()).motion], [2, 2]);

    // A check box toggles with A.
    await downTo(page, 'rumble');
    await tap(page, B.A);
    assert.equal((await stored()).rumble, 0);
    await tap(page, B.A);
    assert.equal((await stored()).rumble, 1);

    await tap(page, B.B);
    assert.equal(await title(page), 'Karrowen');

    // The bestiary: the D-pad shows one unit after another, B goes back.
    await downTo(page, 'best');
    await tap(page, B.A);
    assert.equal(await g(page, () => [state, BS.sel].join()), 'best,0');
    await H.step(page, 1);
    await tap(page, B.DOWN);
    await tap(page, B.DOWN);
    assert.deepEqual([await g(page, () => BS.sel), (await focused(page))[0]], [2, 'Unit 00 — The Mannequin']);
    await tap(page, B.B);
    assert.deepEqual([await g(page, () => state), await title(page)], ['menu', 'Karrowen']);
    // the main menu has no way back: B there opens nothing (its Select Night is not one)
    await tap(page, B.B);
    assert.deepEqual([await g(page, () => $('#scr').className), await title(page)], ['on main', 'Karrowen']);
    assert.equal(await H.errors(page), '');
  } finally { await close(); }
});

test('the night watch with a pad: doors on the bumpers, the monitor on Y, cameras on the D-pad, the light on X', async () => {
  const { page, close } = await open({ kw: '2', kw_max: '2' });
  try {
    await tap(page, B.DOWN);
    assert.match((await focused(page))[0], /^Continue — Night 2/);
    await tap(page, B.A);
    await g(page, () => {
      nightT.forEach(clearTimeout);
      for (const e of enemies) if (e.g && e.g.parent) e.g.parent.remove(e.g);
      enemies.length = 0;
    });
    assert.deepEqual(await g(page, () => [state, camNight]), ['play', true]);
    const hud = () => g(page, () => [...$('#nhud').children].slice(1).map((s) => s.textContent));
    const doors = () => g(page, () => DOORS.map((d) => d.closed));

    await tap(page, B.LB);
    assert.deepEqual(await doors(), [true, false]);
    await tap(page, B.RB);
    assert.deepEqual(await doors(), [true, true]);
    assert.deepEqual(await hud(), ['[LB] EAST DOOR CLOSED', '[RB] SOUTH DOOR CLOSED', '[Y] MONITOR']);
    await tap(page, B.Y);
    const cam0 = await g(page, () => camIdx);
    await tap(page, B.RIGHT);
    await tap(page, B.RIGHT);
    await tap(page, B.LEFT);
    await tap(page, B.X);
    assert.deepEqual(await g(page, () => [camOn, camIdx, camLt]), [true, (cam0 + 1) % 6, true]);
    assert.equal((await hud())[2], '[Y] MONITOR · [D-pad left/D-pad right] CAMERA · [X] CAM LIGHT on');

    // A key puts the keys back in the help.
    await page.keyboard.press('Space');
    await H.step(page, 1);
    assert.deepEqual(await hud(), ['[Q] EAST DOOR CLOSED', '[E] SOUTH DOOR CLOSED', '[SPACE] MONITOR']);
    assert.equal(await g(page, () => camOn), false);
    assert.equal(await H.errors(page), '');
  } finally { await close(); }
});

test('a pad rumbles on the scares and the kill unless the setting is off; B leaves the death screen', async () => {
  const { page, close } = await open({ kw: '3', kw_max: '3' });
  try {
    await tap(page, B.DOWN);
    await tap(page, B.A);
    assert.equal(await g(page, () => state), 'play');
    const rumbles = () => g(page, () => window.__rumble.splice(0));
    await g(page, () => { SET.rumble = 0; startChase(enemies[0], 0.02); });
    assert.deepEqual(await rumbles(), [], 'the setting is off');
    await g(page, () => { SET.rumble = 1; startChase(enemies[0], 0.02); });
    const chase = await rumbles();
    assert.equal(chase.length, 1);
    assert.equal(chase[0][0], 'dual-rumble');
    await g(page, () => die(enemies[0])); // what a unit's catch does
    const kill = await rumbles();
    assert.equal(kill.length, 1);
    assert.ok(kill[0][1] > chase[0][1], 'the kill rumbles harder than a scare');
    await H.step(page, 50, DT_MS);
    assert.equal(await g(page, () => state), 'dead');
    await tap(page, B.B);
    assert.deepEqual([await g(page, () => state), await title(page)], ['menu', 'Karrowen']);
    // the main menu has no way back: B there opens nothing (its Select Night is not one)
    await tap(page, B.B);
    assert.deepEqual([await g(page, () => $('#scr').className), await title(page)], ['on main', 'Karrowen']);
    assert.equal(await H.errors(page), '');
  } finally { await close(); }
});

test('a finale with a pad: A skips the scenes, the D-pad walks the choices, A makes one, and the end card', async () => {
  const { page, close } = await open({ kw: '5', kw_max: '5', kw_nc: '4', kw_end: '0' });
  try {
    await tap(page, B.DOWN);
    await tap(page, B.A);
    assert.equal(await g(page, () => state), 'play');
    await g(page, () => advance()); // what reaching the open exit does
    const fin = () => g(page, () => (FIN ? [FIN.phase, FIN.idx] : null));
    assert.deepEqual(await fin(), ['scenes', 0]);
    assert.equal(await g(page, () => $('#fin .fhint').textContent), 'press A to skip');
    await H.step(page, 60);
    await tap(page, B.A);
    assert.deepEqual(await fin(), ['scenes', 1]);
    await H.step(page, 60);
    await tap(page, B.A);
    assert.equal((await fin())[0], 'choice');
    // The choices come in one after another; the pad picks among them once all are there.
    await H.step(page, 20, 250);
    assert.deepEqual(await focused(page), ['Let the switch go', true]);
    await tap(page, B.DOWN);
    await tap(page, B.DOWN);
    await tap(page, B.UP);
    assert.deepEqual(await focused(page), ['Sacrifice yourself', true]);
    await H.shot(page, '/tmp/pad-fin-choice.png');
    await tap(page, B.A);
    assert.deepEqual(await g(page, () => [FIN && FIN.sc === END_E, localStorage.kw_end]), [true, '16']);

    // Ending E: its scenes skipped, the credits cut short by A, then the end card's Main menu.
    for (let i = 0; i < 3; i++) {
      await H.step(page, 30);
      await tap(page, B.A);
    }
    assert.equal((await fin())[0], 'credits');
    await H.step(page, 30);
    await tap(page, B.A);
    assert.equal((await fin())[0], 'end');
    await H.step(page, 1);
    assert.deepEqual(await focused(page), ['Main menu', true]);
    await tap(page, B.A);
    assert.deepEqual([await g(page, () => state), await title(page)], ['menu', 'Karrowen']);
    assert.equal(await H.errors(page), '');
  } finally { await close(); }
});
