// The screen walker: a player who presses whatever is on screen. Every step it clicks a visible button, presses or
// holds a key, moves or drags the mouse, or lets the clock run, on whichever screen the game shows, and after every
// step it looks for an error. Every so often it walks home to the main menu through the screens alone, which must
// always be possible. Its choices come from its own seed, and so does the page's Math.random, so a walk repeats.
//
//   const { walk } = require('./walker');
//   const r = await walk(L, { seed: 3, steps: 3000, log: console.log });   // L from H.launch()
//        r.steps, r.errors [{ step, screen, error, trail }], r.unreachable [{ step, screen, trail }], r.screens
//
//   node tests/play/walker.js --seeds 1,2,3 --steps 3000      (exits non-zero on any error or unreachable menu)
'use strict';
const { performance } = require('node:perf_hooks');
const H = require('../e2e/harness');
const { timersOnStepClock, intervalsOnStepClock } = require('../e2e/step-timers');
const { CHEAP, DT_MS, SMALL, USUAL } = require('../e2e/play-drive');

const HOME_EVERY = 150;    // steps between walks home
const HOME_STEPS = 80;     // the longest walk home allowed
const TRAIL = 14;          // actions kept for an error's report
const MENU_MS = 250;       // a stepped frame away from the 3D view: timers and cinematic scenes run on it
const BOOT_MS = 240000;    // the first boot of a night on a busy machine

// What a player may have saved before the walk: each start is progress that play can earn. A walk begins with one
// and, after every closed game, may come back as another player on another computer.
const STARTS = [
  { name: 'first start', store: {} },
  { name: 'night 2', store: { kw_j6: '2', kw: '2', kw_max: '2', kw_nc: '1' } },
  { name: 'night 4, letters read', store: { kw_j6: '2', kw: '4', kw_max: '4', kw_nc: '3', kw_rd: '7', kw_dif: '2' } },
  { name: 'finale waiting', store: { kw_j6: '2', kw: '1', kw_max: '6', kw_nc: '5', kw_rd: '31', kw_fin: '1', kw_nm: '1' } },
  { name: 'last finale waiting', store: { kw_j6: '2', kw: '6', kw_max: '6', kw_nc: '6', kw_rd: '31', kw_fin: '2',
    kw_ext: '1', kw_jx: '1', kw_nm: '1', kw_end: '1' } },
  { name: 'second loop', store: { kw_j6: '2', kw: '3', kw_c: '2', kw_max: '6', kw_nc: '7', kw_end: '31', kw_ext: '1',
    kw_nm: '1', kw_dif: '4' } },
];

// Keys a player may hit on any screen, besides the bound ones the page reports.
const KEYS = ['Escape', 'Enter', 'Space', 'Tab', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
  'KeyM', 'KeyP', 'KeyE', 'KeyQ', 'KeyZ', 'KeyX', 'KeyR', 'KeyJ', 'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5',
  'Digit6', 'Digit7', 'Digit0', 'ShiftLeft', 'ControlLeft', 'AltLeft', 'CapsLock', 'Numpad5'];

// ---- choices from the seed

function rng(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  const pick = (list) => list[int(list.length)];
  // One of list, each as likely as its weight.
  const weighted = (list, w) => {
    const ws = list.map(w);
    let r = next() * ws.reduce((s, v) => s + v, 0);
    for (let i = 0; i < list.length; i++) if ((r -= ws[i]) < 0) return list[i];
    return list[list.length - 1];
  };
  return { next, int, pick, weighted };
}

// ---- what is on screen (runs in the page)

