// story/cinema.js: the cinematic player (#fin and its four phases), the two finales with their decisions, the
// night-6 prologue, the five endings with their scenes, lines and sounds, the credits and the end card.
// Writes FIN, ENDF, JX, FINP and, through the finales and endings, NC, cyc, level and state.

let FIN = /** @type {Fin} */ (null); // the running cinematic; null when none runs
let ENDF = endRead();  // endings found: A 1, B 2, C 4, D 8, E 16

const FIN_LINES = 3;   // lines on screen at once; a fourth pushes out the oldest
const TYPE_MS = 36;    // one more character of speech every 36 ms
const CREDITS_MS = 30000;
const FIN_SEEN = 0.9;  // a choice this opaque reads on screen: from here it takes clicks, hovers and the pad

// The layer lives for the whole page, above every other; a cinematic fills it and closing empties it.
const FINEL = document.createElement('div');
FINEL.id = 'fin';
document.body.appendChild(FINEL);

// ---- sounds of the scene scripts

function sfxClick() {
  noise(0.08, 0.5, 1200, 1);
  tone(180, 0.12, 0.3, 'square', 90);
}

function sfxPad() {
  [262, 330, 392, 523].forEach((f, i) => finLater(350 * i, () => tone(f, 6, 0.05, 'sine')));
}

function birdsong() {
  for (let i = 0; i < 7; i++) finLater(420 * i, () => tone(rr(2600, 3500), 0.12, 0.025, 'sine', 3300));
}

// n clicks of windows or units switching off, spread from t0 to t1 ms with a little human unevenness.
/** @returns {Sfx[]} */
function clickWindows(n, t0, t1) {
  /** @type {Sfx[]} */
  const out = [];
  for (let i = 0; i < n; i++) out.push([t0 + ((t1 - t0) * i) / n + rr(0, 200), () => tone(200, 0.07, 0.05, 'square')]);
  return out;
}

// Staggered notes belong to the scene that started them: a skip or a close silences the rest.
function finLater(ms, f) {
  const F = FIN;
  const i = F ? F.idx : -1;
  setTimeout(() => {
    if (F && FIN === F && F.idx === i && F.phase === 'scenes' && !F.skip) f();
  }, ms);
}

// The low opening under the first scene of a finale: the door, the dark, the hall.
function sfxOpen() {
  tone(60, 3, 0.2, 'sine', 40);
  noise(1.6, 0.18, 500, 0.6, 'lowpass');
}

// ---- the scenes: painter, length (ms), painter parameters, lines [text, ms, role] and sounds [ms, sound]

// The painters' parameters (story/scenes.js reads them): the workshop's mode, Mila (true, or 'out' at the door),
// the open door, the table with its cut (tc) and untie (tu) times, the press (pt), close (cs) and run (run, rs, rd)
// timings; the glitch's fade from/to and hand; the ending pictures' who and two.
/** @typedef {{ mode?: 'wait'|'close'|'off'|'press', mila?: boolean|'out', door?: boolean, table?: boolean, tc?: number,
 *   tu?: number, pt?: number, cs?: number, run?: boolean, rs?: number, rd?: number, from?: number, to?: number,
 *   hand?: string, who?: string, two?: boolean }} ScenePar */
/** @typedef {{ id: string, dur: number, p: ScenePar, lines?: [string, number, string?][], sfx?: Sfx[] }} Scene */
/** @typedef {[number, () => void]} Sfx a sound of a scene: when (ms) and what */

/** @type {Scene[]} */
const FIN1 = [
  { id: 'workshop', dur: 17500, p: { mode: 'wait', mila: true, door: true },
    lines: [
      ['You push the exit door open. It is not the way out.', 700],
      ['Mila stands in the hall, and around her every unit you ever ran from.', 5000],
      ['Her hand rests on the switch that keeps them all alive.', 9600],
      ['I never learned how to let you go.', 13200, 'mila'],
    ],
    sfx: [
      [300, sfxOpen],
      [900, () => tone(110, 2.6, 0.1, 'sawtooth', 70)],
      [4600, () => { thump(0.3); tone(90, 0.9, 0.12, 'sine', 60); }],
      [9600, () => thump(0.25)],
    ] },
  { id: 'workshop', dur: 18500, p: { mode: 'wait', mila: true },
    lines: [
      ['Every midnight she turns them on again. The silence when they stop is worse.', 700],
      ['You are Alex. Unit 07. Built by Dad, by hand, from a boy he could not keep.', 5600],
      ['You\'re my brother. I couldn\'t lose you twice.', 10600, 'mila'],
      ['One switch. Seven units. One chance to decide.', 14400],
    ],
    sfx: [
      [400, () => tone(55, 17, 0.09, 'sine', 45)],
      [5600, () => { tone(392, 1.6, 0.05, 'sine'); tone(587, 1.6, 0.04, 'sine'); }],
      [10600, () => thump(0.25)],
      [14400, () => { thump(0.35); thump(0.25); }],
    ] },
];

