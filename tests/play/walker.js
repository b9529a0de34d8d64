// The screen walker: a player who presses whatever is on screen. Every step it clicks a visible button, presses or
// holds a key, moves or drags the mouse, or lets the clock run, on whichever screen the game shows, and after every
// step it looks for an error. It explores on purpose: it remembers the buttons each screen offered and where each
// led, takes the ones it has not taken yet, and when a screen has nothing new it heads, through the screens it has
// learned, to one that has; a closed game opens again with a save not yet played. A share of every walk's steps is
// random input all the same. Every so often it walks home to the main menu through the screens alone, which must
// always be possible. Its choices come from its own seed, and so does the page's Math.random, so a walk repeats.
//
//   const { walk } = require('./walker');
//   const r = await walk(L, { seed: 3, steps: 3000, log: console.log });   // L from H.launch()
//        r.steps, r.errors [{ step, screen, error, trail }], r.unreachable [{ step, screen, trail }], r.screens,
//        r.path (every step's move, as the trail shows it)
//
//   node tests/play/walker.js --seeds 1,2,3,3 --steps 3000   (the seeds at once, a seed named twice walked twice;
//                                                            exits non-zero on any error, unreachable menu, screen of
//                                                            MAIN missed or twins parted)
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

// The screens every walk of a few hundred steps comes to: the menus and their panels, a finale with its choice, an
// ending's credits and end card, a closed game opened again, the night and the night watch.
const MAIN = ['warning', 'main menu', 'settings', 'controls', 'controls binding', 'difficulty', 'select night', 'night log',
  'bestiary', 'licences', 'finale', 'final choice', 'credits', 'end card', 'closed', 'play', 'watch'];