// The screen's name, the elements that take a click where a player would click them, and the keys bound to actions.
async function probe() {
  // A new picture (the bestiary's portraits, data URLs decoded off the main thread) or a font takes its size a moment
  // after it is placed, on the wall clock, and moves what stands below it or changes how far a panel scrolls: the
  // walker looks once both have their size, so that the same seed finds the same buttons in the same places.
  void document.body.offsetHeight;
  await Promise.all([document.fonts.ready, ...[...document.images].map((i) => i.decode().catch(() => {}))]);
  // Entrances and fades run on the wall clock too: the walker looks once they have ended.
  for (const a of document.getAnimations()) if (Number.isFinite(a.effect.getComputedTiming().endTime)) a.finish();
  const q = (s) => document.querySelector(s);
  const hitAt = (el) => {
    const r = el.getBoundingClientRect();
    if (r.width < 2 || r.height < 2) return null;
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return null;
    const hit = document.elementFromPoint(x, y);
    if (!hit || (hit !== el && !el.contains(hit))) return null;
    return { x: Math.round(x), y: Math.round(y), w: Math.round(r.width), h: Math.round(r.height) };
  };
  const label = (el) => {
    if (el.id) return '#' + el.id;
    if (el.dataset.s) return 'set:' + el.dataset.s;
    if (el.dataset.a) return el.dataset.a + (el.dataset.n ? '#' + el.dataset.n : '');
    return (el.className || el.tagName).toString().split(' ')[0];
  };
  const warn = q('#warn_scr');
  const warned = warn && warn.style.pointerEvents !== 'none';
  const sel = warned ? ['#warn_scr'] : ['#scr [data-a]', '#scr input', '#fin [data-a]', '#fin .xok', '#mmb', '#cine.on'];
  if (!warned && typeof FIN !== 'undefined' && FIN) sel.push('#fin');
  if (!warned && typeof state !== 'undefined' && state === 'play') sel.push('canvas#gl');
  if (!warned && typeof state !== 'undefined' && state === 'best') sel.push('canvas#gl');
  const targets = [];
  for (const el of document.querySelectorAll(sel.join(','))) {
    if (el.disabled) continue;
    const at = hitAt(el);
    if (at) targets.push({ ...at, label: label(el), range: el.type === 'range' });
  }
  const live = !warned && typeof state !== 'undefined' && ['play', 'dying', 'fin', 'cine'].includes(state);
  const f = document.activeElement;
  const focus = f && f !== document.body && f.closest('#scr, #fin') ? label(f) : '';
  const booted = typeof BIND !== 'undefined';
  const bound = (list) => (booted ? list.map((a) => BIND[a]) : []);
  return { screen: screenName(warned), live, targets, focus, keys: booted ? Object.values(BIND) : [],
    walk: bound(['fwd', 'back', 'left', 'right']), look: bound(['run', 'lookL', 'lookR', 'lookU', 'lookD', 'use']),
    pause: bound(['pause'])[0] };

  function screenName(w) {
    if (w) return 'warning';
    if (typeof state === 'undefined') return 'boot';
    if (state === 'exited') return 'closed';
    if (state === 'fin') return finName();
    if (state === 'play') return camNight ? (camOn ? 'monitor' : 'watch') : 'play';
    const named = { cine: 'trailer', read: 'letter', dying: 'dying', dead: 'death', best: 'bestiary', card: 'night won',
      boot: 'boot' };
    if (named[state]) return named[state];
    return panelName();
  }
  function panelName() {
    const s = q('#scr');
    if (s.classList.contains('main')) return 'main menu';
    if (s.classList.contains('nsel')) return 'select night';
    if (s.classList.contains('chap')) return 'night log';
    if (s.classList.contains('pause')) return 'pause';
    const h = q('#scr h2');
    const t = h ? h.textContent : '';
    if (t === 'Controls') return INP.binding ? 'controls binding' : 'controls';
    if (t === 'Settings') return state === 'pause' ? 'settings in pause' : 'settings';
    if (t === 'Choose difficulty') return 'difficulty';
    if (t.startsWith('Could not load')) return 'load failed';
    return 'panel ' + (t || s.className || 'empty');
  }
  function finName() {
    const films = { FIN1: 'finale', FIN2: 'last finale', PROLOGUE6: 'night-6 prologue', END_A: 'ending A',
      END_B: 'ending B', END_C: 'ending C', END_D: 'ending D', END_E: 'ending E' };
    const film = Object.keys(films).find((k) => (0, eval)(k) === FIN.sc);
    if (FIN.phase === 'scenes') return films[film] || 'cinematic';
    return { choice: 'final choice', credits: 'credits', end: 'end card' }[FIN.phase] || 'cinematic ' + FIN.phase;
  }
}

// ---- the player's moves

