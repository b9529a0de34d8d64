// core/pad.js: the gamepad (the standard mapping), polled once a frame. In play it adds its sticks and buttons to
// the intent and presses the actions; elsewhere it walks a visible focus through the screens and the cinematics'
// choices (A picks, B goes back), skips what can be skipped, rumbles on the kill and the scares, and tells the hints
// whether a pad or the keyboard and mouse were used last. Writes PAD.

// Button names of the standard mapping, by index, as the hints and the Controls screen show them.
const PAD_NAMES = ['A', 'B', 'X', 'Y', 'LB', 'RB', 'LT', 'RT', 'Back', 'Start', 'L3', 'R3', 'D-pad up',
  'D-pad down', 'D-pad left', 'D-pad right'];
const PB = { A: 0, B: 1, START: 9, UP: 12, DOWN: 13, LEFT: 14, RIGHT: 15 };
const PB_N = 16;

const PAD_DEAD = 0.18;   // worn sticks rest a little off centre; inside this they count as let go
const PAD_LOOK = 2.8;    // radians per second with the right stick pushed fully, at sensitivity 1
const PAD_NAV = 0.5;     // a stick pushed this far moves the focus of a screen
const NAV_FIRST = 420, NAV_REPEAT = 150; // ms: a held direction steps once, then repeats after a pause

// What B presses on a screen: the first of these it has (Back, Resume, the letter, the bestiary, the menus).
const PAD_SCR = 'button, input';
// States whose screen on #scr the focus walks.
const PAD_MENU = ['menu', 'pause', 'read', 'best', 'card', 'dead'];

const PAD = {
  last: false,         // the pad was the last input used: the hints name its buttons
  used: false,         // a pad was used since the page opened: it may rumble
  n: 0,                // pads with the standard mapping at the last poll
  down: new Array(PB_N).fill(false), was: new Array(PB_N).fill(false), // buttons held now and a frame ago
  mx: 0, my: 0, lx: 0, ly: 0, // the move and look sticks, after the dead zone
  dir: '', navT: 0,    // the direction held on a screen and when it steps again
  el: null, key: '',   // the control that had the focus, to find it again when its screen is redrawn
  warn: true,          // the health warning may still wait for its key
  st: { x: 0, y: 0 },
};

// The health warning (web/index) is up until its key; it lets go of the pointer when dismissed.
function warnUp() {
  const w = document.getElementById('warn_scr');
  return !!w && w.style.pointerEvents !== 'none';
}

function padName(i) {
  return i === undefined ? '' : PAD_NAMES[i];
}

// ---- reading the pads

// A stick with a round dead zone; the rest of its travel is stretched back to 0..1, so a slow push starts slow.
function stickDZ(x, y, out) {
  const m = hyp(x, y);
  if (!(m > PAD_DEAD)) {
    out.x = out.y = 0;
    return out;
  }
  const k = (Math.min(1, m) - PAD_DEAD) / (1 - PAD_DEAD) / m;
  out.x = x * k;
  out.y = y * k;
  return out;
}

// The way a screen's focus is pushed: the D-pad, else the left stick past halfway; '' when neither.
function navDir(down, mx, my) {
  if (down[PB.UP]) return 'up';
  if (down[PB.DOWN]) return 'down';
  if (down[PB.LEFT]) return 'left';
  if (down[PB.RIGHT]) return 'right';
  if (Math.max(Math.abs(mx), Math.abs(my)) < PAD_NAV) return '';
  if (Math.abs(my) >= Math.abs(mx)) return my < 0 ? 'up' : 'down';
  return mx < 0 ? 'left' : 'right';
}

// Every connected pad with the standard mapping counts: their buttons add up and their sticks add up, so an idle
// second pad changes nothing. Returns how many there are.
function padPoll() {
  let list = null;
  try {
    list = navigator.getGamepads ? navigator.getGamepads() : null;
  } catch (e) { /* refused: no pad */ }
  const w = PAD.was;
  PAD.was = PAD.down;
  PAD.down = w;
  w.fill(false);
  let n = 0, mx = 0, my = 0, lx = 0, ly = 0;
  for (let i = 0; list && i < list.length; i++) {
    const p = list[i];
    if (!p || !p.connected || p.mapping !== 'standard') continue;
    n++;
    for (let b = 0; b < PB_N && b < p.buttons.length; b++) {
      const bt = p.buttons[b];
      if (bt && (bt.pressed || bt.value > 0.5)) w[b] = true;
    }
    const a = p.axes;
    stickDZ(+a[0] || 0, +a[1] || 0, PAD.st);
    mx += PAD.st.x;
    my += PAD.st.y;
    stickDZ(+a[2] || 0, +a[3] || 0, PAD.st);
    lx += PAD.st.x;
    ly += PAD.st.y;
  }
  // a pad that appears with a button held has not pressed it
  if (n > PAD.n) for (let b = 0; b < PB_N; b++) PAD.was[b] = PAD.was[b] || w[b];
  PAD.mx = clamp(mx, -1, 1);
  PAD.my = clamp(my, -1, 1);
  PAD.lx = clamp(lx, -1, 1);
  PAD.ly = clamp(ly, -1, 1);
  return n;
}