// The screens of MAIN a walk did not come to.
function missed(r) {
  return MAIN.filter((s) => !r.screens.includes(s));
}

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
  // Entrances and fades run on the wall clock too: the walker looks once they have ended. Endless ones (the finale's
  // choices float) stand still at their start, or a choice would be in another place on every run.
  for (const a of document.getAnimations()) {
    if (Number.isFinite(a.effect.getComputedTiming().endTime)) a.finish();
    else if (a.playState !== 'paused' || a.currentTime !== 0) {
      a.pause();
      a.currentTime = 0;
    }
  }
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
  // a finale's choice still coming in takes no click, as its look tells a player: the walk waits for it, or it
  // would spend its tries on the choice before it could be taken
  const entering = (el) => el.dataset.a && el.closest('#fin') && typeof finReady === 'function' && !finReady(el);
  for (const el of document.querySelectorAll(sel.join(','))) {
    if (el.disabled || entering(el)) continue;
    const at = hitAt(el);
    if (at) targets.push({ ...at, label: label(el), range: el.type === 'range' });
  }
  // the first panel that can scroll further down (and up), and a point on it for the wheel
  const wheelAt = (room) => {
    for (const el of warned ? [] : [q('#scr'), ...document.querySelectorAll('#scr *')]) {
      if (!el || !room(el) || !/auto|scroll/.test(getComputedStyle(el).overflowY)) continue;
      const r = el.getBoundingClientRect();
      const x = Math.round((Math.max(0, r.left) + Math.min(innerWidth, r.right)) / 2);
      // a point where the wheel reaches this panel and not a button laid over it
      for (let y = Math.max(0, r.top) + 4; y < Math.min(innerHeight, r.bottom); y += 16) {
        const hit = document.elementFromPoint(x, y);
        if (hit && el.contains(hit)) return { x, y: Math.round(y) };
      }
    }
    return null;
  };
  const more = wheelAt((el) => el.scrollTop + el.clientHeight < el.scrollHeight - 1);
  const less = wheelAt((el) => el.scrollTop > 0);
  // the panel's buttons scrolled out of view (a key may jump a panel to its end), each with the wheel that brings
  // it to the middle of its panel
  const away = [];
  for (const el of warned ? [] : document.querySelectorAll('#scr [data-a]')) {
    const r = el.getBoundingClientRect();
    if (el.disabled || r.width < 2 || r.height < 2 || targets.some((t) => t.label === label(el))) continue;
    let box = el.parentElement;
    while (box && !(/auto|scroll/.test(getComputedStyle(box).overflowY) && box.scrollHeight > box.clientHeight + 1)) box = box.parentElement;
    if (!box) continue;
    const b = box.getBoundingClientRect();
    const top = Math.max(0, b.top), bottom = Math.min(innerHeight, b.bottom);
    const y = r.top + r.height / 2;
    if (y >= top && y < bottom) continue;  // in view, only covered
    const at = wheelAt((e) => e === box);
    if (at) away.push({ label: label(el), x: at.x, y: at.y, dy: Math.round(y - (top + bottom) / 2) });
  }
  const live = !warned && typeof state !== 'undefined' && ['play', 'dying', 'fin', 'cine'].includes(state);
  const f = document.activeElement;
  const focus = f && f !== document.body && f.closest('#scr, #fin') ? label(f) : '';
  const booted = typeof BIND !== 'undefined';
  const bound = (list) => (booted ? list.map((a) => BIND[a]) : []);
  // what the panels show, to tell a click that changed something on its screen from one that did nothing
  const shown = [q('#scr'), q('#fin'), q('#mmb')].map((el) => (el ? el.innerHTML : '')).join('\n');
  let shows = 0;
  for (let i = 0; i < shown.length; i++) shows = (Math.imul(shows, 31) + shown.charCodeAt(i)) | 0;
  return { screen: screenName(warned), shows, live, targets, more, less, away, focus, keys: booted ? Object.values(BIND) : [],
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
    if (t === 'Licences') return 'licences';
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

// Random clicks too go mostly to ways seldom taken on this screen, and buttons that lead the same way (a row of
// key bindings) share one way's chances.
function clickMove(R, snap, taken) {
  const share = new Map();
  for (const o of snap.targets) share.set(wayOf(o.label), (share.get(wayOf(o.label)) || 0) + 1);
  const w = (o) => (RARE[o.label] || 1) / (1 + taken(o.label)) ** 2 / share.get(wayOf(o.label));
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
function nextMove(R, snap, taken, vp) {
  // the closed game comes back with a refresh, or as another player with another save
  if (snap.screen === 'closed' && R.next() < 0.3) return R.next() < 0.5 ? { kind: 'reload' } : { kind: 'restart', start: R.pick(STARTS).name };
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
  if (kind === 'click') return clickMove(R, snap, taken);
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
  if (m.kind === 'restart') return 'open the game as "' + m.start + '"';
  return m.kind + ' to ' + m.x + ',' + m.y;
}

// ---- exploring on purpose

// Most steps on a menu go where the walk has not been; the rest are random input, which hunts errors in every
// corner. A night is played for a few steps of random input each time before the walk heads on.
const RANDOM_SHARE = 0.35;
const NIGHT_STAY = 3;      // steps of a night's visit before the walk heads elsewhere
const STUCK = 6;           // steps on a way through the screens from the main menu before the walk heads home

// Numbered buttons that all lead the same way and differ only in the value they set or the file they show: one of
// them tells the walk where they go, and the rest are left to random clicks. A night's Enter buttons are not among
// them: nights differ.
const SAME_WAY = ['bind', 'setc', 'story', 'dif', 'bs'];
// Buttons that start a night.
const INTO_NIGHT = ['pick', 'new', 'retry', 'next'];
// The main menu's Continue, to a night or to a finale waiting.
const CONTINUE = ['cont', 'contfin'];

// The way a control takes, by its label: the controls that lead alike share one.
function wayOf(label) {
  if (label.startsWith('set:')) return 'set';
  const a = label.split('#')[0].replace(/\d+$/, '');
  return SAME_WAY.includes(a) ? a : label;
}

// A panel taller than the window shows the rest of its buttons once scrolled: its scroll is a way to try as well.
const SCROLL = 'scroll down';
const SCROLL_UP = 'scroll up';

// What a button does, whatever it is done to: Enter on any night is one kind. An element known by its id is a kind
// of its own.
function kindOf(label) {
  return label.startsWith('#') ? label : label.split('#')[0];
}

// Ways that hold the walk for many steps, a night or a save's progress: the walk takes them once the menus it can
// reach have nothing new.
function far(name) {
  return name.startsWith('start:') || name === 'exit' || INTO_NIGHT.includes(kindOf(name)) || CONTINUE.includes(name);
}

// Controls on every screen (the music button) do the same everywhere: taken once, they are taken on all screens.
const EVERYWHERE = ['#mmb'];
// Screens whose buttons follow the save's progress (Select Night's open nights and their logs): with every save the
// walk sits down with they are worth a look again, though they showed nothing new before (a walk that began with
// the first start saw no log there and never went back for one).
const BY_SAVE = ['select night'];
// A panel shown from another place holds the same buttons: what they do is learned once, all but the way back.
const SAME_PANEL = { 'settings in pause': 'settings' };

// A click that changed nothing may have come before the screen took clicks (one on Licences right after a reload
// opened nothing): it is tried again before the walk takes it for a button that does nothing here.
const RETRY = 2;

// What the walk has learned of a screen: each way out it has seen there, how often it took it, where it led.
function ways(run, screen) {
  let w = run.map.get(screen);
  if (!w) run.map.set(screen, (w = new Map()));
  return w;
}

// Every way the walk knows out of a screen, with those learned on its panel elsewhere.
function waysFrom(run, screen) {
  const own = [...ways(run, screen)];
  const panel = SAME_PANEL[screen];
  return panel ? own.concat([...ways(run, panel)].filter(([name]) => !HOMEWARD.includes(name))) : own;
}

// Where a way is remembered: on its screen, once for every screen, or on its panel wherever it is shown.
function placeOf(screen, name) {
  if (EVERYWHERE.includes(name)) return '*';
  return SAME_PANEL[screen] && !HOMEWARD.includes(name) ? SAME_PANEL[screen] : screen;
}

function wayAt(run, screen, name, kind) {
  const w = ways(run, placeOf(screen, name));
  if (!w.has(name)) w.set(name, { kind, tried: 0, leads: new Set() });
  return w.get(name);
}

// A closed game opens again as any player: each save not yet sat down with is a way still untried.
function startWay(start) {
  return 'start:' + start.name;
}

// Notes what the screen shows, and where the last move led.
function learn(run, snap) {
  if (run.last && run.last.screen === snap.screen && run.last.shows !== snap.shows) {
    wayAt(run, snap.screen, run.last.way, run.last.kind).acts = true;
  }
  run.shows = snap.shows;
  if (run.last && run.last.screen !== snap.screen) {
    wayAt(run, run.last.screen, run.last.way, run.last.kind).leads.add(snap.screen);
    if (CONTINUE.includes(run.last.way)) {
      run.fresh = 0;
      // the first save's progress may move on in the menus before its Continue is played: it is sat down with again
      if (run.out.starts.length > 1) {
        run.played.add(run.sitting);
        run.opened.set(run.sitting, snap.screen);
      }
      run.story = PLAYING.has(snap.screen) ? '' : run.sitting;
    }
  }
  const offer = new Set(snap.targets.concat(snap.away).map((t) => wayOf(t.label)));
  if (snap.more) offer.add(SCROLL);
  if (snap.less) offer.add(SCROLL_UP);
  if (snap.screen === 'closed') for (const st of STARTS) offer.add(startWay(st));
  // a scroll that brought new buttons into view may bring more: it is a way to try again
  const scrolled = run.last && [SCROLL, SCROLL_UP].includes(run.last.way) && run.last.screen === snap.screen;
  if (scrolled && [...offer].some((name) => !ways(run, placeOf(snap.screen, name)).has(name))) {
    for (const name of [SCROLL, SCROLL_UP]) wayAt(run, snap.screen, name, 'click').tried = 0;
  }
  for (const name of offer) wayAt(run, snap.screen, name, name.startsWith('start:') ? 'start' : 'click');
  run.offer.set(snap.screen, offer);
  const ever = run.ever.get(snap.screen) || new Set();
  for (const name of offer) ever.add(name);
  run.ever.set(snap.screen, ever);
  run.stale.delete(snap.screen);
  run.stay = run.here === snap.screen ? run.stay + 1 : 0;
  run.here = snap.screen;
}

// The move a step makes and the way it takes, remembered until the next look tells where it led.
function took(run, screen, m) {
  const scroll = [SCROLL, SCROLL_UP].includes(m.label);
  let way = m.kind, kind = 'key';
  if (m.kind === 'click' || scroll) [way, kind] = [scroll ? m.label : wayOf(m.label), 'click'];
  else if (m.kind === 'key') way = 'key ' + m.key;
  else if (m.kind === 'restart') [way, kind] = [startWay(m.start), 'start'];
  wayAt(run, screen, way, kind).tried++;
  if (m.kind === 'click') run.kinds.add(kindOf(m.label));
  run.last = { screen, way, kind, shows: run.shows };
}

// Ways the screen offered when the walk last saw it and that it has never taken: its buttons in view and those
// scrolled away. A screen offers different buttons as it is reached from different places (Back on one, gone on
// another): only what it held last counts, or the walk would go back for a button that is not there.
// A new button is worth a way through the screens; a scroll or a second try only when the walk stands there.
function untried(run, screen, near = false, trip = false) {
  const scroll = (name) => [SCROLL, SCROLL_UP].includes(name);
  return [...(run.offer.get(screen) || [])].filter((name) => {
    if (near && far(name)) return false;
    const w = wayAt(run, screen, name);
    if (trip) return !w.tried && !scroll(name);
    return !w.tried || (w.kind === 'click' && !w.leads.size && !w.acts && w.tried < RETRY && !scroll(name));
  });
}

// The move that takes a way now, or null when the screen does not offer it at the moment.
function moveFor(R, snap, name) {
  if (name.startsWith('key ')) return { kind: 'key', key: name.slice(4) };
  if (name.startsWith('start:')) return { kind: 'restart', start: name.slice(6) };
  if (name === 'reload') return { kind: 'reload' };
  if (name === SCROLL) return snap.more ? { ...wheel(snap.more.x, snap.more.y, 300), label: SCROLL } : null;
  if (name === SCROLL_UP) return snap.less ? { ...wheel(snap.less.x, snap.less.y, -300), label: SCROLL_UP } : null;
  const fit = snap.targets.filter((t) => wayOf(t.label) === name);
  if (!fit.length) {
    // a button scrolled away is reached with the wheel first
    const far = snap.away.filter((t) => wayOf(t.label) === name);
    if (!far.length) return null;
    const t = R.pick(far);
    return { ...wheel(t.x, t.y, t.dy), label: t.dy > 0 ? SCROLL : SCROLL_UP, to: t.label };
  }
  const t = R.pick(fit);
  return { kind: 'click', label: t.label, x: t.x, y: t.y };
}

// The first move on the shortest way, through the screens learned so far, to a screen with a way still untried or
// one not looked at since the save changed; near, only through and toward ways that are not far.
function route(run, snap, near = false) {
  const seen = new Set([snap.screen]);
  let front = [];
  for (const [name, w] of waysFrom(run, snap.screen)) {
    const m = w.leads.size && !(near && far(name)) ? moveFor(run.R, snap, name) : null;
    if (m) for (const s of w.leads) front.push({ screen: s, m });
  }
  while (front.length) {
    const next = [];
    for (const f of front) {
      if (seen.has(f.screen)) continue;
      seen.add(f.screen);
      if (run.stale.has(f.screen) || untried(run, f.screen, near, true).length) return f.m;
      for (const [name, w] of waysFrom(run, f.screen)) {
        if (!(near && far(name))) for (const s of w.leads) next.push({ screen: s, m: f.m });
      }
    }
    front = next;
  }
  return null;
}

// The saves in the order the walk sits down with them once the menus have nothing new, each for its Continue:
// first those whose Continue leads where no other save's does (the finale, the night watch), then the rest.
const ONLY_THERE = ['finale waiting', 'night 2'];
const VISIT = ONLY_THERE.concat(['night 4, letters read', 'last finale waiting', 'second loop', 'first start']);

// The saves whose Continue the walk has not played since it sat down with them for that, then those whose
// Continue opened screens that still hold a button never pressed; each sat down with twice at most. A save whose
// Continue was left before its story came back to the menu (a finale whose choice led into night 6, away from its
// ending and credits) comes back right after those that lead where no other does.
function unplayed(run) {
  const sat = (name) => run.out.starts.filter((n) => n === name).length;
  const fresh = (list) => list.filter((name) => !run.played.has(name));
  const again = (open) => VISIT.filter((name) => run.played.has(name) && open(run, run.opened.get(name)));
  const left = VISIT.filter((name) => run.left.has(name));
  const order = fresh(ONLY_THERE).concat(left, fresh(VISIT.slice(ONLY_THERE.length)), again(unfinished));
  return [...new Set(order)].filter((name) => sat(name) < 2).map((name) => STARTS.find((st) => st.name === name));
}

// The screens that follow from this one, short of the main menu and of a night.
function following(run, screen) {
  const seen = new Set();
  const next = [screen];
  while (next.length) {
    const s = next.pop();
    if (seen.has(s) || PLAYING.has(s)) continue;
    seen.add(s);
    if (s !== 'main menu') for (const [, w] of waysFrom(run, s)) next.push(...w.leads);
  }
  return seen;
}

// Whether the screens that follow from this one, short of the main menu, hold a button never pressed.
function unfinished(run, screen) {
  return [...following(run, screen)].some((s) => s !== 'main menu' && untried(run, s, true, true).length);
}

// On the way to a save: home, then Exit, then the closed game opened as that player.
function toSave(run, snap, start) {
  if (snap.screen === 'closed') return { kind: 'restart', start: start.name };
  if (snap.screen === 'main menu') return moveFor(run.R, snap, 'exit');
  return homeward(snap, run.R);
}

// A save's Continue: where the save left off. A click that did not start it is tried again, a few times.
function goOn(run, snap) {
  const cont = snap.targets.find((t) => CONTINUE.includes(t.label));
  run.fresh = cont ? run.fresh - 1 : 0;
  if (!cont && run.out.starts.length > 1) run.played.add(run.sitting);
  return cont ? moveFor(run.R, snap, cont.label) : null;
}

// A way not yet taken on this screen, or null; near, only one that is not far.
function freshMove(run, snap, near) {
  const R = run.R;
  const fresh = untried(run, snap.screen, near).map((n) => moveFor(R, snap, n)).filter(Boolean);
  if (!fresh.length) return null;
  // a kind of button never pressed anywhere comes before another of a kind already known (another night's
  // Enter) and before a scroll that would take the buttons in view away; a night, which holds the walk for
  // several steps, comes after the rest of the screen, and the way back last. A button scrolled away ranks as
  // the button, though the wheel comes first.
  const home = snap.screen !== 'main menu';  // where Select Night is a way on, not back
  const aim = (m) => m.to || m.label || m.kind;
  const rank = (m) => ((m.kind === 'click' || m.to ? run.kinds.has(kindOf(aim(m))) : m.kind === 'wheel') ? 1 : 0) +
    (INTO_NIGHT.includes(kindOf(aim(m))) ? 2 : 0) + (home && HOMEWARD.includes(aim(m)) ? 4 : 0);
  const best = fresh.filter((m) => rank(m) === Math.min(...fresh.map(rank)));
  // each kind as likely as another, however many buttons it has (six nights' Enter against one log)
  const kind = R.pick([...new Set(best.map((m) => kindOf(aim(m))))]);
  const m = R.pick(best.filter((b) => kindOf(aim(b)) === kind));
  // a button never pressed is headway; a scroll or a second try is not
  if (untried(run, snap.screen, near, true).includes(wayOf(aim(m)))) run.idle = 0;
  return m;
}

// A step on purpose, or null for a step of random input: a way not yet taken here, else the way toward one, else
// the way home, where every walk began.
function purpose(run, snap) {
  const R = run.R;
  // a player who came back to the game for a save goes on where it left off before anything else, which a random
  // walk through Select Night would throw away; the first save waits until the menus are seen
  if (run.fresh && snap.screen === 'main menu' && run.out.starts.length > 1) {
    const cont = goOn(run, snap);
    if (cont) return cont;
  }
  // a closed game with a save still to play opens as that save: a random one sat down with instead (seed 49's first
  // start) cost the night watch's save its turn
  const due = snap.screen === 'closed' && unplayed(run)[0];
  if (due) return toSave(run, snap, due);
  if (R.next() < RANDOM_SHARE) return null;
  if (PLAYING.has(snap.screen) && run.stay < NIGHT_STAY) return null;
  // the menus first, a step or two each, then the saves and the nights, which take many
  const here = freshMove(run, snap, true);
  if (here) return here;
  // a screen left by its own key or by time (the warning once read, a night's pause) takes that way: a way that led
  // on from there before may do nothing yet (the warning takes no click until it has been read); a closed game
  // opens again as the player the walk sits down with next
  if (HOME[snap.screen] && snap.screen !== 'closed') return homeMove(snap, R);
  // a screen leads elsewhere from different places (Back, a difficulty chosen from Settings), and a button seen
  // from afar may be out of reach once there, so a way through the screens can circle: after a few steps on ways
  // that brought nothing new the walk goes on to what is left
  const way = run.idle < STUCK && route(run, snap, true);
  if (way) {
    run.idle++;
    return way;
  }
  if (run.fresh) {
    const cont = snap.screen === 'main menu' ? goOn(run, snap) : homeward(snap, R);
    if (cont) return cont;
  }
  const next = unplayed(run)[0];
  if (next) return toSave(run, snap, next);
  const fresh = freshMove(run, snap, false);
  if (fresh) return fresh;
  if (HOME[snap.screen]) return homeMove(snap, R);
  if (run.idle++ < STUCK) {
    const farWay = route(run, snap);
    if (farWay) return farWay;
  }
  if (snap.screen === 'main menu') return null;
  return homeward(snap, R);
}

// ---- one walk

// Behind the health warning the page boots after its first paint, so the first look may come before boot.
const booted = (page) => H.until(page, () => typeof state !== 'undefined' && state !== 'boot', null, BOOT_MS);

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
    manualClock: true, smoothScroll: false, init: [timersOnStepClock, intervalsOnStepClock, noPointerLock, stillAudio],
    query: '?warn', seed, viewport: USUAL,
    storage: { kw_set: CHEAP, ...start.store },
  });
  const W = { P, page: P.page, vp: USUAL, at: [0, 0], console: [], cost };
  W.page.on('console', (m) => { if (m.type() === 'error') W.console.push(m.text()); });
  return W;
}