const FIN1_CHOICES = [
  ['free', 'Let the switch go', 'Mila lets go. Every unit powers down for good. Her brother too.'],
  ['sacrifice', 'Sacrifice yourself', 'Throw yourself between Mila and the units. She lives. You do not get up.'],
  ['nothing', 'Do nothing', 'The units take Mila down to the workshop. Follow them to where it all began.'],
];

/** @type {Scene[]} */
const FIN2 = [
  { id: 'workshop', dur: 17500, p: { mode: 'wait', table: true, tc: 1e9, tu: 1e9, door: true },
    lines: [
      ['You push the workshop door open.', 700],
      ['You are Alex. Unit 07. Dad built you here, from a boy he could not keep.', 4200],
      ['Mila is his daughter. She built every other unit, one night at a time, so she would never be alone.', 8200],
      ['Did you come back for me?', 12600, 'mila'],
      ['She is strapped to the table. Cut her free.', 15200],
    ],
    sfx: [
      [300, sfxOpen],
      [900, () => tone(110, 2.6, 0.1, 'sawtooth', 70)],
      [12600, () => thump(0.25)],
    ] },
  { id: 'workshop', dur: 15500, p: { mode: 'wait', table: true, tc: 6200, tu: 9800 },
    lines: [
      ['Mila lies strapped to the table, barely breathing.', 700],
      ['You tear the straps away, one by one.', 5600],
      ['You came.', 9000, 'mila'],
      ['She sits up.', 10400],
      ['She can stand.', 12600],
    ],
    sfx: [
      [300, () => tone(55, 14, 0.09, 'sine', 45)],
      ...[6200, 6700, 7200].map((t) => /** @type {Sfx} */ (
        [t, () => { noise(0.3, 0.3, 2500, 1); tone(300, 0.2, 0.1, 'square', 150); }])),
      [12200, () => { tone(392, 1.4, 0.05, 'sine'); tone(587, 1.4, 0.04, 'sine'); }],
    ] },
  { id: 'workshop', dur: 14000, p: { mode: 'close', mila: 'out' },
    lines: [
      ['The exit door stands open. Daylight, for the first time in ten years.', 700],
      ['But the units are awake, and walking toward you.', 4800],
      ['They\'re too close.', 8600, 'mila'],
      ['Two words. Choose. Now.', 11600],
    ],
    sfx: [
      [500, () => { tone(60, 2, 0.2, 'sine', 42); noise(0.8, 0.15, 300, 1, 'lowpass'); }],
      [4800, () => { thump(0.3); tone(70, 3, 0.1, 'sawtooth', 50); }],
      [8000, () => thump(0.3)],
      [11600, () => { thump(0.4); thump(0.3); }],
    ] },
];

const FIN2_SPLIT = [
  ['true', 'Go out with Mila', 'Run for the door together, with every unit behind you.'],
  ['alone', 'Stay here', 'Mila goes out alone. You stay with the units for ever, and none of them wakes again.'],
];

/** @type {Scene[]} */
const PROLOGUE6 = [
  { id: 'workshop', dur: 22000, p: { mode: 'wait', mila: true },
    lines: [
      ['You do nothing.', 700],
      ['The units close in around Mila. She does not scream.', 3300],
      ['They lead her away, down the stairs.', 7200],
      ['Toward the workshop. The room where it all began.', 10800],
      ['You follow.', 16000],
      ['You have to find her before the others do.', 18600],
    ],
    sfx: [
      [300, () => tone(52, 20, 0.1, 'sine', 45)],
      [3300, () => thump(0.3)],
      [7200, () => thump(0.25)],
      [10800, () => { thump(0.3); tone(90, 0.9, 0.1, 'sine', 60); }],
    ] },
];