// The screens that draw the night every frame: a small window and frames of the game's own step.
const PLAYING = new Set(['play', 'watch', 'monitor', 'dying']);

function frameMs(screen) {
  return PLAYING.has(screen) ? DT_MS : MENU_MS;
}

// A key a player might press here: in play mostly the bound ones, and seldom the pause, so that a night is played
// long enough to bring its letters and its units.
function someKey(R, snap) {
  if (PLAYING.has(snap.screen) && R.next() < 0.85) return R.pick(snap.keys.filter((k) => k !== snap.pause));
  return R.pick(KEYS.concat(snap.keys));
}

// Buttons a player seldom presses: closing the game (each return boots the page again) and starting over.
const RARE = { exit: 0.15, new: 0.3 };

// Buttons seldom tried on this screen are tried first: a walk reaches every screen instead of circling the menu.
function clickMove(R, snap, tried) {
  const w = (o) => (RARE[o.label] || 1) / (1 + (tried.get(snap.screen + '|' + o.label) || 0)) ** 2;
  const t = R.weighted(snap.targets, w);
  // a slider is clicked anywhere along it, which sets its value there
  const x = t.range ? t.x - t.w / 2 + 2 + R.next() * (t.w - 4) : t.x + (R.next() - 0.5) * Math.min(t.w - 2, 20);
  return { kind: 'click', label: t.label, x: Math.round(x), y: t.y };
}

// A walk of the night: movement and look keys held together for a while.
function holdMove(R, snap) {
  const want = [R.pick(snap.walk)];
  if (R.next() < 0.5) want.push(R.pick(snap.look));
  return { kind: 'hold', keys: [...new Set(want)], frames: 2 + R.int(9) };
}

// The wheel scrolls a panel taller than the window.
function wheel(x, y, dy) {
  return { kind: 'wheel', x, y, dy };
}

function mouseMove(R, vp) {
  return { kind: R.next() < 0.5 ? 'drag' : 'mouse', x: R.int(vp.width), y: R.int(vp.height), from: [R.int(vp.width), R.int(vp.height)] };
}

// What a player does next on this screen, weighted by where they are.
function nextMove(R, snap, tried, vp) {
  // the closed game comes back with a refresh, or as another player with another save
  if (snap.screen === 'closed' && R.next() < 0.3) return { kind: R.next() < 0.5 ? 'reload' : 'restart' };
  const play = PLAYING.has(snap.screen);
  const w = {
    click: snap.targets.length ? (play ? 0.4 : 6) : 0,
    key: play ? 2.5 : 2,
    hold: play ? 5 : 0.4,
    mouse: play ? 1.2 : 0.6,
    wheel: play ? 0.1 : 0.4,
    wait: play ? 2.5 : 1,
  };
  const kind = R.weighted(Object.keys(w), (k) => w[k]);
  if (kind === 'click') return clickMove(R, snap, tried);
  if (kind === 'key') return { kind: 'key', key: someKey(R, snap) };
  if (kind === 'hold') return play ? holdMove(R, snap) : { kind: 'hold', keys: [someKey(R, snap)], frames: 1 + R.int(6) };
  if (kind === 'mouse') return mouseMove(R, vp);
  if (kind === 'wheel') return wheel(R.int(vp.width), R.int(vp.height), (R.next() < 0.6 ? 1 : -1) * (60 + R.int(400)));
  return { kind: 'wait', frames: play ? 3 + R.int(13) : 1 + R.int(6) };
}

function moveText(m) {
  if (m.kind === 'click') return 'click ' + m.label + ' at ' + m.x + ',' + m.y;
  if (m.kind === 'key') return 'press ' + m.key;
  if (m.kind === 'hold') return 'hold ' + m.keys.join('+') + ' for ' + m.frames + ' frames';
  if (m.kind === 'wait') return 'wait ' + m.frames + ' frames';
  if (m.kind === 'wheel') return 'wheel ' + m.dy + ' at ' + m.x + ',' + m.y;
  if (m.kind === 'reload') return 'reload the page';
  if (m.kind === 'restart') return 'open the game with another save';
  return m.kind + ' to ' + m.x + ',' + m.y;
}

