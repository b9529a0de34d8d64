// units/watch.js: night 2, the night watch: the power, the two doors, the camera monitor and its overlay,
// the units' walk to the doors and their kill, the office view and sound, its status line and the clock to 6 AM.
// Writes pwr, camOn, camIdx, camLt, camSaved, camShown, the doors' state, the units' watch fields, fear and the view.

const NT = 200; // seconds of play from midnight to 6 AM

let camNight = false;                    // night 2 is played from the office; build() sets it per night

let camLt = false;                       // the camera light; kept across nights and retries
let camSaved = { yaw: Math.PI, pitch: 0 }; // the office look direction while the monitor is up
let camShown = -1;                       // the camera whose labels are on screen, -1 with the monitor down

// Power use in percent a second, before the difficulty factor.
const PWR_IDLE = 0.11, PWR_DOOR = 0.28, PWR_MON = 0.1, PWR_LIGHT = 0.12;
const DOOR_RATE = 2.6;   // panel travel per second: 0.385 s end to end
const EYE = 1.6;
const OFF_CONE = 0.46;   // the flashlight's own cone, which the office view gives back
const CAM_CONE = 0.95, CAM_LIGHT = 3.4;
const SCR_ON = [0.75, 0.95, 0.8], SCR_OFF = [0.45, 0.55, 0.47];
const KILL_IN = 1.3;     // how far inside the office a killer stands
const OVL_WARM = 3;      // frames of play the overlay is drawn faintly at a night's start

// The overlay, the status line and the labels, made once below; warm: frames left of the overlay's warm-up.
const WV = { ov: null, name: null, list: null, hud: null, ent: [], txt: ['', '', '', ''], cls: ['', '', '', ''],
  sig: -1, warm: 0 };

// ---- the screen elements -------------------------------------------------------------------

const WATCH_CSS = `
#camov { position: absolute; inset: 0; display: none; pointer-events: none;
  background: repeating-linear-gradient(to bottom, rgba(0,0,0,.16) 0 2px, transparent 2px 4px),
    radial-gradient(ellipse at center, rgba(30,255,120,.05) 40%, rgba(0,0,0,.55) 100%);
  box-shadow: inset 0 0 0 10px rgba(0,0,0,.6); }
#camov.on { display: block; }
#camov.warm { display: block; opacity: .01; }
#camname, #camrec { position: absolute; top: 70px; font: 600 22px var(--mono); color: #9dffb8;
  text-shadow: 0 0 6px #000; letter-spacing: .12em; }
#camname { left: 36px; }
#camrec { right: 40px; color: #cfe8d8; }
#camlist { position: absolute; left: 36px; bottom: 150px; display: flex; gap: 8px; font: 600 15px var(--mono);
  color: #9dffb8; }
#camlist span { border: 1px solid rgba(157,255,184,.5); padding: 4px 9px; background: rgba(0,0,0,.5); }
#camlist span.on { background: rgba(157,255,184,.9); color: #041008; }
#nhud { position: absolute; left: 0; right: 0; bottom: 22px; display: none; flex-wrap: wrap-reverse;
  justify-content: center; gap: 8px 28px;
  font: 600 17px var(--mono); color: var(--paper); text-shadow: 0 0 6px #000; }
#nhud.on { display: flex; }
#nhud span { white-space: nowrap; background: rgba(6,4,3,.65); padding: 8px 14px; border: 1px solid rgba(227,167,58,.35); }
#nhud span.cl { border-color: var(--amber); color: var(--amber); }
#nhud span.low { color: var(--amber); }
`;

function mkWatchEls() {
  const st = document.createElement('style');
  st.textContent = WATCH_CSS;
  document.head.appendChild(st);
  const hud = $('#hud');
  const ov = document.createElement('div');
  ov.id = 'camov';
  ov.innerHTML = '<div id="camname"></div><div id="camrec">● LIVE</div><div id="camlist"></div>';
  hud.appendChild(ov);
  const nh = document.createElement('div');
  nh.id = 'nhud';
  for (let i = 0; i < 4; i++) WV.ent.push(nh.appendChild(document.createElement('span')));
  hud.appendChild(nh);
  WV.ov = ov;
  WV.name = $('#camname');
  WV.list = $('#camlist');
  WV.hud = nh;
  }

mkWatchEls();