/** @type {Scene[]} */
const END_A = [
  { id: 'workshop', dur: 23000, p: { mode: 'press', mila: true, pt: 13300 },
    lines: [
      ['Mila\'s hand shakes on the switch.', 700],
      ['Push it down, Mila.', 3600, 'alex'],
      ['I can\'t. You\'re all I have left.', 7000, 'mila'],
      ['I\'ve been awake long enough. Please.', 10200, 'alex'],
      ['She pushes the switch down.', 13300],
      ['Stalker, Unit 03, steps aside. For the first time, he does not chase you.', 16200],
      ['One by one, the units go dark.', 19800],
    ],
    sfx: [
      [400, () => tone(52, 12, 0.09, 'sine', 60)],
      [13300, sfxClick],
      [13800, () => tone(60, 6, 0.12, 'sine', 40)],
      [16200, () => thump(0.3)],
      ...clickWindows(7, 13900, 20500),
    ] },
  { id: 'lights', dur: 9500, p: { mode: 'off' },
    lines: [
      ['One by one, the lights of Karrowen Toys go out.', 800],
      ['The Husk sits down. The Mobile stops humming.', 3800],
      ['The Foreman lowers its claws.', 6400],
    ],
    sfx: clickWindows(24, 900, 8200) },
  { id: 'dawn', dur: 12500, p: { who: 'away' },
    lines: [
      ['At dawn the lights of Karrowen Toys go out for ever.', 1000],
      ['Alex can finally rest.', 6000, 'alex'],
      ['Ending A — Let them all go', 10200, 'title'],
    ],
    sfx: [[600, sfxPad]] },
];

/** @type {Scene[]} */
const END_B = [
  { id: 'glitch', dur: 10000, p: {},
    lines: [
      ['Cycle 13.', 900],
      ['Mila no longer speaks.', 3200],
      ['The letters are blank.', 5000],
      ['Nobody leaves.', 6800],
      ['Ending B — The endless night', 8500, 'title'],
    ],
    sfx: [
      [0, () => noise(2, 0.25, 3000, 0.4)],
      [900, () => tone(300, 1.2, 0.2, 'sawtooth', 40)],
      [3200, () => { noise(0.6, 0.4, 6000, 0.5, 'highpass'); tone(60, 2, 0.3, 'square', 30); }],
      [5000, () => noise(1, 0.3, 2500, 0.5)],
      [6800, () => { tone(55, 3, 0.3, 'sawtooth', 32); noise(2, 0.3, 800, 0.5); }],
    ] },
];

/** @type {Scene[]} */
const END_C = [
  { id: 'workshop', dur: 12500, p: { mode: 'close', cs: 9000, mila: 'out' },
    lines: [
      ['Take my hand. Run!', 900, 'mila'],
      ['Every unit in Karrowen Toys wakes at once, and comes for you.', 4300],
      ['Claws, strings, drawers, a hundred footsteps. Always one step behind.', 8000],
    ],
    sfx: [
      [400, () => { tone(60, 3, 0.2, 'sine', 42); noise(1, 0.2, 400, 1, 'lowpass'); }],
      [4300, () => { thump(0.4); tone(80, 2, 0.12, 'sawtooth', 50); }],
      [6200, () => thump(0.35)],
      [8000, () => { thump(0.4); noise(0.6, 0.3, 800, 1); }],
      [9500, () => thump(0.4)],
    ] },
  { id: 'workshop', dur: 9500, p: { mode: 'close', cs: 6000, mila: 'out', door: true },
    lines: [
      ['The exit door. Daylight, a few steps away.', 700],
      ['You do not look back.', 4300],
      ['The door slams shut behind you.', 7200],
    ],
    sfx: [
      [600, () => tone(60, 2, 0.2, 'sine', 42)],
      [3500, () => thump(0.35)],
      [7200, () => { thump(0.6); noise(0.8, 0.4, 300, 1, 'lowpass'); }],
    ] },
  { id: 'dawn', dur: 16500, p: { who: 'out', two: true },
    lines: [
      ['The units chased them to the very door.', 1000],
      ['But Alex and Mila were faster, and they made it out.', 5000],
      ['At dawn they walk away from Karrowen Toys, together.', 9000],
      ['Ending C — Escape', 13000, 'title'],
    ],
    sfx: [[400, sfxPad], [7000, birdsong]] },
];

