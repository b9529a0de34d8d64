// core/items.js: what happens to a night's items once built: pickups and hold-to-work items, the night-5 keys at
// the exit door, decoy valves, the objective line and pips, the compass and on-screen marker, the exit, and
// advance (the night is won). Writes got, bat, exitOpen, keysH, triedK, RK, items and the objective HUD.

// Night-5 keys by identity; the builder gives the five keys identities 0 to 4 and draws RK.
const KN = ['Brass', 'Silver', 'Red', 'Green', 'Blue'];
let RK = 0, keysH = [], triedK = [];

const REACH_WORK = 2.4; // objective items and decoys
const REACH_PICK = 1.5; // batteries and letters
const EXIT_REACH = 2.6; // standing this close to the open exit wins the night
const DOOR_NEAR = 3.4;  // the night-5 door prompt and key tries
const COMPASS_NEAR = 14;

// The valve's scream: a timer that outlives nights, and the world in which its warning was last shown.
const VALVE = { t: 0, said: null };

// Elements, looked up on first use; the hold panel is made here when the night watch has not made it.
const OBJ = {
  els: null, mk: new THREE.Vector3(), fdt: '', fd: '', fmd: '', fdir: '', fmark: '', door: '', doorT: '', holdt: '', holdb: -1,
  ex: null, deg: null, m: null, mex: null, mx: null, my: null,
};

function objEls() {
  if (OBJ.els) return OBJ.els;
  OBJ.els = {
    obj: $('#obj'), pips: $('#fuses').children, fdir: $('#fdir'), fa: $('#fa'), fdt: $('#fdt'), fd: $('#fd'),
    fmark: $('#fmark'), fmd: $('#fmd'), doorp: $('#doorp'), holdp: holdPanel(),
  };
  OBJ.els.holdt = $('#holdt');
  OBJ.els.holdb = $('#holdb');
  return OBJ.els;
}

function holdPanel() {
  let p = $('#holdp');
  if (p) return p;
  p = document.createElement('div');
  p.id = 'holdp';
  p.style.cssText = 'position:absolute;left:50%;top:62%;transform:translateX(-50%);display:none;text-align:center;' +
    'font:600 18px var(--mono);color:var(--paper);text-shadow:0 0 6px #000';
  p.innerHTML = '<div id="holdt"></div><div style="width:240px;height:8px;margin-top:8px;' +
    'border:1px solid var(--amber);background:rgba(0,0,0,.5)"><div id="holdb" ' +
    'style="height:100%;width:0;background:var(--amber)"></div></div>';
  $('#hud').appendChild(p);
  return p;
}

// Class and text writes happen only on change; the compass runs every frame.
function setCls(el, key, v) {
  if (OBJ[key] === v) return;
  OBJ[key] = v;
  el.className = v;
}

function setTxt(el, key, v) {
  if (OBJ[key] === v) return;
  OBJ[key] = v;
  el.textContent = v;
}

function night() {
  return LV[level - 1];
}

function isHoldNight() {
  return level === 3 || level === 6;
}

function exitDist() {
  return hyp(cam.position.x - EXIT_P.x, cam.position.z - EXIT_P.z);
}

function flatDist(o) {
  return hyp(o.position.x - cam.position.x, o.position.z - cam.position.z);
}

// ---- the objective line

function setObj() {
  const e = objEls();
  const L = night();
  hudReset();
  OBJ.ex = OBJ.deg = OBJ.m = OBJ.mex = null;
  if (camNight) {
    for (const p of e.pips) p.style.display = 'none';
    e.obj.textContent = hintTxt(L.obj);
    setCls(e.fdir, 'fdir', 'off');
    return;
  }
  setTxt(e.fdt, 'fdt', 'NEAREST ' + L.short);
  for (let i = 0; i < 5; i++) {
    e.pips[i].classList.toggle('on', i < got);
    e.pips[i].style.display = i < L.need ? '' : 'none';
  }
  e.obj.textContent = objText(L);
}

function objText(L) {
  if (level === 5) return exitOpen ? 'The exit is open. Run!' : 'Find the key to the exit. Try them on the door. (' + got + ' found)';
  if (got >= L.need) return level === 6 ? 'Mila is free. Reach the exit door!' : 'The exit is open. Run!';
  return hintTxt(L.obj) + ' (' + got + '/' + L.need + ')';
}

/** @param {Item} it */
function holdUI(it, show) {
  const e = objEls();
  if (!show) {
    e.holdp.style.display = 'none';
    return;
  }
  e.holdp.style.display = 'block';
  const begun = it.prog > 0;
  setTxt(e.holdt, 'holdt', hintTxt(level === 6 ? (begun ? 'Cutting the straps…' : 'Hold [{use}] to cut the straps')
    : begun ? 'Repairing…' : 'Hold [{use}] to turn the valve'));
  const w = Math.min(100, 100 * it.prog);
  if (OBJ.holdb !== w) {
    OBJ.holdb = w;
    e.holdb.style.width = w + '%';
  }
}

// ---- items