// ---- one walk

const booted = (page) => page.waitForFunction(() => typeof state !== 'undefined' && state !== 'boot', null,
  { polling: 100, timeout: BOOT_MS });

// Runs in the page: the browser refuses the pointer lock, as it may. A lock is granted and lost on the wall clock,
// and a lost lock pauses the night, so with it the same seed would not walk the same way twice. The walker looks
// around by dragging, which the game takes as well.
function noPointerLock() {
  Element.prototype.requestPointerLock = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
}

// Runs in the page: sound stays suspended, as a browser may keep it until it is allowed to play. The sound clock
// runs on the wall clock, and the menu music draws its notes from Math.random only while it is audible, so a
// running clock would make the nights after it differ from walk to walk.
function stillAudio() {
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(o) {
      super(o);
      this.suspend().catch(() => {});
    }

    resume() { return Promise.resolve(); }
  };
}

// The page on the stepped clock, its timers and repeating timers too, with the health warning shown; the window fits the screen.
async function openWalk(L, seed, start, cost) {
  const P = await H.openPage(L, {
    manualClock: true, init: [timersOnStepClock, intervalsOnStepClock, noPointerLock, stillAudio], query: '?warn', seed, viewport: USUAL,
    storage: { kw_set: CHEAP, ...start.store },
  });
  const W = { P, page: P.page, vp: USUAL, console: [], cost };
  W.page.on('console', (m) => { if (m.type() === 'error') W.console.push(m.text()); });
  return W;
}

async function fitWindow(W, screen) {
  const vp = PLAYING.has(screen) ? SMALL : USUAL;
  if (vp === W.vp) return;
  W.vp = vp;
  await W.page.setViewportSize(vp);
}

// Frames and wall time (this process's monotonic clock) spent per screen, for the summary: the stepped frames are
// most of a walk's time.
async function stepFrames(W, frames, screen) {
  if (frames <= 0) return;
  const t0 = performance.now();
  await H.step(W.page, frames, frameMs(screen));
  const c = W.cost[screen] || (W.cost[screen] = { frames: 0, ms: 0 });
  c.frames += frames;
  c.ms += performance.now() - t0;
}

// A press or a click changes a panel at once; the night and the cinematics answer it on their next frame. Frames are
// most of a walk's time, so elsewhere they run only when the walk waits.
async function settle(W, snap) {
  if (snap.live) await stepFrames(W, 1, snap.screen);
}

// The wheel scrolls smoothly, on the wall clock: the walk looks again once every panel has come to rest.
async function scrolled(page) {
  const at = () => page.evaluate(() => [...document.querySelectorAll('#scr, #scr *')].map((e) => e.scrollTop).join());
  let last = await at();
  for (let i = 0, still = 0; i < 40 && still < 3; i++) {
    await new Promise((r) => setTimeout(r, 50));
    const now = await at();
    still = now === last ? still + 1 : 0;
    last = now;
  }
}

async function doMove(W, m, snap) {
  const screen = snap.screen;
  const page = W.page;
  if (m.kind === 'click') {
    await page.mouse.click(m.x, m.y);
    await settle(W, snap);
  } else if (m.kind === 'key') {
    await page.keyboard.press(m.key);
    await settle(W, snap);
  } else if (m.kind === 'hold') {
    for (const k of m.keys) await page.keyboard.down(k);
    await stepFrames(W, m.frames, screen);
    for (const k of m.keys) await page.keyboard.up(k);
  } else if (m.kind === 'mouse' || m.kind === 'drag') {
    await page.mouse.move(m.from[0], m.from[1]);
    if (m.kind === 'drag') await page.mouse.down();
    await page.mouse.move(m.x, m.y, { steps: m.kind === 'drag' ? 2 : 1 });
    if (m.kind === 'drag') await page.mouse.up();
    await settle(W, snap);
  } else if (m.kind === 'wheel') {
    await page.mouse.move(m.x, m.y);
    await page.mouse.wheel(0, m.dy);
    await scrolled(page);
    await settle(W, snap);
  } else if (m.kind === 'reload') {
    await page.reload({ waitUntil: 'load', timeout: BOOT_MS });
    await booted(page);
  } else {
    await stepFrames(W, m.frames, screen);
  }
}