/** @type {Scene[]} */
const END_D = [
  { id: 'workshop', dur: 17000, p: { mode: 'wait', mila: 'out' },
    lines: [
      ['Come with me. Please.', 900, 'mila'],
      ['You look back at the units. They have nowhere else to go.', 5200],
      ['Someone has to stay with them.', 9000, 'alex'],
      ['Mila nods, crying, and walks out into the light.', 12600],
    ],
    sfx: [
      [400, () => tone(52, 14, 0.1, 'sine', 60)],
      [13200, () => { thump(0.3); noise(0.5, 0.2, 500, 1, 'lowpass'); }],
    ] },
  { id: 'workshop', dur: 15000, p: { mode: 'off' },
    lines: [
      ['Behind her, the units stop.', 700],
      ['The Mobile. The Understudy. The Archivist.', 3300],
      ['The Foreman. The Husk. Stalker.', 6300],
      ['Their eyes go dark one by one. Not asleep. Off.', 9200],
      ['Nothing will walk these halls again.', 12300],
    ],
    sfx: [[600, () => tone(55, 13, 0.1, 'sine', 40)], ...clickWindows(7, 1500, 10500)] },
  { id: 'lights', dur: 10000, p: { mode: 'off' },
    lines: [
      ['One by one, the lights of Karrowen Toys go out.', 800],
      ['No footsteps. No music box. No hum in the pipes.', 4000],
      ['Only silence.', 7400],
    ],
    sfx: clickWindows(24, 900, 8600) },
  { id: 'dawn', dur: 17000, p: { who: 'away' },
    lines: [
      ['At dawn Mila closes the door behind her.', 1000],
      ['Inside, Alex sits among the units, where he was built.', 5000],
      ['Goodnight, Mila.', 9000, 'alex'],
      ['Every unit is off. Only he is left, in the quiet.', 12000],
      ['Ending D — Stay here', 14800, 'title'],
    ],
    sfx: [[600, sfxPad]] },
];

/** @type {Scene[]} */
const END_E = [
  { id: 'workshop', dur: 16000, p: { mode: 'wait', mila: true, run: true, rs: 900, rd: 2200 },
    lines: [
      ['You do not think. You run.', 700],
      ['The Foreman reaches for Mila, and you get there first.', 3300],
      ['Claws, strings, drawers, paper. Every unit turns on you.', 6600],
      ['They were built to find you. They stop for no one else.', 10000],
      ['Alex!', 13600, 'mila'],
    ],
    sfx: [
      [300, () => tone(55, 14, 0.1, 'sine', 45)],
      [3300, () => thump(0.4)],
      [6600, () => { thump(0.4); noise(0.6, 0.3, 800, 1); }],
      [10000, () => { thump(0.45); noise(0.8, 0.3, 400, 1); }],
      [13600, () => noise(0.6, 0.4, 6000, 0.5, 'highpass')],
    ] },
  { id: 'switch', dur: 10000, p: { from: 1, to: 0.06, hand: 'leave' },
    lines: [
      ['You take every blow that was meant for her.', 800],
      ['Your light goes out.', 3800],
      ['Alex. Alex, please. Get up.', 5800, 'mila'],
      ['The units stop. They found what they were looking for.', 8000],
    ],
    sfx: [
      [900, () => thump(0.4)],
      [3800, () => { tone(60, 5, 0.12, 'sine', 35); sfxClick(); }],
      [8000, () => tone(52, 2, 0.1, 'sine', 40)],
    ] },
  { id: 'dawn', dur: 16500, p: { who: 'away' },
    lines: [
      ['At dawn Mila walks out alone.', 1000],
      ['In her hand, a small brass tag: 07.', 5200],
      ['Behind her the units stand still, and nobody turns them on again.', 8800],
      ['Ending E — Sacrifice', 12800, 'title'],
    ],
    sfx: [[600, sfxPad]] },
];