// ---- small helpers -------------------------------------------------------------------------

function doorsShut() {
  return (DOORS[0] && DOORS[0].closed ? 1 : 0) + (DOORS[1] && DOORS[1].closed ? 1 : 0);
}

// Percent a second the office draws now, with the difficulty's factor.
function pwrUse() {
  const mon = camOn ? PWR_MON + (camLt ? PWR_LIGHT : 0) : 0;
  return (PWR_IDLE + PWR_DOOR * doorsShut() + mon) * DF().pwr;
}

function flatTo(p, x, z) {
  return hyp(p.x - x, p.z - z);
}

// ---- the view ------------------------------------------------------------------------------

// The office seen from the seat: no flashlight, the night's fog, the dimmed room. Takes effect at once
// whenever the monitor goes down, so nothing of the camera's lighting outlasts it.
function officeLook() {
  spot.angle = OFF_CONE;
  spot.penumbra = 1;
  spot.intensity = 0;
  if (sc.fog) /** @type {THREE.FogExp2} */ (sc.fog).density = nightRow().fd;
  amb.intensity = pwr > 0 ? 0.6 * baseAmb : 0.04;
  if (OFFSCR) OFFSCR.material.color.setRGB(...SCR_OFF);
  camShown = -1;
}

function camLook() {
  spot.angle = CAM_CONE;
  spot.penumbra = 1;
  spot.intensity = camLt ? CAM_LIGHT : 0;
  if (sc.fog) /** @type {THREE.FogExp2} */ (sc.fog).density = 0.018;
  amb.intensity = 1.7;
  if (OFFSCR) OFFSCR.material.color.setRGB(...SCR_ON);
  if (camShown !== camIdx) camLabels();
}

function camLabels() {
  camShown = camIdx;
  WV.name.textContent = 'CAM ' + (camIdx + 1) + ' — ' + CAMS[camIdx].n;
  let h = '';
  for (let i = 0; i < 6; i++) h += '<span' + (i === camIdx ? ' class="on"' : '') + '>' + (i + 1) + '</span>';
  WV.list.innerHTML = h;
}

function applyCam() {
  const c = CAMS[camIdx];
  cam.position.set(c.x, c.y, c.z);
  yaw = c.yaw;
  pitch = c.pitch;
}

// Back in the seat, looking where the player looked before raising the monitor.
function monDown() {
  camOn = false;
  cam.position.set(OFF.x, EYE, OFF.z);
  yaw = camSaved.yaw;
  pitch = camSaved.pitch;
  officeLook();
}

function toggleMon() {
  if (!camNight || pwr <= 0) return;
  if (camOn) {
    monDown();
    tone(400, 0.08, 0.1, 'square');
  } else {
    camSaved.yaw = yaw;
    camSaved.pitch = pitch;
    camOn = true;
    applyCam();
    tone(700, 0.08, 0.1, 'square');
  }
}

function setCam(i) {
  if (!camOn) return;
  camIdx = ((i % 6) + 6) % 6;
  applyCam();
  tone(520, 0.05, 0.08, 'square');
}

// The overlay while the monitor is up; the status line while night 2 is in play.
function camOvl() {
  WV.ov.classList.toggle('on', camOn);
  WV.ov.classList.toggle('warm', !camOn && WV.warm > 0);
  WV.hud.classList.toggle('on', camNight && state === 'play');
  // In the office the battery bars show the power; nobody runs, so stamina goes, and the status line moves aside.
  $('#hud').classList.toggle('watch', camNight);
  // A night left with the monitor up (retry, menu) must not hand its wide cone to the next one.
  if (!camOn) spot.angle = OFF_CONE;
}

// The overlay and its labels are drawn all but transparent over a night's first frames, so the browser makes
// their gradients, shadows and letters ready then: the first raising of the monitor took a long frame for it.
function warmOvl() {
  WV.warm = OVL_WARM;
  camLabels();
}

// ---- the doors -----------------------------------------------------------------------------

function toggleDoor(i) {
  if (!camNight || pwr <= 0) return;
  const d = DOORS[i];
  d.closed = !d.closed;
  d.slam = false;
  if (d.closed) tone(220, 0.45, 0.12, 'sawtooth', 70);
  else tone(150, 0.45, 0.12, 'sawtooth', 260);
  noise(0.25, 0.08, 900, 1);
}