// Anything the player would see, or the page would report, as an error.
async function errorsOf(W) {
  const shown = await H.errors(W.page);
  return [shown, ...W.console].filter(Boolean).join('\n');
}

async function look(W) {
  const snap = await W.page.evaluate(probe);
  await fitWindow(W, snap.screen);
  return snap;
}

// ---- the walk home

// The way a player leaves each screen for the main menu. Returns a move, or null when waiting is the way.
const HOME = {
  'warning': () => ({ kind: 'hold', keys: ['Enter'], frames: 2 }),  // it takes keys once it has been read
  'closed': () => ({ kind: 'reload' }),
  'boot': () => null,
  'trailer': () => ({ kind: 'key', key: 'Space' }),
  'play': () => ({ kind: 'key', key: 'Escape' }),
  'watch': () => ({ kind: 'key', key: 'Escape' }),
  'monitor': () => ({ kind: 'key', key: 'Escape' }),
  'letter': () => ({ kind: 'key', key: 'Escape' }),
  'dying': () => null,
  'bestiary': () => ({ kind: 'key', key: 'Escape' }),
  'controls binding': () => ({ kind: 'key', key: 'Escape' }),
};

// Buttons that lead toward the menu, best first.
const HOMEWARD = ['menu', 'back', 'bsback', 'nights', 'resume', 'dif#1', 'xok', 'closeLetter', '#fin'];

function homeMove(snap, R) {
  const f = HOME[snap.screen];
  if (f) return f(snap);
  for (const l of HOMEWARD) {
    if (l === '#fin' && snap.screen === 'final choice') continue; // a click beside a decision leads nowhere
    const t = snap.targets.find((o) => o.label === l);
    if (t) return { kind: 'click', label: t.label, x: t.x, y: t.y };
  }
  // a final choice waits for its entrance; then any choice leads on to an ending and its end card
  const choice = snap.screen === 'final choice' && snap.targets.filter((o) => o.label !== '#fin');
  if (choice && choice.length && R.next() < 0.3) {
    const t = R.pick(choice);
    return { kind: 'click', label: t.label, x: t.x, y: t.y };
  }
  // a panel taller than the window has its way out below: the arrow keys walk the focus there, Enter takes it
  if (HOMEWARD.includes(snap.focus)) return { kind: 'key', key: 'Enter' };
  if (snap.focus.startsWith('set:')) return { kind: 'key', key: 'Tab' };  // a slider keeps the arrows to itself
  if (snap.targets.length && snap.screen !== 'final choice') return { kind: 'key', key: 'ArrowUp' };
  return null;
}

// From wherever the walk stands, the main menu through the screens alone; false when it was not reached.
async function goHome(W, R, trail) {
  for (let i = 0; i < HOME_STEPS; i++) {
    const snap = await look(W);
    if (snap.screen === 'main menu') return true;
    const m = homeMove(snap, R) || { kind: 'wait', frames: PLAYING.has(snap.screen) ? 10 : 4 };
    note(trail, snap.screen, m);
    await doMove(W, m, snap);
    const err = await errorsOf(W);
    if (err) throw Object.assign(new Error(err), { walkerScreen: snap.screen });
  }
  return false;
}

function note(trail, screen, m) {
  trail.push('[' + screen + '] ' + moveText(m));
  if (trail.length > TRAIL) trail.shift();
}

// ---- the walk

// A player sits down at the game with one of the saves, on a page seeded from the walk's seed.
async function sitDown(run) {
  const start = STARTS[run.R.int(STARTS.length)];
  if (run.W) await run.W.P.close();
  run.W = null;
  run.out.starts.push(start.name);
  run.log(`seed ${run.seed}: starts as "${start.name}"`);
  run.W = await openWalk(run.L, (run.seed * 7919 + run.out.starts.length) >>> 0, start, run.out.cost);
  await booted(run.W.page);
}