const CREDITS = [
  ['big', 'Karrowen'], ['', 'Alex — Unit 07'], ['', 'Mila'], ['gap'],
  ['hd', 'The Units'], ['', 'Unit 01 — The Mobile'], ['', 'Unit 02 — The Understudy'], ['', 'Unit 03 — Stalker'],
  ['', 'Unit 04 — The Foreman'], ['', 'Unit 05 — The Husk'], ['', 'Unit 06 — The Archivist'], ['', 'The Mannequins'],
  ['gap'],
  ['hd', 'Places'], ['', 'Factory Floor'], ['', 'Nursery Wing'], ['', 'Flooded Basement'], ['', 'Showroom'],
  ['', 'Yellow Archive'], ['', 'The Workshop'], ['gap'],
  ['hd', 'Story and design'], ['', 'Written, drawn and scored in code by the Karrowen team'],
  ['', 'Every toy in this factory was built with care'],
  ['big', 'Thank you for playing'],
];

const XPOP = '<div class="xpop"><div class="xcard">' +
  '<div class="xlock"><svg viewBox="0 0 40 48" width="44" height="52" aria-hidden="true">' +
  '<path d="M11 22 V14 a9 9 0 0 1 18 0 V22" fill="none" stroke="#ff5a40" stroke-width="4"/>' +
  '<rect x="5" y="21" width="30" height="24" rx="4" fill="#2a0d09" stroke="#ff5a40" stroke-width="2.5"/>' +
  '<circle cx="20" cy="31" r="3.5" fill="#ff5a40"/><rect x="18.5" y="33" width="3" height="7" fill="#ff5a40"/></svg></div>' +
  '<div class="xk">New difficulty</div><div class="xt">Extreme</div>' +
  '<p>You unlocked Extreme mode.</p>' +
  '<p>Faster enemies, sharper senses, almost no battery. Brutal, but it can be done.<br>' +
  'Find it in New Game and Select Night.</p>' +
  '<button class="xok">Continue</button></div></div>';

// ---- endings found

// A missing or unreadable record counts as no ending found.
function endRead() {
  const v = Math.trunc(snum('kw_end'));
  return v > 0 ? v & 31 : 0;
}

function saveEnd(bit) {
  ENDF |= bit;
  sput('kw_end', ENDF);
}

// ---- the player

function finEl(tag, cls, txt) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (txt !== undefined) e.textContent = txt;
  return e;
}

// A cinematic's options: what follows its scenes (after, a split or choices, credits, the end card's label and
// background painter endBg with its parameters endP) and the split's time limit.
/** @typedef {{ after?: () => void, split?: typeof FIN2_SPLIT, choices?: typeof FIN1_CHOICES, timeout?: number,
 *   credits?: boolean, endLabel?: string, endBg?: string, endP?: ScenePar }} FinOpts */
// The running cinematic: its scenes and options, the scene playing and its start t0, its pending lines and sounds
// ev, the phase, the canvas cv with its context c, the line layer fl and skip hint, the last frame's time, the
// clocks of the choice (cT) and credits (ct), whether the timer fired, the background painter bg with bp, the
// choices shown in turn (picks), the dust, the stars and the windows' order.
/** @typedef {{ sc: Scene[], o: FinOpts, idx: number, phase: 'scenes'|'choice'|'credits'|'end',
 *   cv: HTMLCanvasElement, c: CanvasRenderingContext2D, t0: number|null, ev: { t: number, k: number, f: () => void }[],
 *   skip: boolean, fl: HTMLElement, hint: HTMLElement, last: number|null, cT: number, ct: number, fired: boolean,
 *   bg: string, bp: ScenePar, picks: { el: HTMLElement, at: number }[], dust: Mote[], stars: Star[],
 *   ord: number[] }} Fin */
/** @param {Scene[]} scenes @param {FinOpts} [o] */
function cinema(scenes, o) {
  hideScr();
  hudOn(false);
  quiet(() => document.exitPointerLock());
  clearKeys();
  state = 'fin';
  FINEL.innerHTML = '';
  const cv = finEl('canvas', 'fcv');
  const fl = finEl('div', 'fl');
  const hint = finEl('div', 'fhint', PAD.last ? 'press ' + padName(PB.A) + ' to skip' : 'click to skip');
  FINEL.append(cv, fl, hint);
  FINEL.classList.add('on');
  o = o || {};
  FIN = {
    sc: scenes, o, idx: -1, phase: 'scenes', cv, c: cv.getContext('2d'), t0: null, ev: [], skip: false,
    fl, hint, last: null, cT: 0, ct: 0, fired: false, bg: o.endBg, bp: o.endP, picks: [],
    dust: mkDust(), stars: mkStars(), ord: mkOrd(50),
  };
  finNext(null);
}