// An open shutter lies wholly above the ceiling: drawn, and in the flashlight's shadow pass, it changed no pixel.
function doorY(d) {
  d.mesh.position.y = 5.0 - 3.4 * d.p;
  d.mesh.visible = d.p > 0;
}

function doorAnim(dt) {
  for (const d of DOORS) {
    const to = d.closed ? 1 : 0;
    d.p = d.p < to ? Math.min(to, d.p + DOOR_RATE * dt) : Math.max(to, d.p - DOOR_RATE * dt);
    doorY(d);
    if (d.closed && d.p >= 1 && !d.slam) {
      d.slam = true;
      thump(0.7);
      noise(0.3, 0.2, 250, 1);
      shake = Math.max(shake, 0.012);
    }
  }
}

// ---- the units -----------------------------------------------------------------------------

/** @param {Unit} e */
function roamAgain(e, tm) {
  e.cs = 'roam';
  e.tm = tm;
  e.tgt = roamCell();
}

/** @param {Unit} e */
function goDoor(e) {
  e.cs = 'approach';
  e.side = Math.random() < 0.5 ? 0 : 1;
}

// Chance that a roaming unit heads for a door when it next decides.
/** @param {Unit} e */
function approachChance(e, q) {
  if (elapsed < 25 / DF().agg) return 0;
  return Math.min(0.92, (0.05 + 0.8 * q) * DF().agg) * (e.kind === 'mobile' ? 0.9 : 1);
}

/** @param {Unit} e */
function roamTick(e, dt, q) {
  if (step(e, e.tgt[0], e.tgt[1], dt, 0.8 * e.speed)) e.tgt = roamCell();
  e.tm -= dt;
  if (e.tm <= 0) {
    if (Math.random() < approachChance(e, q)) goDoor(e);
    else {
      e.tgt = roamCell();
      e.tm = rr(9, 16) - 4 * q;
    }
  }
  animE(e, dt, true);
}

/** @param {Unit} e */
function approachTick(e, dt, ramp) {
  const d = DOORS[e.side];
  if (step(e, d.out.x, d.out.y, dt, e.speed * (pwr > 0 ? ramp : 1.6))) {
    e.cs = 'wait';
    e.w = rr(2.6, 4);
    e.cw = 0;
    e.kn = 0;
  }
  animE(e, dt, true);
}

function knock() {
  hearCap('knock', 'Knocking at a door', 0.2, RANK_UNIT);
  noise(0.12, 0.28, 500, 1);
  tone(85, 0.2, 0.28, 'square');
}

// At the door: a shut door (with power) holds it off and it knocks; an open one lets its patience run out.
/** @param {Unit} e */
function waitTick(e, dt, q) {
  const d = DOORS[e.side];
  e.g.rotation.y = Math.atan2(-d.dir.x, -d.dir.y);
  animE(e, dt, false);
  if (d.closed && pwr > 0) {
    e.cw += dt;
    e.w = Math.max(e.w, rr(2.6, 4));
    e.kn -= dt;
    if (e.kn <= 0) {
      knock();
      e.kn = rr(1.3, 2.6);
    }
    if (e.cw > e.leave) {
      roamAgain(e, rr(10, 16) - 5 * q);
      e.cw = 0;
      e.leave = rr(5, 9);
    }
    return;
  }
  e.w -= dt;
  if (e.w <= 0) camKill(e, d);
}

function camAI(dt) {
  const q = elapsed / NT;
  const ramp = 1 + Math.min(0.7, 0.9 * q);
  for (const e of enemies) {
    if (state !== 'play') return;
    if (!e.cs) {
      roamAgain(e, rr(16, 26));
      e.leave = rr(5, 9);
    }
    if (e.cs === 'kill') continue;
    if (e.kind === 'mobile' && (e.cs === 'approach' || e.cs === 'wait')) {
      mbTune(e, dt, flatTo(e.g.position, OFF.x, OFF.z));
    }
    if (pwr <= 0 && e.cs === 'roam') goDoor(e);
    if (e.cs === 'roam') roamTick(e, dt, q);
    else if (e.cs === 'approach') approachTick(e, dt, ramp);
    else waitTick(e, dt, q);
  }
}