function hit(b) {
  return PAD.down[b] && !PAD.was[b];
}

function padActive() {
  if (PAD.mx || PAD.my || PAD.lx || PAD.ly) return true;
  for (let b = 0; b < PB_N; b++) if (hit(b)) return true;
  return false;
}

// The hints follow the input used last; the objective line is written once, so it is written again.
function inputKind(pad) {
  if (PAD.last === pad) return;
  PAD.last = pad;
  if (state === 'play' || state === 'pause' || state === 'read') setObj();
}

// ---- the frame

// Once a frame, in every state: the pad does what its buttons mean where the player is.
function padTick(now, dt) {
  const n = padPoll();
  const lost = n < PAD.n;
  PAD.n = n;
  // a pad pulled out (or a flat battery) in play stops the night, as losing the window does
  if (lost && state === 'play') pauseGame();
  if (!n) return;
  if (PAD.warn) PAD.warn = warnUp();
  if (padActive()) {
    PAD.used = true;
    inputKind(true);
  }
  if (PAD.warn) {
    if (hit(PB.A) || hit(PB.START)) warnKey();
    return;
  }
  if (state === 'play') padPlay(dt);
  else if (state === 'cine') {
    if ((hit(PB.A) || hit(PB.START)) && cineSkip) cineSkip();
  } else if (state === 'fin') padFin(now);
  else if (state === 'pause' && hit(PB.START)) resumeGame();
  else if (PAD_MENU.includes(state)) padMenu(now);
}

// The health warning takes any key; A or Start is that key.
function warnKey() {
  dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true }));
}

// This frame's moves for the intent: the left stick walks, slower when pushed part way; LT runs, A holds.
function padIntent() {
  if (!PAD.n) return;
  IN.fwd = clamp(IN.fwd - PAD.my, -1, 1);
  IN.side = clamp(IN.side + PAD.mx, -1, 1);
  IN.run = IN.run || PAD.down[ACT_BY.run.pad];
  IN.use = IN.use || PAD.down[ACT_BY.use.pad];
}

function inMode(r, g) {
  return r.g.split(' ').includes(g);
}

function padPlay(dt) {
  // the stick's push is squared for the look, so that small corrections stay small
  if (!camOn) {
    const k = PAD_LOOK * setNum('sens') * dt * hyp(PAD.lx, PAD.ly);
    if (k) lookBy(PAD.lx * k, PAD.ly * k);
  }
  const g = camNight ? 'watch' : 'play';
  for (const r of ACTIONS) {
    if (r.pad === undefined || !hit(r.pad) || !inMode(r, g)) continue;
    press(r.a);
    if (state !== 'play') return;
  }
  // the interact and flashlight buttons also cut a web, as their keys do
  if (!camNight && (hit(ACT_BY.use.pad) || hit(ACT_BY.light.pad))) netCutPress();
}

// ---- the focus on a screen

// A held direction steps at once, then repeats after a pause: one step per press, a run when held.
function navStep(now) {
  const d = navDir(PAD.down, PAD.mx, PAD.my);
  if (d !== PAD.dir) {
    PAD.dir = d;
    PAD.navT = now + NAV_FIRST;
    return d;
  }
  if (!d || now < PAD.navT) return '';
  PAD.navT = now + NAV_REPEAT;
  return d;
}

function ctlKey(el) {
  return (el.dataset.s || '') + '|' + (el.dataset.a || '') + '|' + (el.dataset.n || '');
}

// The focused control, remembered by what it does, as a redraw makes it anew.
function focusSeen(el) {
  if (el === PAD.el) return;
  PAD.el = el;
  PAD.key = ctlKey(el);
}

function padFocus(el) {
  el.focus({ focusVisible: true });
  focusSeen(el);
}