// The item leaves the world for good: its meshes are freed now, as the next build no longer sees them.
/** @param {Item} it */
function dropItem(it) {
  it.m.parent.remove(it.m);
  const keep = new Set(Object.values(TXC));
  it.m.traverse((o) => {
    if (o.geometry) o.geometry.dispose();
    if (o.material) for (const m of [].concat(o.material)) disposeMat(m, keep);
  });
}

/** @param {Item} it */
function takeItem(it) {
  const L = night();
  if (it.t === 'f' && level === 5) {
    got += 1;
    keysH.push(it.kid);
    tone(600, 0.2, 0.2);
    note('The ' + KN[it.kid] + ' key. Try it on the exit door. The exit is marked on your HUD.', 5500);
    setObj();
  } else if (it.t === 'f') {
    got += 1;
    tone(600, 0.2, 0.2);
    if (level === 6) {
      note('You cut the last strap. Mila: "Alex... you came. The way out is on the far side of the workshop. ' +
        'Go. I will follow."', 9000);
    } else {
      note(L.noun[0].toUpperCase() + L.noun.slice(1) + ' ' + got + ' of ' + L.need + '. Something in the walls shifted.', 4000);
    }
    setObj();
    if (level === 6) onMilaFreed();
    if (got >= L.need) openExit();
  } else if (it.t === 'x') {
    tone(120, 1.2, 0.4, 'sawtooth');
    note('That wasn\'t a fuse. Something repeated you.', 4000);
    onDecoy();
  } else if (it.t === 'n') {
    openLetter(level - 1);
  } else if (it.t === 'b') {
    bat = Math.min(1, bat + 0.5);
    tone(400, 0.2, 0.2);
    note('Battery recharged.', 2500);
  }
}

// Hold items gain progress together while E is held in reach and drain at 0.6 a second otherwise.
// Returns whether this frame turned a valve.
/** @param {Item} it */
function holdTick(it, near, dt) {
  if (it.prog === undefined) it.prog = 0;
  if (near && IN.use) {
    it.prog += dt / (DF().hold * (level === 6 ? 1.7 : 1));
    return level === 3;
  }
  it.prog = Math.max(0, it.prog - 0.6 * dt);
  return false;
}

function itemsTick(dt) {
  let hold = null;
  let valve = false;
  const holds = isHoldNight();
  for (let i = 0; i < items.length; i++) {
    const it = items[i];
    if (!it.fixed) {
      it.m.rotation.y += 1.2 * dt;
      it.m.position.y = it.y0 + 0.06 * Math.sin(2 * elapsed + it.ph);
    }
    const work = it.t === 'f' || it.t === 'x';
    const near = flatDist(it.m) < (work ? REACH_WORK : REACH_PICK);
    let done = near;
    if (holds && work) {
      if (holdTick(it, near, dt)) valve = true;
      done = it.prog >= 1;
      if (near && !done) hold = it;
    }
    if (!done) continue;
    items.splice(i--, 1);
    dropItem(it);
    takeItem(it);
  }
  holdUI(hold, hold !== null);
  if (valve) valveNoise(dt);
  compassTick();
  doorPrompt();
  if (exitOpen && state === 'play' && exitDist() < EXIT_REACH) advance();
}

function valveLater() {
  noise(0.15, 0.18, 1800, 3);
}

function valveNoise(dt) {
  VALVE.t -= dt;
  if (VALVE.t <= 0) {
    VALVE.t = 0.42;
    hearCap('valve', 'The valve screams', 0.32, RANK_MOOD);
    noise(0.32, 0.3, 420, 2);
    tone(65 + 30 * Math.random(), 0.32, 0.22, 'square', 45);
    setTimeout(valveLater, 140);
  }
  if (VALVE.said !== world) {
    VALVE.said = world;
    note('The valve screams as it turns. Something heavy hears it.', 4500);
  }
  onValve();
}

// ---- the exit and the night-5 door

function openExit() {
  exitOpen = true;
  exitSign.material.map = signTex(true);
  exitSign.material.needsUpdate = true;
  exitGlow.material.color.setHex(0x40ff80);
  exitM.material.emissive.setHex(0x0a5a24);
  tone(200, 0.5, 0.2, 'square', 400);
}

function doorPrompt() {
  const e = objEls();
  const show = level === 5 && !exitOpen && exitDist() < DOOR_NEAR;
  setCls(e.doorp, 'door', show ? 'on' : '');
  if (show) setTxt(e.doorp, 'doorT', keysH.length ? hintTxt('Press {use} to try a key') : 'Locked. You need a key.');
}

function lockedTone() {
  tone(110, 0.3, 0.1, 'square', 80);
}

// One key per press: the first held key, in pickup order, not yet found wrong.
function tryKey() {
  if (!keysH.length) {
    note('The door is locked. You need a key.', 3000);
    lockedTone();
    return;
  }
  const k = keysH.find((id) => !triedK.includes(id));
  if (k === undefined) {
    note('Every key you hold is wrong. Keep looking.', 3500);
    lockedTone();
    return;
  }
  if (k === RK) {
    openExit();
    noise(0.25, 0.2, 1400, 3);
    note('The ' + KN[k] + ' key turns. The exit is open. Run!', 4500);
    setObj();
    return;
  }
  triedK.push(k);
  tone(120, 0.35, 0.16, 'square', 70);
  noise(0.2, 0.18, 700, 3);
  note('Wrong key. (' + KN[k] + ')', 3000);
}