// True when the window changed. The 3D view takes the window's size at the browser's next frame, on the wall clock,
// and until then may leave the middle of the window, where the walk clicks into the night, uncovered.
async function fitWindow(W, screen) {
  const vp = PLAYING.has(screen) ? SMALL : USUAL;
  if (vp === W.vp) return false;
  W.vp = vp;
  await W.page.setViewportSize(vp);
  await H.until(W.page, ([w, h]) => {
    const gl = document.getElementById('gl');
    return innerWidth === w && innerHeight === h && (!gl || (gl.clientWidth === w && gl.clientHeight === h));
  }, [vp.width, vp.height]);
  return true;
}

// The pointer moves again to where it stands. What lies under a still pointer changes as the page changes, and the
// browser finds out at a frame of its own, on the wall clock: one walk saw a finale's panel hovered (and widened)
// at a look and its twin did not, and a hover's sound draws from Math.random. A move asks the browser at once, so
// the hover is the same at every look and every stepped frame.
async function pointAgain(W) {
  await W.page.mouse.move(Math.min(W.at[0], W.vp.width - 1), Math.min(W.at[1], W.vp.height - 1));
}

// Frames and wall time (this process's monotonic clock) spent per screen, for the summary: the stepped frames are
// most of a walk's time.
async function stepFrames(W, frames, screen) {
  if (frames <= 0) return;
  await pointAgain(W);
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

// Runs in the page: the wheel's scroll, as the browser makes it, at once. The browser's own reaches the page through
// the compositor, on the wall clock, so a look after it found the panel moved on one run and not on another; the
// page listens to neither wheel nor scroll, so only where the panels stand matters. The wheel scrolls the innermost
// panel under the pointer that has room that way.
function wheelIn([x, y, dy]) {
  for (let el = document.elementFromPoint(x, y); el; el = el.parentElement) {
    const room = dy > 0 ? el.scrollTop + el.clientHeight < el.scrollHeight - 1 : el.scrollTop > 0;
    if (room && /auto|scroll/.test(getComputedStyle(el).overflowY)) {
      el.scrollBy({ top: dy, behavior: 'instant' });
      return;
    }
  }
}

async function doMove(W, m, snap) {
  const screen = snap.screen;
  const page = W.page;
  if (m.x !== undefined) W.at = [m.x, m.y];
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
    await page.evaluate(wheelIn, [m.x, m.y, m.dy]);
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

// What the screen shows, seen in the window that fits it.
async function look(W) {
  await pointAgain(W);
  const snap = await W.page.evaluate(probe);
  if (!(await fitWindow(W, snap.screen))) return snap;
  await pointAgain(W);
  return W.page.evaluate(probe);
}

// ---- the walk home

// The way a player leaves each screen for the main menu. Returns a move, or null when waiting is the way.
const HOME = {
  'warning': () => ({ kind: 'hold', keys: ['Enter'], frames: 6 }),  // it takes keys once it has been read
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

// Toward the menu; a cinematic leads on with time (a decision takes clicks once it has come in).
function homeward(snap, R) {
  return homeMove(snap, R) || (snap.live ? { kind: 'wait', frames: 8 } : null);
}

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
async function goHome(run) {
  const { W, R, trail } = run;
  for (let i = 0; i < HOME_STEPS; i++) {
    const snap = await look(W);
    saw(run, snap.screen);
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
async function sitDown(run, name) {
  const start = name ? STARTS.find((s) => s.name === name) : run.R.pick(STARTS);
  wayAt(run, 'closed', startWay(start), 'start').tried++;
  // another save may show buttons a screen showed in an earlier one and not in the last (Select Night's logs, gone
  // once a new game began): until the walk looks again, a screen offers all it has ever shown
  for (const [screen, ever] of run.ever) run.offer.set(screen, new Set(ever));
  for (const screen of BY_SAVE) run.stale.add(screen);
  run.fresh = RETRY;
  run.idle = 0;
  run.sitting = start.name;
  if (run.W) await run.W.P.close();
  run.W = null;
  run.out.starts.push(start.name);
  run.log(`seed ${run.seed}: starts as "${start.name}"`);
  run.W = await openWalk(run.L, (run.seed * 7919 + run.out.starts.length) >>> 0, start, run.out.cost);
  await booted(run.W.page);
}

// A screen the walk came to, on a step of its own or on its way home (a finale's end card, shown when the walk
// home began in its credits).
function saw(run, screen) {
  // a Continue that opened a story (a finale) and led on into a night before the menu came back left it
  // unfinished, on a step or on the walk home
  if (screen === 'main menu') run.story = '';
  else if (run.story && PLAYING.has(screen)) {
    run.left.add(run.story);
    run.story = '';
  }
  if (run.seen.has(screen)) return;
  run.seen.add(screen);
  run.log(`seed ${run.seed} step ${run.out.steps}: ${screen}`);
}

// One step: a move on the screen shown, then a look for errors. False when the walk must stop.
async function stepOnce(run) {
  const { R, out } = run;
  const snap = await look(run.W);
  saw(run, snap.screen);
  learn(run, snap);
  const taken = (label) => wayAt(run, snap.screen, wayOf(label), 'click').tried;
  const m = purpose(run, snap) || nextMove(R, snap, taken, run.W.vp);
  took(run, snap.screen, m);
  note(run.trail, snap.screen, m);
  out.path.push(run.trail[run.trail.length - 1]);
  if (m.kind === 'restart') await sitDown(run, m.start);
  else await doMove(run.W, m, snap);
  out.steps++;
  const err = await errorsOf(run.W);
  if (err) return fail(run, out.errors, snap.screen, err);
  if (out.steps % HOME_EVERY === 0 || out.steps === run.steps) {
    run.last = null;  // the walk home's moves are not learned: it knows its way
    if (!(await goHome(run))) return fail(run, out.unreachable, (await look(run.W)).screen, 'no way back to the main menu');
  }
  return true;
}

function fail(run, list, screen, error) {
  list.push({ seed: run.seed, step: run.out.steps, screen, error, trail: run.trail.slice() });
  return false;
}

async function walk(L, { seed = 1, steps = 1000, log = () => {} } = {}) {
  const out = { seed, starts: [], steps: 0, path: [], errors: [], unreachable: [], screens: [], cost: {} };
  const run = { L, seed, steps, log, out, R: rng(seed), W: null, seen: new Set(), trail: [],
    map: new Map(), offer: new Map(), last: null, here: '', stay: 0, idle: 0, fresh: 0, sitting: '', played: new Set(), opened: new Map(), ever: new Map(),
    stale: new Set(), story: '', left: new Set(), kinds: new Set() };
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

// The first step where two walks differ, or -1.
function partAt(a, b) {
  const n = Math.max(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return i;
  return -1;
}

function report(r) {
  const lines = [`seed ${r.seed} (${r.starts.join(' / ')}): ${r.steps} steps, ${r.screens.length} screens: ${r.screens.join(', ')}`];
  const cost = Object.entries(r.cost).sort((a, b) => b[1].ms - a[1].ms).slice(0, 6);
  lines.push('  frames: ' + cost.map(([k, c]) => `${k} ${c.frames} (${Math.round(c.ms / 1000)} s)`).join(', '));
  if (missed(r).length) lines.push('  MISSED ' + missed(r).join(', '));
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
    // the seeds walk at once; a seed named twice walks twice, and both walks must take the same steps
    const t0 = performance.now();
    const runs = await Promise.all(o.seeds.map(async (seed) => {
      const r = await walk(L, { seed, steps: o.steps, log: process.env.WALKER_VERBOSE ? console.log : undefined });
      console.log(report(r) + `\n  (${Math.round((performance.now() - t0) / 1000)} s)`);
      if (r.errors.length || r.unreachable.length || missed(r).length) bad++;
      return r;
    }));
    for (const [i, r] of runs.entries()) {
      const twin = runs.slice(0, i).find((t) => t.seed === r.seed);
      const split = twin ? partAt(twin.path, r.path) : -1;
      if (split < 0) continue;
      console.log(`seed ${r.seed} walked twice parts at step ${split}: "${twin.path[split]}" and "${r.path[split]}"`);
      bad++;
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

module.exports = { walk, partAt, missed, rng, STARTS, MAIN };
