// core/screens.js: the full-screen panel `scr` and every menu drawn on it, the message line, and the clicks and
// slider changes that reach them. Writes pickN and backTo; the moves between states are in core/flow.js.

let pickN = 0;   // data-n of the last clicked button, 0 when it has none
let noteT = 0;   // pending hide timer of the message line

const ROMAN = ['', 'I', 'II', 'III', 'IV', 'V', 'VI'];

function esc(s) {
  return String(s).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

// One button: its action, label, and optional number and class.
function bt(a, label, n, cls) {
  return '<button data-a="' + a + '"' + (n !== undefined && n !== null ? ' data-n="' + n + '"' : '') +
    (cls ? ' class="' + cls + '"' : '') + '>' + label + '</button>';
}

function screen(html, cls) {
  const s = $('#scr');
  s.className = 'on' + (cls ? ' ' + cls : '');
  $('#fmark').style.display = 'none';
  s.innerHTML = html;
  $('#hud').classList.remove('on');
  // the backdrop's night caption belongs to the main menu; elsewhere it would sit over the panel
  if (cls !== 'main') quiet(mbLeave);
  try { document.exitPointerLock(); } catch (e) { /* not locked, or not supported */ }
}

// The actions that lead back from a screen, in the order they are looked for: its Back button, or the death
// screen's Main menu. The main menu has no way back (its Select Night is not one).
const BACK_ACTS = ['back', 'resume', 'closeLetter', 'bsback', 'menu', 'nights'];

function screenBack(box) {
  if (box.classList.contains('main')) return;
  for (const a of BACK_ACTS) {
    const b = /** @type {HTMLElement | null} */ (box.querySelector('[data-a="' + a + '"]'));
    if (b) {
      b.click();
      return;
    }
  }
}

function hideScr() {
  const s = $('#scr');
  s.className = '';
  s.innerHTML = '';
}

function note(t, ms) {
  const n = $('#note');
  n.textContent = t;
  n.classList.add('on');
  clearTimeout(noteT);
  noteT = setTimeout(() => n.classList.remove('on'), ms || 6000);
}

// ---- the screens

function mainMenu() {
  backTo = 'main';
  // a finale won but not yet decided is where the player left off, whatever night is saved
  let cont = '';
  if (FINP) cont = bt('contfin', 'Continue — Finale');
  else if (level > 1 || cyc > 1) cont = bt('cont', 'Continue — Night ' + level);
  screen('<div class="title"><h1>Karrowen</h1><p>Ten years after Mila disappeared.</p></div>' +
    '<div class="menu">' + cont + bt('new', 'New Game') + bt('nights', 'Select Night') + bt('best', 'Bestiary') +
    bt('set', 'Settings') + bt('how', 'Controls') + bt('exit', 'Exit Game') + '</div>' +
    '<div class="foot">Version 1.3 · ' + bt('lic', 'Licences') + '</div>', 'main');
  state = 'menu';
  quiet(() => { menuMusic(true); MBG.k = level; mbCaption(level); });
}

// The control of one settings row: a slider, a check box or a button that steps through the choices.
function setControl(r, i) {
  if (r.range) {
    return '<label>' + r.label + '<output data-v="' + r.k + '">' + setFmt(r, setNum(r.k)) + '</output>' +
      '<input type="range" data-s="' + r.k + '" min="' + r.range[0] + '" max="' + r.range[1] + '" step="' +
      r.range[2] + '" value="' + setNum(r.k) + '"></label>';
  }
  if (r.check) {
    return '<label class="chk"><input type="checkbox" data-s="' + r.k + '"' + (SET[r.k] ? ' checked' : '') + '> ' +
      r.label + '</label>';
  }
  return '<div class="btns">' + bt('setc', r.label + ': ' + r.choice[setNum(r.k)], i) + '</div>';
}

function settingsScr() {
  let html = '', sec = '';
  SETS.forEach((r, i) => {
    if (!r.label) return;
    if (r.sec !== sec) html += (sec ? '</div>' : '') + '<div class="sset"><h3>' + (sec = r.sec) + '</h3>';
    html += setControl(r, i);
    if (r.k === 'post') html += '<div class="btns">' + bt('gfxset', 'Graphics: ' + gfxLabel()) + '</div>';
  });
  screen('<div class="panel wide"><h2>Settings</h2><div class="btns">' + bt('difset', 'Difficulty: ' + DF().name) +
    '</div><div class="sgrid">' + html + '</div></div><div class="btns">' + bt('setreset', 'Reset to defaults') +
    bt('back', 'Back') + '</div></div>');
}

// One row of the Controls screen: the action, its key (a button that binds it) and its pad button.
function bindRow(r) {
  const wait = INP.binding === r.a;
  return '<dt>' + r.label + '</dt><dd>' + bt('bind', wait ? 'Press a key…' : esc(keyName(BIND[r.a])), ACTIONS.indexOf(r),
    'key' + (wait ? ' wait' : '')) + '<span class="padb">' + padName(r.pad) + '</span></dd>';
}

function howScr(msg) {
  const rows = (g) => ACTIONS.filter((r) => r.g.split(' ').includes(g)).map(bindRow).join('');
  screen('<div class="panel wide"><h2>Controls</h2>' +
    '<div class="bmsg">' + esc(msg || (INP.binding ? 'Press a key for ' + ACT_BY[INP.binding].label +
      '. Esc cancels.' : 'Click an action, then press its new key.')) + '</div>' +
    '<div class="sgrid"><div class="sset"><h3>In the dark</h3><dl>' + rows('play') +
    '<dt>Look</dt><dd><span class="key">Mouse</span></dd></dl></div>' +
    '<div class="sset"><h3>Night watch</h3><dl>' + rows('watch') +
    '<dt>Camera 1–6</dt><dd><span class="key">1–6</span></dd></dl></div></div>' +
    '<p>Find 3 fuses, then reach the exit door. Light and noise give you away. ' +
    'When something gets close, your flashlight starts to flicker.</p>' +
    '<div class="btns">' + bt('bindreset', 'Reset to defaults') + bt('back', 'Back') + '</div></div>');
}

// While an action waits for its key, the next key press binds it (Escape cancels) and reaches nothing else.
function bindKey(e) {
  if (!INP.binding) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  const a = INP.binding;
  INP.binding = null;
  if (e.code === 'Escape') return howScr('Cancelled.');
  if (!KEY_CODE.test(e.code)) return howScr('That key cannot be bound.');
  const other = rebind(a, e.code);
  saveSet();
  howScr(other ? ACT_BY[a].label + ' is now ' + keyTxt(a) + '; ' + ACT_BY[other].label + ' moved to ' +
    keyTxt(other) + '.' : ACT_BY[a].label + ' is now ' + keyTxt(a) + '.');
}

function difScr() {
  const rows = DIFS.map((d, i) => {
    const body = d.name + (i === dif ? ' ✓' : '') + '<small>' + d.desc + '</small>';
    if (i === 4 && !EXTU) return '<div class="nrow lock">' + d.name + ' · locked<small>' + d.desc + '</small></div>';
    return bt('dif', body, i, 'drow' + (i === dif ? ' cur' : ''));
  });
  screen('<div class="panel"><h2>Choose difficulty</h2><div class="btns">' + rows.join('') + '</div></div>');
}

function nightCard(i) {
  const open = i <= maxLvl, done = i < maxLvl && i < 6, lv = LV[i - 1];
  const delay = ' style="animation-delay:' + (0.25 + 0.12 * i).toFixed(2) + 's"';
  if (!open) {
    return '<div class="ncard lock"' + delay + '><div class="nnum">' + i + '</div><div class="nst">Sealed</div>' +
      '<div class="nname">██████ ████</div><div class="nobj">Survive night ' + (i - 1) + ' to open this file.</div></div>';
  }
  return '<div class="ncard' + (done ? ' done' : '') + '"' + delay + '><div class="nnum">' + i + '</div>' +
    '<div class="nst">' + (done ? 'Survived' : 'Open') + '</div><div class="nname">' + lv.name + '</div>' +
    '<div class="nobj">' + hintTxt(lv.obj) + '</div><div class="nbts">' + bt('pick', 'Enter', i, 'nbt') +
    (done ? bt('story', 'Read the log', i, 'nbt alt') : '') + '</div></div>';
}

function nightSelect() {
  let cards = '';
  for (let i = 1; i <= 6; i++) cards += nightCard(i);
  screen('<div class="nsel-in"><div class="nsel-k">Karrowen Toys · shift records</div>' +
    '<h2 class="nsel-t">Select night</h2><div class="rule"></div><div class="ncards">' + cards + '</div>' +
    '<div class="nfoot">' + bt('difnight', 'Difficulty: ' + DF().name) + bt('menu', 'Back') + '</div></div>', 'nsel');
}

// A card: { num, tag, title, paras (markup), btns: [{ a, label, n, cls }] }.
function chapScr(c) {
  const paras = c.paras.map((p, j) => '<p style="animation-delay:' + (2.3 + 2.1 * j).toFixed(1) + 's">' + p + '</p>');
  const btns = c.btns.map((b) => bt(b.a, b.label, b.n, b.cls));
  screen('<div class="chap-body" data-a="skipchap"><div class="chap-num">' + c.num + '</div>' +
    '<div class="chap-in"><div class="chap-log">' + c.tag + '</div><h2 class="chap-t">' + c.title + '</h2>' +
    '<div class="chap-rule"></div>' + paras.join('') +
    '<div class="chap-bts" style="animation-delay:' + (2.6 + 2.1 * paras.length).toFixed(1) + 's">' + btns.join('') +
    '</div></div></div>', 'chap');
  quiet(() => tone(46, 6, 0.1, 'sine', 40));
}

// The card of a survived night, without its buttons; the night's end and the night log both show it.
function logCard(n) {
  const e = endsText(n);
  return { num: ROMAN[n], tag: 'Karrowen Toys · incident log 0' + n + ' · 06:00 AM', title: e.title,
    paras: e.paras.map(esc), btns: [] };
}

function storyScr(n) {
  const c = logCard(n);
  c.btns = [{ a: 'nights', label: 'Back to the nights' }];
  chapScr(c);
}

function pauseMenu() {
  backTo = 'pause';
  screen('<div class="panel"><h2>Paused</h2><div class="btns">' + bt('resume', 'Resume') + bt('retry', 'Restart Night') +
    bt('set', 'Settings') + bt('how', 'Controls') + bt('menu', 'Main Menu') + bt('exit', 'Exit Game') +
    '</div></div>', 'pause');
}

function backScr() {
  if (backTo === 'pause') pauseMenu();
  else mainMenu();
}

// The game's terms and the full licences of the engine and the fonts it carries, from the page's inert copy.
function licScr() {
  screen('<div class="panel wide"><h2>Licences</h2><div class="lics" tabindex="0">' + $('#licences').innerHTML +
    '</div><div class="btns">' + bt('back', 'Back') + '</div></div>');
}

function loadFailScr(err) {
  const text = String((err && err.stack) || err).slice(0, 500);
  screen('<div class="panel"><h2>Could not load night ' + level + '</h2><pre class="lerr">' + esc(text) + '</pre>' +
    '<div class="btns">' + bt('menu', 'Back') + '</div></div>');
}

function letterScr(lines) {
  screen('<div class="letter">' + lines.map((l) => '<p>' + esc(l) + '</p>').join('') + '<p class="sig">— M.</p>' +
    bt('closeLetter', hintTxt('Put it away ({use})'), null, 'lclose') + '</div>', 'paper');
}

// ---- events on the panel

// Arrow keys walk the focus through the buttons of the panel, so every screen works without a mouse; the pad walks
// its sliders and check boxes too (sel), and the cinematics' choices (box).
function scrFocusStep(d, sel, box) {
  const bs = Array.from((box || $('#scr')).querySelectorAll(sel || 'button'));
  if (!bs.length) return;
  const i = bs.indexOf(document.activeElement);
  bs[i < 0 ? (d > 0 ? 0 : bs.length - 1) : (i + d + bs.length) % bs.length].focus({ focusVisible: true });
}

$('#scr').addEventListener('click', (e) => {
  const el = e.target.closest('[data-a]');
  if (!el || !e.currentTarget.contains(el)) return;
  pickN = +el.dataset.n || 0;
  act(el.dataset.a);
});

$('#scr').addEventListener('input', (e) => {
  const k = e.target.dataset && e.target.dataset.s;
  if (!k) return;
  SET[k] = e.target.type === 'checkbox' ? (e.target.checked ? 1 : 0) : +e.target.value;
  if (e.target.type === 'range') $('#scr output[data-v="' + k + '"]').textContent = setFmt(setRow(k), setNum(k));
  quiet(applySet);
  saveSet();
});

addEventListener('keydown', bindKey, true);

window.addEventListener('keydown', (e) => {
  // sliders and check boxes keep their own arrow keys; a closed game has no panel left to walk
  if (state === 'exited' || state === 'play' || /** @type {Element} */ (e.target).tagName === 'INPUT' || !$('#scr').classList.contains('on')) return;
  const d = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 }[e.key];
  if (!d) return;
  e.preventDefault();
  scrFocusStep(d);
});