/** @typedef {{ x: number, y: number, vx: number, vy: number, r: number, a: number }} Mote */
/** @returns {Mote[]} */
function mkDust() {
  const out = [];
  for (let i = 0; i < 110; i++) {
    out.push({ x: Math.random(), y: Math.random(), vx: rr(-0.01, 0.01), vy: rr(-0.04, -0.01), r: rr(0.6, 2.4), a: rr(0.2, 0.8) });
  }
  return out;
}

/** @typedef {{ x: number, y: number, s: number, ph: number }} Star */
/** @returns {Star[]} */
function mkStars() {
  const out = [];
  for (let i = 0; i < 90; i++) out.push({ x: Math.random(), y: rr(0, 0.55), s: rr(0.3, 1.7), ph: rr(0, 6) });
  return out;
}

// A random order of 0..n-1: the windows go dark in it.
function mkOrd(n) {
  const a = [];
  for (let i = 0; i < n; i++) a.push(i);
  for (let i = n - 1; i > 0; i--) {
    const j = Math.floor(Math.random() * (i + 1));
    const t = a[i];
    a[i] = a[j];
    a[j] = t;
  }
  return a;
}

// The next scene starts its clock on the frame that begins it (now); the first one on the first frame after cinema.
function finNext(now) {
  const F = FIN;
  F.idx++;
  const S = F.sc[F.idx];
  if (!S) {
    finAfterScenes(now);
    return;
  }
  F.skip = false;
  F.t0 = now;
  F.fl.innerHTML = '';
  const ev = [];
  for (const [tx, t, role] of S.lines || []) ev.push({ t, k: 0, f: () => finLine(tx, role || 'narr') });
  for (const [t, f] of S.sfx || []) ev.push({ t, k: 1, f });
  F.ev = ev.sort((a, b) => a.t - b.t || a.k - b.k);
}

function finFrame(now) {
  const F = FIN;
  if (!F) return;
  const W = innerWidth, H = innerHeight;
  if (F.cv.width !== W || F.cv.height !== H) {
    F.cv.width = W;
    F.cv.height = H;
  }
  const dt = F.last === null ? 0 : Math.min(0.05, (now - F.last) / 1000);
  F.last = now;
  const c = F.c;
  if (F.phase === 'scenes') {
    if (F.t0 === null) F.t0 = now;
    const S = F.sc[F.idx];
    const t = now - F.t0;
    while (F.ev.length && F.ev[0].t <= t && FIN === F) {
      const e = F.ev.shift();
      try { e.f(); } catch (x) { /* a line or a sound that fails leaves the scene going */ }
    }
    if (FIN !== F) return;
    if (F.skip || t >= S.dur) {
      finNext(now);
      return;
    }
    drawScene(c, W, H, S, t, t / S.dur, F, dt);
    const k = Math.max(1 - (S.dur - t) / 700, 1 - t / 600);
    if (k > 0) finBlack(c, W, H, Math.min(1, k));
    return;
  }
  const since = now - F.cT;
  const bt = F.bg === 'choice' ? since : F.bp ? 14000 + since : now;
  drawScene(c, W, H, { id: F.bg || 'dust', p: F.bp || {} }, bt, 0, F, dt);
  if (F.phase === 'choice') {
    finBlack(c, W, H, F.bg === 'workshop' ? Math.max(0.25, 1 - since / 1400) : Math.max(0, 1 - since / 1400));
    finWake(F, since);
    if (F.o.timeout) finTimer(F, since);
  } else {
    finBlack(c, W, H, 0.55);
    if (F.phase === 'credits' && now - F.ct >= CREDITS_MS) finEnd();
  }
}

function finBlack(c, W, H, a) {
  c.fillStyle = 'rgba(0,0,0,' + a + ')';
  c.fillRect(0, 0, W, H);
}