// The unit comes through its door: panels snap to where they were going, the view drops to the seat.
/** @param {Unit} e */
function camKill(e, d) {
  e.cs = 'kill';
  for (const o of DOORS) {
    o.p = o.closed ? 1 : 0;
    doorY(o);
  }
  monDown();
  camOvl();
  e.g.position.set(OFF.x + KILL_IN * d.dir.x, 0, OFF.z + KILL_IN * d.dir.y);
  die(e);
  camOvl();
}

// ---- the frame -----------------------------------------------------------------------------

function powerOut() {
  pwr = 0;
  for (const d of DOORS) d.closed = false;
  if (camOn) {
    monDown();
    tone(400, 0.08, 0.1, 'square');
  }
  note('Power out.', 5000);
  tone(70, 1.5, 0.3, 'sawtooth', 30);
}

// Fear follows the nearest unit to the office; the heart and the building answer it.
function watchFear(dt) {
  let m = 99;
  for (const e of enemies) m = Math.min(m, flatTo(e.g.position, OFF.x, OFF.z));
  const danger = clamp(1 - (m - 4) / 22, 0, 1);
  fear += (0.85 * danger - fear) * (1 - Math.exp(-2 * dt));
  audFear(fear, false, danger);
  pulseT -= dt;
  if (fear > 0.2 && pulseT <= 0) {
    thump(0.3 + 0.4 * fear);
    pulseT = 1 - 0.5 * fear;
    heartCap();
  }
  ambT -= dt;
  if (ambT <= 0) {
    ambT = rr(8, 18);
    tone(rr(80, 140), 1.2, 0.06, 'sawtooth', 50);
  }
}

function nhudSet(i, t, c) {
  if (WV.txt[i] !== t) {
    WV.txt[i] = t;
    WV.ent[i].textContent = t;
  }
  if (WV.cls[i] !== c) {
    WV.cls[i] = c;
    WV.ent[i].className = c;
  }
}

function doorEntry(i, key, name) {
  const c = DOORS[i].closed;
  nhudSet(i + 1, '[' + key + '] ' + name + ' ' + (c ? 'CLOSED' : 'open'), c ? 'cl' : '');
}

// The battery cells show the power, the clock runs to 6 AM, the status line tells doors and keys.
function watchHud() {
  if (!HUD.bat) hudEls();
  const n = Math.ceil(pwr / 20);
  if (n !== HUD.n) {
    HUD.n = n;
    for (let i = 0; i < 5; i++) HUD.cells[i].style.opacity = i < n ? 1 : 0.12;
  }
  const s = clockStr(Math.min(360, (360 * elapsed) / NT));
  if (s !== lastClock) {
    lastClock = s;
    HUD.clock.textContent = s;
  }
  // The line is rewritten only when something it tells has changed, the keys and the input named in it too.
  const sig = HINTV * 1e4 + Math.ceil(pwr) * 32 + (DOORS[0].closed ? 16 : 0) + (DOORS[1].closed ? 8 : 0) +
    (camOn ? 4 : 0) + (camLt ? 2 : 0) + (PAD.last ? 1 : 0);
  if (sig === WV.sig) return;
  WV.sig = sig;
  nhudSet(0, 'POWER ' + Math.ceil(pwr) + '%', pwr < 20 ? 'low' : '');
  doorEntry(0, keyTxt('doorL'), 'EAST DOOR');
  doorEntry(1, keyTxt('doorR'), 'SOUTH DOOR');
  nhudSet(3, '[' + keyTxt('mon').toUpperCase() + '] MONITOR' + (camOn ? ' · [' + keyTxt('camPrev') + '/' +
    keyTxt('camNext') + '] CAMERA · [' + keyTxt('camLight') + '] CAM LIGHT ' + (camLt ? 'on' : 'off') : ''), '');
  camOvl();
}

function updateCam(dt) {
  if (pwr > 0) {
    pwr -= pwrUse() * dt;
    if (pwr <= 0) powerOut();
  }
  camAI(dt);
  doorAnim(dt);
  if (state !== 'play') return;
  // the status line redraws the overlay only when it changes, so the warm-up's end takes it down itself
  if (WV.warm > 0 && --WV.warm === 0) camOvl();
  if (camOn) {
    applyCam();
    camLook();
  } else officeLook();
  watchFear(dt);
  watchHud();
  if (elapsed >= NT) {
    monDown();
    camOvl();
    advance();
    camOvl();
  }
}
