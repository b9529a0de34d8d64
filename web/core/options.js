// core/options.js: the settings table and the actions table, the two things a player can change about how the
// game reads and feels. The settings screen, storage, applySet, the input handlers, the Controls screen and every
// hint read these tables. Writes SET (defaults; core/store.js overlays the stored record) and BIND.

// One row per setting: key, default, control and label. A range is [low, high, step] with the unit its value is
// shown in beside the slider (setFmt); a choice lists the labels of its values 0, 1, 2...; rows without a label
// have no control of their own (gfx cycles on its own button).
const SETS = /** @type {const} */ ([
  { k: 'vol', def: 0.8, range: [0, 1, 0.05], unit: '%', label: 'Master volume', sec: 'Sound' },
  { k: 'music', def: 0.8, range: [0, 1, 0.05], unit: '%', label: 'Music', sec: 'Sound' },
  { k: 'sfx', def: 1, range: [0, 1, 0.05], unit: '%', label: 'Effects', sec: 'Sound' },
  { k: 'subs', def: 0, check: true, label: 'Subtitles', sec: 'Sound' },
  { k: 'bright', def: 1, range: [0.6, 1.8, 0.05], unit: '%', label: 'Brightness', sec: 'Picture' },
  { k: 'shadow', def: 1, check: true, label: 'Flashlight shadows', sec: 'Picture' },
  { k: 'post', def: 1, check: true, label: 'Cinematic effects (bloom). Turn off if the game is slow', sec: 'Picture' },
  { k: 'flash', def: 0, check: true, label: 'Reduce flashing', sec: 'Comfort' },
  { k: 'motion', def: 2, choice: ['Off', 'Reduced', 'Full'], label: 'Camera motion', sec: 'Comfort' },
  { k: 'fov', def: 75, range: [60, 110, 1], unit: '°', label: 'Field of view', sec: 'Comfort' },
  { k: 'sens', def: 1, range: [0.2, 3, 0.05], unit: '×', label: 'Mouse sensitivity', sec: 'Input' },
  { k: 'inv', def: 0, check: true, label: 'Invert vertical look', sec: 'Input' },
  { k: 'raw', def: 1, check: true, label: 'Raw mouse input', sec: 'Input' },
  { k: 'rumble', def: 1, check: true, label: 'Controller vibration', sec: 'Input' },
  { k: 'gfx', def: 0 },
  { k: 'voice', def: 1 },
  { k: 'binds', def: null }, // action -> key code, only where the player changed it
]);

// The settings record, one field per row of SETS: the numbers, and binds or null.
/** @typedef {{ [R in (typeof SETS)[number] as R['k']]: R['def'] extends number ? number : Binds }} Settings */
/** @typedef {{ [action: string]: string }} Binds action -> key code */

const SET_DEF = /** @type {Settings} */ ({});
for (const r of SETS) SET_DEF[r.k] = r.def;
let SET = Object.assign({}, SET_DEF);

// A loop, not find: the frame reads settings every frame, and a closure made at each call was garbage.
function setRow(k) {
  for (let i = 0; i < SETS.length; i++) if (SETS[i].k === k) return SETS[i];
  return undefined;
}

// A setting as a number inside its row's range: stored records are taken as they are, and the newer settings are
// read through this so that a hand-edited value cannot turn the view inside out.
function setNum(k) {
  const r = setRow(k);
  const v = Number(SET[k]);
  if (!Number.isFinite(v)) return r.def;
  if (r.range) return clamp(v, r.range[0], r.range[1]);
  if (r.choice) return clamp(Math.round(v), 0, r.choice.length - 1);
  return v;
}

// A slider's value as players compare it between games: volumes and brightness in percent, the field of view in
// degrees, the sensitivity as a factor.
function setFmt(r, v) {
  if (r.unit === '%') return Math.round(v * 100) + ' %';
  if (r.unit === '°') return Math.round(v) + '°';
  if (r.unit === '×') return v.toFixed(2) + '×';
  throw new Error('setting ' + r.k + ' has no unit to show');
}

// One row per action: name, default key (a physical position, KeyboardEvent.code), the pad button of the standard
// mapping, the groups it belongs to and its label. Two actions of one group never share a key.
const ACTIONS = [
  { a: 'fwd', key: 'KeyW', g: 'play', label: 'Move forward' },
  { a: 'back', key: 'KeyS', g: 'play', label: 'Move back' },
  { a: 'left', key: 'KeyA', g: 'play', label: 'Move left' },
  { a: 'right', key: 'KeyD', g: 'play', label: 'Move right' },
  { a: 'run', key: 'ShiftLeft', pad: 6, g: 'play', label: 'Run' },
  { a: 'light', key: 'KeyF', pad: 3, g: 'play', label: 'Flashlight' },
  { a: 'use', key: 'KeyE', pad: 0, g: 'play', label: 'Interact / hold' },
  { a: 'lookL', key: 'ArrowLeft', g: 'play', label: 'Look left' },
  { a: 'lookR', key: 'ArrowRight', g: 'play', label: 'Look right' },
  { a: 'lookU', key: 'ArrowUp', g: 'play', label: 'Look up' },
  { a: 'lookD', key: 'ArrowDown', g: 'play', label: 'Look down' },
  { a: 'pause', key: 'KeyP', pad: 9, g: 'play watch', label: 'Pause' },
  { a: 'mon', key: 'Space', pad: 3, g: 'watch', label: 'Monitor' },
  { a: 'doorL', key: 'KeyQ', pad: 4, g: 'watch', label: 'Left door (east)' },
  { a: 'doorR', key: 'KeyE', pad: 5, g: 'watch', label: 'Right door (south)' },
  { a: 'camLight', key: 'KeyF', pad: 2, g: 'watch', label: 'Camera light' },
  { a: 'camPrev', key: 'KeyA', pad: 14, g: 'watch', label: 'Previous camera' },
  { a: 'camNext', key: 'KeyD', pad: 15, g: 'watch', label: 'Next camera' },
];
const ACT_BY = {};
for (const r of ACTIONS) ACT_BY[r.a] = r;