// The last decision empties its bar; when it is empty the night takes the choice away.
function finTimer(F, since) {
  const k = Math.min(1, since / F.o.timeout);
  const bar = F.fl.querySelector('.ftimer i');
  if (bar) bar.style.width = ((1 - k) * 100).toFixed(2) + '%';
  if (k >= 1 && !F.fired) {
    F.fired = true;
    finClose();
    endingB();
  }
}

function finLine(tx, role) {
  const F = FIN;
  const d = finEl('div', 'ln ' + role);
  F.fl.appendChild(d);
  while (F.fl.children.length > FIN_LINES) F.fl.removeChild(F.fl.firstChild);
  if (role !== 'mila' && role !== 'alex') {
    d.textContent = tx;
    return;
  }
  const hz = role === 'mila' ? 980 : 620;
  const idx = F.idx;
  let n = 0;
  // a skip stops the typing at the click, not on the frame that begins the next scene
  const type = () => {
    if (FIN !== F || F.idx !== idx || F.skip || !d.parentNode) return;
    n++;
    d.textContent = tx.slice(0, n);
    if (n % 3 === 0) tone(hz, 0.03, 0.018, 'square');
    if (n < tx.length) setTimeout(type, TYPE_MS);
  };
  setTimeout(type, TYPE_MS);
}

function finAfterScenes(now) {
  const F = FIN, o = F.o;
  if (now === null) now = performance.now();
  if (o.after) {
    finClose();
    o.after();
    return;
  }
  F.hint.style.display = 'none';
  if (o.split || o.choices) {
    F.phase = 'choice';
    F.cT = now;
    F.fl.className = 'fl full';
    F.fl.innerHTML = '';
    if (o.split) finSplit(F, o.split);
    else finChoices(F, o.choices);
    return;
  }
  if (o.credits) {
    F.phase = 'credits';
    F.ct = now;
    F.fl.className = 'fl full';
    F.fl.innerHTML = '';
    const roll = finEl('div', 'credits');
    for (const [k, tx] of CREDITS) roll.appendChild(finEl('div', 'cr' + (k ? ' ' + k : ''), tx || ''));
    F.fl.appendChild(roll);
    return;
  }
  finEnd();
}

// A choice takes clicks and hovers once the player can see it: a player clicking through the scenes must not pick
// what is not there yet. Its entrance (its first animation, the style sheet's) runs on the cinematic's clock, as
// the canvas behind it does, so what is drawn, how far the choice has come in and whether it takes a click never
// part; the gate reads the opacity the entrance has reached.
function finPick(F, el) {
  el.classList.add('wait');
  const a = el.getAnimations()[0] || null;
  if (a) a.pause();
  F.picks.push({ el, a, end: a ? a.effect.getComputedTiming().endTime : 0, cs: getComputedStyle(el), done: !a });
}

function finWake(F, since) {
  for (const p of F.picks) {
    if (!p.done) {
      p.a.currentTime = Math.min(since, p.end);
      p.done = since >= p.end;
    }
    if (p.el.classList.contains('wait') && +p.cs.opacity > FIN_SEEN) p.el.classList.remove('wait');
  }
}

// Whether a choice (or the end card's button) is on screen and takes input; every way of choosing asks here.
function finReady(el) {
  return !el.classList.contains('wait');
}

function finSplit(F, split) {
  F.bg = 'workshop';
  const tm = finEl('div', 'ftimer');
  tm.appendChild(finEl('i'));
  const box = finEl('div', 'fsplit');
  split.forEach(([a, title, desc], i) => {
    const s = finEl('div', 'fs fs' + i);
    s.dataset.a = a;
    s.append(finEl('div', 'fst', title), finEl('div', 'fss', desc), finEl('div', 'fsl'));
    s.addEventListener('mouseenter', () => {
      if (!finReady(s)) return;
      tone(196, 0.6, 0.05, 'sine', 262);
      noise(0.3, 0.05, 1500, 1);
    });
    box.appendChild(s);
  });
  F.fl.append(tm, box, finEl('div', 'fsq', 'The workshop · the last decision'));
  for (const s of box.children) finPick(F, s);
}