// A press of the interact key: on night 5 at the closed exit door it tries the next key.
function useKey() {
  if (level === 5 && !exitOpen && exitDist() < DOOR_NEAR) tryKey();
}

// ---- compass and marker

function untriedKey() {
  for (const id of keysH) if (!triedK.includes(id)) return true;
  return false;
}

// Night 5 heads for the door while a held key is still untried; other nights once the exit is open.
function exitMode() {
  return level === 5 ? exitOpen || untriedKey() : got >= night().need && exitOpen;
}

function nearestObjective() {
  let best = null, bd = Infinity;
  for (const it of items) {
    if (it.t !== 'f') continue;
    const d = flatDist(it.m);
    if (d < bd) {
      bd = d;
      best = it;
    }
  }
  return best;
}

function objectiveLeft() {
  for (const it of items) if (it.t === 'f') return true;
  return false;
}

function compassShown(ex, target) {
  if (!target) return false;
  if (ex) return true;
  return level === 5 ? objectiveLeft() : got < night().need;
}

// Classes of the compass strip by [near][exit mode].
const FDIR_CLS = [['', ' ex'], ['near', 'near ex']];

function compassTick() {
  const e = objEls();
  const ex = exitMode();
  let tx, ty, tz, target = null;
  if (ex) {
    tx = EXIT_P.x;
    ty = 1.6;
    tz = EXIT_P.z;
    target = EXIT_P;
  } else {
    target = nearestObjective();
    if (target) {
      tx = target.m.position.x;
      ty = target.m.position.y;
      tz = target.m.position.z;
    }
  }
  if (OBJ.ex !== ex) {
    OBJ.ex = ex;
    setTxt(e.fdt, 'fdt', ex ? 'GO TO EXIT' : 'NEAREST ' + night().short);
  }
  if (!compassShown(ex, target)) {
    setCls(e.fdir, 'fdir', 'off');
    markerOff(e);
    return;
  }
  const dx = tx - cam.position.x, dz = tz - cam.position.z;
  const d = hyp(dx, dz);
  setCls(e.fdir, 'fdir', FDIR_CLS[d < COMPASS_NEAR ? 1 : 0][ex ? 1 : 0]);
  const rel = Math.atan2(dx, dz) - (yaw + Math.PI);
  const deg = Math.round((-rel * 1800) / Math.PI) / 10;
  if (deg !== OBJ.deg) {
    OBJ.deg = deg;
    e.fa.setAttribute('transform', 'rotate(' + deg.toFixed(1) + ' 50 50)');
  }
  const m = Math.round(d);
  if (m !== OBJ.m || ex !== OBJ.mex) {
    OBJ.m = m;
    OBJ.mex = ex;
    setTxt(e.fd, 'fd', m + ' m');
    setTxt(e.fmd, 'fmd', (ex ? 'GO TO EXIT · ' : '') + m + ' m');
  }
  markerTick(e, tx, ty, tz, ex);
}

// The menus hide the marker too (screen()), so its shown state is read from the element.
function markerOff(e) {
  if (e.fmark.style.display !== 'none') e.fmark.style.display = 'none';
}

function markerTick(e, tx, ty, tz, ex) {
  const p = OBJ.mk.set(tx, ty + 0.3, tz);
  // The camera takes this frame's look only after the update; the marker must not lag a frame behind a turn.
  cam.rotation.x = pitch;
  cam.rotation.y = yaw;
  cam.updateMatrixWorld();
  p.project(cam);
  if (!(p.z < 1 && Math.abs(p.x) <= 0.9 && Math.abs(p.y) <= 0.85)) {
    markerOff(e);
    return;
  }
  setCls(e.fmark, 'fmark', ex ? 'ex' : '');
  const x = Math.round(((p.x + 1) / 2) * innerWidth), y = Math.round(((1 - p.y) / 2) * innerHeight);
  if (e.fmark.style.display !== 'block') e.fmark.style.display = 'block';
  if (x !== OBJ.mx) e.fmark.style.left = x + 'px';
  if (y !== OBJ.my) e.fmark.style.top = y + 'px';
  OBJ.mx = x;
  OBJ.my = y;
}

// ---- winning a night

function advance() {
  if (level === 6) {
    finale(true);
    return;
  }
  if (level === 5) {
    maxLvl = 6;
    NC += 1;
    level = 1;
    saveProg();
    finale(false);
    return;
  }
  const won = level;
  NC += 1;
  const mem = NC <= MEM.length;
  level += 1;
  maxLvl = Math.max(maxLvl, level);
  saveProg();
  state = 'card';
  audFear(0, false, 0);
  const c = logCard(won);
  if (mem) c.paras.push(memPara(NC));
  c.btns = [{ a: 'next', label: 'Next night' }, { a: 'nights', label: 'Select night' }, { a: 'menu', label: 'Main menu' }];
  chapScr(c);
}