// Escape always pauses and cancels; it is never given to an action.
const KEY_CODE = /^(Key[A-Z]|Digit[0-9]|Numpad[0-9A-Za-z]+|F([1-9]|1[0-2])|Arrow(Up|Down|Left|Right)|(Shift|Control|Alt)(Left|Right)|Space|Tab|Enter|Backspace|Backquote|Minus|Equal|BracketLeft|BracketRight|Backslash|Semicolon|Quote|Comma|Period|Slash|IntlBackslash|CapsLock|Insert|Delete|Home|End|PageUp|PageDown)$/;

let BIND = /** @type {Binds} */ ({}); // action -> the key code in force
let HINTV = 0; // grows whenever a hint's key name may have changed, so cached hint lines are rewritten

function shareGroup(a, b) {
  const gb = ACT_BY[b].g.split(' ');
  return ACT_BY[a].g.split(' ').some((g) => gb.includes(g));
}

// The action of a group other than a that holds code, or null.
function bindClash(map, a, code) {
  for (const r of ACTIONS) if (r.a !== a && map[r.a] === code && shareGroup(a, r.a)) return r.a;
  return null;
}

// The bindings in force from a stored map: a code that is not a key, or that another action of the same group
// holds, gives way to the action's default; the defaults never clash, so this settles.
/** @returns {Binds} */
function resolveBinds(stored) {
  const src = stored && typeof stored === 'object' ? stored : {};
  /** @type {Binds} */
  const map = {};
  for (const r of ACTIONS) map[r.a] = typeof src[r.a] === 'string' && KEY_CODE.test(src[r.a]) ? src[r.a] : r.key;
  // Every action of a clash gives way at once, so which one was stored first does not matter.
  for (;;) {
    const give = ACTIONS.filter((r) => map[r.a] !== r.key && bindClash(map, r.a, map[r.a]));
    if (!give.length) return map;
    for (const r of give) map[r.a] = r.key;
  }
}

function applyBinds() {
  BIND = resolveBinds(SET.binds);
  HINTV++;
}

// Binds action a to code; an action of the same group that held it takes a's old key. Returns that action or null.
function rebind(a, code) {
  const old = BIND[a];
  const other = bindClash(BIND, a, code);
  BIND[a] = code;
  if (other) BIND[other] = old;
  HINTV++;
  /** @type {Binds} */
  const keep = {};
  for (const r of ACTIONS) if (BIND[r.a] !== r.key) keep[r.a] = BIND[r.a];
  SET.binds = Object.keys(keep).length ? keep : null;
  return other;
}

applyBinds();

function resetBinds() {
  SET.binds = null;
  applyBinds();
}

// What the keyboard prints on a key, by position; filled from the layout map where the browser offers one.
const KEY_LABEL = { Space: 'Space', ShiftLeft: 'Shift', ShiftRight: 'Right Shift', ControlLeft: 'Ctrl',
  ControlRight: 'Right Ctrl', AltLeft: 'Alt', AltRight: 'Alt Gr', ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←',
  ArrowRight: '→', Enter: 'Enter', Backspace: 'Backspace', Tab: 'Tab', CapsLock: 'Caps Lock', Escape: 'Esc' };
let LAYOUT = null;

function keyName(code) {
  const l = LAYOUT && LAYOUT.get(code);
  if (l && l.trim()) return l.length === 1 ? l.toUpperCase() : l;
  if (KEY_LABEL[code]) return KEY_LABEL[code];
  const m = /^(?:Key|Digit)(.)$/.exec(code);
  if (m) return m[1];
  return code.replace(/^Numpad/, 'Num ');
}

// The name of the key (or, once a pad was the last input, the button) that does action a: every hint asks here.
function keyTxt(a) {
  const r = ACT_BY[a];
  if (PAD.last && r.pad !== undefined) return padName(r.pad);
  return keyName(BIND[a] || r.key);
}

// Hint text with {action} marks filled in with the keys in force: 'Hold {use} to turn a valve'.
function hintTxt(s) {
  return s.replace(/\{(\w+)\}/g, (m, a) => (ACT_BY[a] ? keyTxt(a) : m));
}

function loadLayout() {
  try {
    const kb = navigator.keyboard;
    if (kb && kb.getLayoutMap) kb.getLayoutMap().then((m) => { LAYOUT = m; HINTV++; }, () => {});
  } catch (e) { /* no layout map: labels come from the codes */ }
}