function finChoices(F, choices) {
  F.bg = 'choice';
  F.fl.appendChild(finEl('div', 'fq', 'What will you do?'));
  choices.forEach(([a, title, desc], i) => {
    const c = finEl('div', 'fc fc' + i);
    c.dataset.a = a;
    c.dataset.t = title;
    c.append(finEl('i', 'dot'), finEl('b', 'fct', title));
    if (desc) c.appendChild(finEl('div', 'fcd', desc));
    c.addEventListener('mouseenter', () => {
      if (!finReady(c)) return;
      tone(330, 0.35, 0.05, 'sine', 660);
      noise(0.2, 0.05, 3000, 1);
    });
    F.fl.appendChild(c);
    finPick(F, c);
  });
}

function finEnd() {
  const F = FIN;
  F.phase = 'end';
  F.hint.style.display = 'none';
  F.fl.className = 'fl fend';
  F.fl.innerHTML = '';
  const boxes = finEl('div', 'fend3', 'Endings found: ');
  'ABCDE'.split('').forEach((L, i) => {
    const on = (ENDF >> i) & 1;
    if (i) boxes.append(' ');
    boxes.appendChild(finEl('b', on ? 'on' : '', on ? L : '?'));
  });
  const row = finEl('div', 'fch');
  const menu = finEl('button', '', 'Main menu');
  menu.dataset.a = 'menu';
  row.appendChild(menu);
  F.fl.append(finEl('div', 'fend1', F.o.credits ? 'Karrowen' : ''), finEl('div', 'fend2', F.o.endLabel || ''), boxes, row);
  if (JX) F.fl.insertAdjacentHTML('beforeend', XPOP);
  saveJX(false);
}

function finClose() {
  finMusicStop();
  FIN = null;
  FINEL.classList.remove('on');
  FINEL.innerHTML = '';
}

FINEL.addEventListener('click', (e) => {
  const F = FIN;
  if (!F) return;
  if (/** @type {Element} */ (e.target).closest('.xok')) {
    const x = FINEL.querySelector('.xpop');
    if (x) x.remove();
    return;
  }
  const a = /** @type {HTMLElement} */ (/** @type {Element} */ (e.target).closest('[data-a]'));
  if (a && finReady(a)) {
    thump(0.6);
    noise(0.8, 0.25, 900, 0.6);
    tone(110, 1.2, 0.2, 'sawtooth', 55);
    finClose();
    act(a.dataset.a);
    return;
  }
  if (F.phase === 'scenes') {
    F.skip = true;
    F.ev.length = 0;
  } else if (F.phase === 'credits') finEnd();
});

// ---- the finales and where they lead

// Until its choice is made the finale stays saved as waiting, so a closed window or a restart costs no win.
function finale(grand) {
  revealName();
  if (grand) {
    NC += 1;
    saveProg();
    if (!EXTU) {
      unlockExtreme();
      saveJX(true);
    }
  }
  saveFin(grand ? 2 : 1);
  finPlay(grand);
}

// The finale's cinematic alone: what winning its night earned was counted when it was first played.
function finPlay(grand) {
  audFear(0, false, 0);
  finMusic();
  if (grand) cinema(FIN2, { split: FIN2_SPLIT, timeout: 22000, endP: { mode: 'close', mila: 'out' } });
  else cinema(FIN1, { choices: FIN1_CHOICES });
}

// Continue on the main menu: the finale won but left before its choice plays again from its start.
function finResume() {
  quiet(() => { menuMusic(false); mbLeave(); });
  finPlay(FINP === 2);
}

function nightSix() {
  cinema(PROLOGUE6, {
    after: () => {
      level = 6;
      saveProg();
      saveFin(0);
      startNight();
    },
  });
}

// Every ending returns the player to the first night of the first loop and remembers that it was seen.
function ending(bit, scenes, o) {
  cyc = 1;
  level = 1;
  saveProg();
  saveEnd(bit);
  saveFin(0);
  cinema(scenes, o);
}

function endingA() { ending(1, END_A, { credits: true, endLabel: 'Ending A · Let them all go', endBg: 'dust' }); }
function endingB() { ending(2, END_B, { endLabel: 'Ending B · The endless night', endBg: 'glitch' }); }
function endingC() { ending(4, END_C, { credits: true, endLabel: 'Ending C · Go out with Mila', endBg: 'dust' }); }
function endingD() { ending(8, END_D, { credits: true, endLabel: 'Ending D · Stay here', endBg: 'dust' }); }
function endingE() { ending(16, END_E, { credits: true, endLabel: 'Ending E · Sacrifice', endBg: 'dust' }); }
