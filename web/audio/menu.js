// audio/menu.js: the main menu's music (a filtered pad with a slow wah, a sparse echoed motif, a rare
// groan), its on/off button and M key, and the nights rotating behind the menu. Writes MM and MBG,
// and adds the elements mfade, mloc and mmb to the page.

const MSC = [220, 246.9, 261.6, 329.6, 349.2, 415.3, 440, 523.3]; // the scale, Hz
const MOT = [6, 4, 3, 2, 3, 1, 0, 2, 4, 3, 1, 0]; // the motif, as scale indices
// Menu pad: [frequency, wave, gain] into the wah filter.
const MMPAD = [
  [55, 'sine', 0.5],
  [55.6, 'sine', 0.4],
  [82.4, 'triangle', 0.16],
  [110.3, 'sine', 0.1],
  [130.8, 'sine', 0.05],
];

const MM = { want: false, muted: sget('kw_mm') === '0', g: null, dl: null, n: 0, ok: false };
const MBG = { k: 1, busy: false };
let mmTick = 0; // the motif timer, started with the first build

// One overlay element; styles inline, since it exists only for the menu.
function mmEl(tag, id, css) {
  const el = document.createElement(tag);
  el.id = id;
  el.style.cssText = css;
  document.body.appendChild(el);
  return el;
}

const mfade = mmEl('div', 'mfade',
  'position:fixed;inset:0;background:#000;opacity:0;transition:opacity .9s;z-index:15;pointer-events:none');
const mloc = mmEl('div', 'mloc',
  'position:fixed;right:36px;bottom:28px;text-align:right;font:italic 22px Georgia,serif;color:#b9ad92;' +
  'text-shadow:0 2px 12px #000,0 0 3px #000;opacity:0;transition:opacity 1s;z-index:21;pointer-events:none');
const mmb = mmEl('button', 'mmb',
  'position:fixed;right:18px;top:14px;z-index:30;display:none;background:rgba(8,6,4,.6);color:#b9ad92;' +
  "border:1px solid rgba(224,176,74,.4);font:15px 'IBM Plex Mono',monospace;padding:6px 12px;cursor:pointer");

function mmLabel() {
  mmb.textContent = MM.muted ? '♪ Music: off (M)' : '♪ Music: on (M)';
}

// The pad, its wah and the echo: built silent on the first apply with a live context, never torn down.
function mmBuild() {
  const C = AU.ctx;
  MM.g = auGain(C, 0, AU.mus);
  const lp = auFilter(C, 'lowpass', 650, undefined, MM.g);
  for (const [f, type, g] of MMPAD) auVoice(C, f, type, g, lp);
  auLfo(C, 0.07, 260, lp.frequency);
  MM.dl = C.createDelay(2);
  MM.dl.delayTime.value = 0.6;
  MM.dl.connect(auGain(C, 0.45, MM.dl));
  MM.dl.connect(auGain(C, 0.55, MM.g));
  if (!mmTick) mmTick = setInterval(mmNote, 2200);
}

function mmApply() {
  const C = AU.ctx;
  if (!C) return;
  if (!MM.g || MM.g.context !== C) mmBuild();
  MM.g.gain.setTargetAtTime(MM.want && !MM.muted ? 0.6 : 0, C.currentTime, 0.7);
}

function menuMusic(w) {
  MM.want = w;
  mmb.style.display = w ? 'block' : 'none';
  mmLabel();
  mmApply();
}

// One step of the motif: a rest three times in ten, else a note and its octave, echoed.
function mmNote() {
  const C = AU.ctx;
  if (!C || !MM.g || MM.g.context !== C || MM.g.gain.value < 0.03) return;
  if (Math.random() < 0.3) {
    MM.n++;
    return;
  }
  const f = MSC[MOT[MM.n % 12]];
  MM.n++;
  const t = C.currentTime;
  const voices = /** @type {[number, OscillatorType, number][]} */ ([[1, 'sine', 0.13], [2, 'triangle', 0.04]]);
  for (const [mul, type, peak] of voices) {
    const o = C.createOscillator();
    const g = C.createGain();
    o.type = type;
    o.frequency.value = f * mul;
    o.connect(g);
    g.connect(MM.g);
    g.connect(MM.dl);
    g.gain.setValueAtTime(0, t);
    g.gain.linearRampToValueAtTime(peak, t + 0.01);
    g.gain.exponentialRampToValueAtTime(0.0005, t + 1.8);
    o.start(t);
    o.stop(t + 2);
  }
  if (Math.random() < 0.08) mmGroan(t);
}

function mmGroan(t) {
  const C = AU.ctx;
  const o = C.createOscillator();
  const g = auGain(C, 0, MM.g);
  o.type = 'sawtooth';
  o.frequency.setValueAtTime(70, t);
  o.frequency.exponentialRampToValueAtTime(42, t + 3);
  o.connect(auFilter(C, 'lowpass', 180, undefined, g));
  g.gain.setValueAtTime(0, t);
  g.gain.linearRampToValueAtTime(0.12, t + 1);
  g.gain.linearRampToValueAtTime(0, t + 3);
  o.start(t);
  o.stop(t + 3.2);
}

function mmToggle() {
  initAudio();
  MM.muted = !MM.muted;
  sput('kw_mm', MM.muted ? '0' : '1');
  mmLabel();
  mmApply();
  mmb.blur();
}

// Captions and the rotating nights behind the main menu.
function mbCaption(k) {
  mloc.textContent = 'Night ' + k + ' — ' + LV[k - 1].name.split(' — ')[0];
  mloc.style.opacity = 1;
}

function mbLeave() {
  mloc.style.opacity = 0;
  mfade.style.opacity = 0;
}

// The world of night k behind the menu, without its units; level is restored whatever happens.
function mbBuild(k) {
  const keep = level;
  level = k;
  try {
    build();
    for (const e of enemies) world.remove(e.g);
    enemies.length = 0;
  } catch (e) {
    // the menu keeps whatever world it had
  } finally {
    level = keep;
  }
}

function mbNext() {
  if (MBG.busy || state !== 'menu' || !$('#scr').classList.contains('main')) return;
  MBG.busy = true;
  MBG.k = (MBG.k % 5) + 1;
  mfade.style.opacity = 1;
  mloc.style.opacity = 0;
  setTimeout(() => {
    if (state === 'menu') {
      mbBuild(MBG.k);
      mbCaption(MBG.k);
    }
    mfade.style.opacity = 0;
    MBG.busy = false;
  }, 1000);
}

// Gestures: the first press anywhere may make the context, before any other handler sees it.
function mmGesture() {
  if (MM.want && !AU.ctx) initAudio();
}

mmLabel();
mmb.addEventListener('click', (e) => {
  e.stopPropagation();
  mmToggle();
});
addEventListener('pointerdown', mmGesture, true);
addEventListener('keydown', mmGesture, true);
addEventListener('warndone', mmGesture); // the health warning keeps its key from every other handler
addEventListener('keydown', (e) => {
  if (e.code === 'KeyM' && !e.repeat && state === 'menu' && MM.want) mmToggle();
});
// the late start: the first time a context exists, bring the music in
const mmWait = setInterval(() => {
  if (MM.ok || !AU.ctx) return;
  MM.ok = true;
  mmApply();
  clearInterval(mmWait);
}, 400);
setInterval(mbNext, 13000);