// One step: a move on the screen shown, then a look for errors. False when the walk must stop.
async function stepOnce(run) {
  const { R, out } = run;
  const snap = await look(run.W);
  if (!run.seen.has(snap.screen)) {
    run.seen.add(snap.screen);
    run.log(`seed ${run.seed} step ${out.steps}: ${snap.screen}`);
  }
  const m = restless(run, snap) || nextMove(R, snap, run.tried, run.W.vp);
  const key = snap.screen + '|' + m.label;
  if (m.kind === 'click') run.tried.set(key, (run.tried.get(key) || 0) + 1);
  note(run.trail, snap.screen, m);
  if (m.kind === 'restart') await sitDown(run);
  else await doMove(run.W, m, snap);
  out.steps++;
  const err = await errorsOf(run.W);
  if (err) return fail(run, out.errors, snap.screen, err);
  if (out.steps % HOME_EVERY === 0 || out.steps === run.steps) {
    if (!(await goHome(run.W, R, run.trail))) return fail(run, out.unreachable, (await look(run.W)).screen, 'no way back to the main menu');
  }
  return true;
}

// The more steps a screen has had, the likelier the walk takes its way out: a panel of twenty buttons would otherwise
// hold it for hundreds of steps while other screens wait. A night is played longer before it is left.
function restless(run, snap) {
  if (snap.screen === 'main menu') return null;
  const n = (run.dwell.get(snap.screen) || 0) + 1;
  run.dwell.set(snap.screen, n);
  const p = Math.min(0.5, n / (PLAYING.has(snap.screen) ? 1500 : 60));
  return run.R.next() < p ? homeMove(snap, run.R) : null;
}

function fail(run, list, screen, error) {
  list.push({ seed: run.seed, step: run.out.steps, screen, error, trail: run.trail.slice() });
  return false;
}

async function walk(L, { seed = 1, steps = 1000, log = () => {} } = {}) {
  const out = { seed, starts: [], steps: 0, errors: [], unreachable: [], screens: [], cost: {} };
  const run = { L, seed, steps, log, out, R: rng(seed), W: null, seen: new Set(), tried: new Map(), trail: [],
    dwell: new Map() };
  try {
    await sitDown(run);
    while (out.steps < steps && (await stepOnce(run)));
  } catch (e) {
    fail(run, out.errors, e.walkerScreen || '?', e.message);
  } finally {
    if (run.W) await run.W.P.close();
  }
  out.screens = [...run.seen];
  return out;
}

// ---- the command line

function args(argv) {
  const o = { seeds: [1], steps: 3000 };
  for (let i = 0; i < argv.length; i += 2) {
    if (argv[i] === '--seeds') o.seeds = argv[i + 1].split(',').map(Number);
    else if (argv[i] === '--steps') o.steps = Number(argv[i + 1]);
    else throw new Error('usage: walker.js [--seeds 1,2,3] [--steps 3000]');
  }
  return o;
}

function report(r) {
  const lines = [`seed ${r.seed} (${r.starts.join(' / ')}): ${r.steps} steps, ${r.screens.length} screens: ${r.screens.join(', ')}`];
  const cost = Object.entries(r.cost).sort((a, b) => b[1].ms - a[1].ms).slice(0, 6);
  lines.push('  frames: ' + cost.map(([k, c]) => `${k} ${c.frames} (${Math.round(c.ms / 1000)} s)`).join(', '));
  for (const e of r.errors.concat(r.unreachable)) {
    lines.push(`  FAIL at step ${e.step} on "${e.screen}": ${e.error}`, ...e.trail.map((t) => '    ' + t));
  }
  return lines.join('\n');
}

async function main() {
  const o = args(process.argv.slice(2));
  const L = await H.launch();
  let bad = 0;
  try {
    for (const seed of o.seeds) {
      const t0 = performance.now();
      const r = await walk(L, { seed, steps: o.steps, log: process.env.WALKER_VERBOSE ? console.log : undefined });
      console.log(report(r) + `\n  (${Math.round((performance.now() - t0) / 1000)} s)`);
      if (r.errors.length || r.unreachable.length) bad++;
    }
  } finally {
    await L.stop();
  }
  process.exitCode = bad ? 1 : 0;
}

if (require.main === module) {
  main().catch((e) => {
    console.error(e);
    process.exitCode = 2;
  });
}

module.exports = { walk, rng, STARTS };
