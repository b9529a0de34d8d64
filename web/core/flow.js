// core/flow.js: the moves between states: the actions behind every button (`act`), starting a night, pause,
// letters, the intro trailer, pointer lock and closing the game. Writes state, cineSkip and the pending follow-ups.

let difNext = null;   // what choosing a difficulty leads to; null means the main menu
let cineSkip = null;  // finishes the running trailer at once; null when nothing can be skipped
let nightT = [];      // the night's pending one-shot timers (intro line, night-2 letter)

// The seven captions of the intro trailer: title, subtitle, time on screen (ms) and the sound at its start.
const TRAILER = [
  { t: 'KARROWEN TOYS', s: 'Est. 1987', ms: 3400, fx: () => noise(1.8, 0.3, 120, 0.7, 'lowpass') },
  { t: 'Ten years ago the factory closed overnight.', s: 'Nobody ever said why.', ms: 4200 },
  { t: 'Your sister Mila worked the night shift.', s: 'She never came home.', ms: 4200,
    fx: () => tone(70, 1.6, 0.3, 'sine', 40) },
  { t: 'Tonight, a work order.', s: 'Unsigned. Double pay.', ms: 4000 },
  { t: 'Restore the power.', s: 'Find three fuses, then reach the exit door before dawn.', ms: 4600,
    fx: () => { thump(0.5); noise(0.4, 0.3, 200, 1, 'lowpass'); } },
  { t: 'Light and noise draw them in.', s: 'Don\'t run unless you must.', ms: 4200 },
  { t: 'The toys never stopped working.', s: '', ms: 3000,
    fx: () => { $('#cine .eyes').classList.add('on'); sting(); } },
];

// Sound, pointer lock and full screen may fail or be missing; the game goes on without them.
function quiet(f) {
  try { f(); } catch (e) { console.warn('ignored:', e && e.message); }
}

function clearKeys() {
  for (const k in keys) keys[k] = 0;
}

function hudOn(on) {
  $('#hud').classList.toggle('on', on);
}

// ---- actions

const ACTS = {
  new: () => {
    level = 1; cyc = 1; maxLvl = 1; NC = 0; RD = 0;
    saveProg();
    saveFin(0);
    difNext = () => {
      quiet(() => { menuMusic(false); mbLeave(); });
      playTrailer(startNight);
    };
    difScr();
  },
  dif: () => {
    dif = clamp(pickN, 0, EXTU ? 4 : 3);
    saveDif();
    const f = difNext || mainMenu;
    difNext = null;
    f();
  },
  difset: () => { difNext = settingsScr; difScr(); },
  difnight: () => { difNext = nightSelect; difScr(); },
  gfxset: () => { gfxSet(SET.gfx >= 3 ? 0 : SET.gfx + 1); settingsScr(); },
  setc: () => {
    const r = SETS[pickN];
    SET[r.k] = (setNum(r.k) + 1) % r.choice.length;
    saveSet();
    quiet(applySet);
    settingsScr();
  },
  // every setting the settings screen shows goes back to its default; the keys have their own reset on Controls
  setreset: () => {
    for (const r of SETS) if (r.label) SET[r.k] = r.def;
    if (SET.gfx !== SET_DEF.gfx) gfxSet(SET_DEF.gfx);
    saveSet();
    quiet(applySet);
    settingsScr();
  },
  bind: () => {
    INP.binding = ACTIONS[pickN].a;
    howScr();
  },
  bindreset: () => {
    INP.binding = null;
    resetBinds();
    saveSet();
    howScr('Every key is back to its default.');
  },
  cont: () => startNight(),
  contfin: () => finResume(),
  retry: () => startNight(),
  next: () => startNight(),
  nights: () => nightSelect(),
  pick: () => {
    if (pickN < 1 || pickN > maxLvl) return;
    // a night picked instead of a waiting finale leaves the finale: Continue continues one thing
    level = pickN;
    saveProg();
    saveFin(0);
    startNight();
  },
  story: () => storyScr(pickN),
  skipchap: () => $('#scr').classList.add('fast'),
  set: () => settingsScr(),
  how: () => howScr(),
  back: () => { INP.binding = null; backScr(); },
  resume: () => resumeGame(),
  closeLetter: () => closeLetter(),
  best: () => openBest(),
  bsback: () => closeBest(),
  free: () => endingA(),
  sacrifice: () => endingE(),
  nothing: () => nightSix(),
  true: () => endingC(),
  alone: () => endingD(),
  menu: () => {
    state = 'menu';
    quiet(() => audFear(0, false, 0));
    build();
    mainMenu();
  },
  lic: () => licScr(),
  exit: () => exitGame(),
};