// While the pad leads, a screen always has a focused control: the one focused before it was redrawn, the one
// marked as chosen, or the first. True when the focus was placed now: the press that made it appear does no more.
function padFocusKeep(box, sel) {
  const el = document.activeElement;
  if (el && el !== box && box.contains(el)) {
    focusSeen(el);
    return false;
  }
  if (!PAD.last) return false;
  const all = box.querySelectorAll(sel);
  if (!all.length) return false;
  let pick = null;
  for (const c of all) if (ctlKey(c) === PAD.key) pick = c;
  pick = pick || box.querySelector('button.cur, button.on') || all[0];
  for (const c of all) if (!c.hasAttribute('tabindex') && !c.matches(PAD_SCR)) c.tabIndex = -1;
  padFocus(pick);
  return true;
}

// One step of a slider, through the same input event the mouse sends.
function slide(el, s) {
  const st = +el.step || 1;
  const v = clamp(+el.value + s * st, +el.min, +el.max);
  if (v === +el.value) return;
  el.value = String(v);
  el.dispatchEvent(new Event('input', { bubbles: true }));
}

function padMenu(now) {
  const box = $('#scr');
  if (!box.classList.contains('on')) return;
  const placed = padFocusKeep(box, PAD_SCR);
  const d = navStep(now);
  if (placed) return;
  if (d) padMove(box, d);
  if (hit(PB.A)) padConfirm(box);
  else if (hit(PB.B)) screenBack(box);
}

// Up and down walk the controls; left and right move a slider or step a choice, else walk too.
function padMove(box, d) {
  const el = /** @type {HTMLInputElement} */ (document.activeElement);
  const s = d === 'up' || d === 'left' ? -1 : 1;
  if ((d === 'left' || d === 'right') && el && box.contains(el)) {
    if (el.type === 'range') return slide(el, s);
    if (el.dataset.a === 'setc') return stepChoice(el, s);
  }
  scrFocusStep(s, PAD_SCR);
  const f = /** @type {HTMLElement} */ (document.activeElement);
  focusSeen(f);
  // in the bestiary the unit under the focus is shown at once
  if (state === 'best' && /^bs\d$/.test(f.dataset.a || '') && !f.classList.contains('on')) f.click();
}

// A choice button steps forward on a click; back is the other way round the ring.
function stepChoice(el, s) {
  const r = SETS[+el.dataset.n];
  const times = s > 0 ? 1 : r.choice.length - 1;
  for (let i = 0; i < times; i++) {
    const b = $('#scr').querySelector('button[data-a="setc"][data-n="' + el.dataset.n + '"]');
    if (b) b.click();
  }
}

// A clicks the focused control; on a chapter card the first A shows the whole card, as a click on it does.
function padConfirm(box) {
  const chap = box.querySelector('[data-a="skipchap"]');
  if (chap && !box.classList.contains('fast')) {
    chap.click();
    return;
  }
  const el = /** @type {HTMLElement} */ (document.activeElement);
  if (el && el !== box && box.contains(el)) el.click();
}

// ---- cinematics

// A scene or the credits: A is a click where nothing has an action. A decision or the end card: the focus walks
// what can be picked, and A clicks it, so it goes where the mouse's click goes.
function padFin(now) {
  const F = FIN;
  if (!F) return;
  if (F.phase === 'scenes' || F.phase === 'credits') {
    if (hit(PB.A)) FINEL.click();
    return;
  }
  const sel = FINEL.querySelector('.xok') ? '.xok' : '[data-a]';
  const placed = padFocusKeep(FINEL, sel);
  const d = navStep(now);
  if (placed) return;
  if (d) {
    scrFocusStep(d === 'up' || d === 'left' ? -1 : 1, sel, FINEL);
  }
  const el = /** @type {HTMLElement} */ (document.activeElement);
  if (hit(PB.A) && el && el !== FINEL && FINEL.contains(el)) el.click();
}

// ---- rumble

// A pad that can rumble does, when the player has not turned it off; a pad that refuses is left alone.
function rumble(strong, weak, ms) {
  if (!PAD.used || !setNum('rumble')) return;
  let list = null;
  try {
    list = navigator.getGamepads();
  } catch (e) { return; }
  for (let i = 0; list && i < list.length; i++) {
    const v = list[i] && list[i].connected && list[i].vibrationActuator;
    if (!v) continue;
    try {
      const q = v.playEffect('dual-rumble', { startDelay: 0, duration: ms, strongMagnitude: strong, weakMagnitude: weak });
      if (q && q.catch) q.catch(() => {});
    } catch (e) { /* this pad cannot rumble */ }
  }
}

// ---- the other inputs

// A key, a click or a real mouse movement hands the hints back to the keyboard and mouse.
function keyMouseUsed() {
  inputKind(false);
}

addEventListener('keydown', keyMouseUsed, true);
addEventListener('pointerdown', keyMouseUsed, true);
addEventListener('mousemove', (e) => { if (Math.abs(e.movementX) + Math.abs(e.movementY) > 2) inputKind(false); });