function act(a) {
  quiet(initAudio);
  if (ACTS[a]) ACTS[a]();
  else if (/^bs\d$/.test(a)) bsShow(+a[2]);
}

// ---- a night

function nightLine() {
  return 'Night ' + level + ' · ' + LV[level - 1].name + ' · ' + DF().name + (cyc > 1 ? ' · loop ' + cyc : '');
}

function startNight() {
  quiet(() => { menuMusic(false); mbLeave(); });
  quiet(initAudio);
  quiet(applySet);
  nightT.forEach(clearTimeout);
  nightT = [];
  try {
    build();
    warmNight();
  } catch (e) {
    state = 'menu';
    loadFailScr(e);
    return;
  }
  hideScr();
  state = 'play';
  hudOn(true);
  if (camNight) warmOvl();
  camOvl();
  $('#night').textContent = nightLine();
  setObj();
  showIntro();
  nightT.push(setTimeout(() => { if (state === 'play') note(hintTxt(INTRO[level - 1]), 8000); }, 2600));
  if (level === 2) nightT.push(setTimeout(() => { if (state === 'play' && camNight) openLetter(1); }, 12000));
  lock();
}

function showIntro() {
  const el = $('#intro');
  el.querySelector('h1').textContent = 'Night ' + level + (cyc > 1 ? ' · loop ' + cyc : '');
  el.querySelector('.sub').textContent = LV[level - 1].name + ' · 12:00 AM';
  el.classList.remove('show');
  void el.offsetWidth;  // restart the animation from its first frame
  el.classList.add('show');
}

// ---- pause

function pauseGame() {
  if (state !== 'play') return;
  state = 'pause';
  clearKeys();
  quiet(() => AU.ctx && AU.ctx.suspend());
  pauseMenu();
}

function resumeGame() {
  hideScr();
  hudOn(true);
  setObj(); // the keys it names may have been rebound meanwhile
  state = 'play';
  quiet(initAudio);
  lock();
}

// ---- letters

function openLetter(i) {
  state = 'read';
  clearKeys();
  quiet(() => tone(300, 0.2, 0.12, 'triangle'));
  if (i < 5) {
    RD |= 1 << i;
    saveProg();
  }
  letterScr(LET()[i]);
}

function closeLetter() {
  if (state !== 'read') return;
  hideScr();
  hudOn(true);
  state = 'play';
  quiet(() => tone(220, 0.15, 0.1, 'triangle'));
  lock();
}

// ---- the intro trailer

function playTrailer(after) {
  quiet(initAudio);
  quiet(applySet);
  state = 'cine';
  hideScr();
  hudOn(false);
  const c = $('#cine');
  c.innerHTML = '<div class="cl"><b></b><i></i></div><div class="eyes"><i></i><i></i></div>' +
    '<div class="skip">' + (PAD.last ? 'Press ' + padName(PB.A) + ' to skip' : 'Click or press Space to skip') + '</div>';
  c.classList.add('on');
  const timers = [];
  let done = false;
  const finish = () => {
    if (done) return;
    done = true;
    timers.forEach(clearTimeout);
    cineSkip = null;
    c.classList.remove('on');
    c.innerHTML = '';
    after();
  };
  cineSkip = finish;
  let t = 0;
  TRAILER.forEach((k) => {
    timers.push(setTimeout(() => caption(k), t));
    t += k.ms;
  });
  timers.push(setTimeout(finish, t));
}

function caption(k) {
  const cl = $('#cine .cl');
  cl.querySelector('b').textContent = k.t;
  cl.querySelector('i').textContent = k.s;
  cl.style.setProperty('--d', k.ms + 'ms');
  cl.classList.remove('in');
  void cl.offsetWidth;  // restart the entrance for every caption
  cl.classList.add('in');
  if (k.fx) quiet(k.fx);
}

$('#cine').addEventListener('click', () => { if (cineSkip) cineSkip(); });

// ---- closing the game

function exitGame() {
  state = 'exited';
  quiet(() => audFear(0, false, 0));
  quiet(() => AU.ctx && AU.ctx.close());
  quiet(() => document.exitPointerLock());
  quiet(() => { if (document.fullscreenElement) document.exitFullscreen().catch(() => {}); });
  quiet(() => R.setAnimationLoop(null));
  document.body.innerHTML = '<div style="position:fixed;inset:0;background:#000;display:flex;align-items:center;' +
    'justify-content:center;text-align:center;color:#6b6358;font:16px serif;line-height:1.6">' +
    '<div>Game closed.<br>You can close this tab, or refresh the page to play again.</div></div>';
  quiet(() => window.close());
}
