// core/death.js: the staged kill and the death screen: die, updDying (the lunge and each killer's screen
// effect), showDeath with the KILL texts and the night's statistics, fmtT. Writes state, dyingT, dyingE,
// camRoll, shake, fear, yaw, pitch and the camera's field of view while a kill plays.

// Death texts by identity: name, cause, hint.
const KILL = {
  stalker: ['Unit 03 — Stalker', 'It followed the noise and the light until there was nothing else to follow.',
    'Stand still when you hear it. Sprinting and the flashlight call it from far away.'],
  doll: ['Unit 05 — The Husk', 'You looked away. That is all it ever needed.',
    'Keep it in sight. If your light flickers and you hear a crack, it just blinked closer. Turn and find it.'],
  mann: ['The Mannequin', 'One of them was never decoration.',
    'Count the figures in each room. If the number changes, leave.'],
  mobile: ['Unit 01 — The Mobile', 'It waited behind the door, humming, until the power ran out.',
    'Watch the cameras when the tune gets louder and save the power for the right door.'],
  understudy: ['Unit 02 — The Understudy', 'It used her voice. You answered.',
    'Never answer the voice. Keep the puppet in sight and it cannot move.'],
  archivist: ['Unit 06 — The Archivist', 'It keeps everything it finds. Now it keeps you.',
    'It hunts by light and noise. Switch the flashlight off in the dark aisles.'],
  foreman: ['Unit 04 — The Foreman', 'It could not see you. It heard the valve.',
    'Every valve is loud. Turn one, then leave before it arrives.'],
};

const DYING_T = 1.95; // seconds from the kill to the death screen
const FX_END = 1.62;  // the identity effects and the red flash end here; then the fade to black
const LUNGE_T = 0.22;

// Pose of the killer during the lunge: scale, how far it sinks (hy) so its face meets the eye, and where it stops.
/** @param {Unit} e */
function killPose(e) {
  if (e.type === 'colossus') return { sc: 0.8, hy: 2.85, dist: 2.2 };
  if (e.type === 'stalker') return { sc: 0.88, hy: 2.8, dist: 1.4 };
  if (e.kind === 'doll' || e.kind === 'understudy') return { sc: 0.95, hy: 1.8, dist: 2.35 };
  if (e.kind === 'mobile') return { sc: 0.95, hy: 1.85, dist: 1.9 };
  return { sc: 1, hy: 2.0, dist: 1.1 };
}

const DY = { pose: null, flash: null, bg: '', o: 0 }; // the killer's pose and the flash overlay while a kill plays

/** @param {Unit} e */
function die(e) {
  if (state !== 'play') return;
  state = 'dying';
  dyingT = 0;
  dyingE = e;
  e.ki = false;
  shake = 0.08;
  rumble(1, 1, 900);
  note('', 1);
  quiet(() => scareAudio(scareId(e)));
  killCap(scareId(e));
  if (e.u && e.u.jaw) e.u.jaw.rotation.x = 0.9;
}

function flashSet(c, o) {
  if (!DY.flash) DY.flash = $('#flash');
  if (c !== DY.bg) {
    DY.bg = c;
    DY.flash.style.background = c;
  }
  DY.o = Math.max(0, Math.min(1, o));
  DY.flash.style.opacity = String(DY.o);
}

// Face to the camera: the torso bows a little, the legs straighten, the head looks straight.
/** @param {Unit} e */
function neutralPose(e) {
  const u = e.u;
  if (e.type === 'stalker' && u.tor) u.tor.rotation.x = 0.12;
  if (u.legL) u.legL.rotation.x = 0;
  if (u.legR) u.legR.rotation.x = 0;
  if (u.head) {
    u.head.rotation.y = 0;
    u.head.rotation.z = 0;
  }
}

function fovTo(f, k) {
  cam.fov = lerp(cam.fov, f, Math.min(1, k));
}

function updDying(dt) {
  dyingT += dt;
  const t = dyingT;
  const e = dyingE;
  const P = cam.position;
  const g = e.g;
  const u = e.u || {};
  if (!e.ki) {
    e.ki = true;
    let ux = g.position.x - P.x, uz = g.position.z - P.z;
    const l = hyp(ux, uz) || 1;
    ux /= l;
    uz /= l;
    e.ux = ux;
    e.uz = uz;
    e.yaw0 = Math.atan2(-ux, -uz);
    e.py = P.y;
    DY.pose = killPose(e);
    g.scale.setScalar(DY.pose.sc);
    neutralPose(e);
  }
  const K = DY.pose;
  const id = scareId(e);

  let turn = e.yaw0 - yaw;
  turn -= 2 * Math.PI * Math.floor((turn + Math.PI) / (2 * Math.PI));
  yaw += turn * Math.min(1, 10 * dt);
  pitch = lerp(pitch, 0, Math.min(1, 8 * dt));

  const k = Math.min(1, t / LUNGE_T);
  const ease = 1 - (1 - k) * (1 - k) * (1 - k);
  const dist = K.dist + 1.6 * (1 - ease);
  g.position.set(P.x + e.ux * dist, (e.py - K.hy) * ease, P.z + e.uz * dist);
  g.rotation.y = Math.atan2(P.x - g.position.x, P.z - g.position.z);

  if (u.jaw) u.jaw.rotation.x = Math.min(0.85, 6 * t) + 0.08 * Math.sin(28 * t);
  if (u.head) {
    u.head.rotation.z = 0.04 * Math.sin(26 * t);
    u.head.rotation.y = 0.06 * Math.sin(17 * t);
  }
  if (u.armL) u.armL.rotation.x = -1.2 + 0.1 * Math.sin(20 * t);
  if (u.armR) u.armR.rotation.x = -1.2 - 0.1 * Math.sin(20 * t + 1);
  if (u.gl) for (const s of u.gl) s.scale.set(0.5, 0.5, 1);
  if (u.rl) u.rl.intensity = 0.25;
  if (u.fingers) u.fingers.forEach((f, i) => { f.rotation.x = 0.8 + 0.15 * Math.sin(24 * t + i); });

  fovTo(t > 0.03 ? 55 : 75, 10 * dt);
  spot.intensity = 1.3 - flick(Math.random() < 0.08 ? 0.9 : 0);
  shake = 0.012;
  fear = 1;
  camRoll = 0;
  if (t <= FX_END) {
    flashSet('#500', 0.18 - 1.2 * t);
    dyingFx(id, t, dt, u);
  } else {
    // with flashing reduced the fade starts from the flash it follows, so the frame only darkens
    flashSet('#000', Math.max((t - FX_END) / 0.3, reduceFlash() ? DY.o : 0));
  }
  cam.updateProjectionMatrix();

  if (t > DYING_T) {
    flashSet('#fff', 0);
    g.scale.setScalar(K.sc);
    g.position.y = 0;
    e.ki = false;
    cam.fov = 75;
    cam.updateProjectionMatrix();
    showDeath(e);
  }
}

// Each killer's own flash over the shared lunge, until the fade to black. With flashing reduced the strobes
// hold one colour and the pulses their middle level.
function dyingFx(id, t, dt, u) {
  if (id === 'doll') {
    flashSet(flick(Math.floor(20 * t) % 2) ? '#fff' : '#000', 0.3);
    if (u.head) u.head.rotation.z = Math.floor(16 * t) % 2 ? 0.5 : -0.5;
  } else if (id === 'mann') {
    flashSet('#000', t < 0.16 ? 1 : t < 0.3 ? 0.5 : 0);
    fovTo(t > 0.2 ? 38 : 75, 14 * dt);
    shake = 0.004;
  } else if (id === 'mobile') {
    flashSet('#4a0a5a', 0.22 + flick(0.2 * Math.sin(30 * t)));
    camRoll = 0.12 * Math.sin(14 * t);
  } else if (id === 'understudy') {
    flashSet(flick(Math.floor(40 * t) % 2) ? '#b9b6ae' : '#101010', 0.28);
    shake = 0.03;
  } else if (id === 'archivist') {
    flashSet('#d9b46a', 0.2 + flick(0.15 * Math.sin(22 * t)));
    if (t > 0.03) fovTo(58, 6 * dt);
  } else if (id === 'foreman') {
    flashSet('#ff6a10', Math.max(0, 0.55 - 1.3 * t) + flick(Math.floor(10 * t) % 2 ? 0.1 : 0));
    shake = 0.04;
    if (t > 0.03) fovTo(92, 8 * dt);
  }
}

// ---- the death screen --------------------------------------------------------------------------

function fmtT(s) {
  s = Math.floor(s);
  const r = s % 60;
  return Math.floor(s / 60) + ':' + (r < 10 ? '0' : '') + r;
}

function drips() {
  let h = '';
  for (let i = 0; i < 16; i++) {
    const left = (6 + 5.8 * i + 3 * Math.random()).toFixed(1);
    const len = Math.round(22 + Math.random() * (i % 3 === 0 ? 110 : 50));
    const run = (1.4 + 2.2 * Math.random()).toFixed(1);
    const wait = (1.5 + 1.4 * Math.random()).toFixed(1);
    h += '<i class="drip" style="left:' + left + '%;--h:' + len + 'px;--t:' + run + 's;animation-delay:' + wait + 's"></i>';
  }
  return h;
}

// The four items of the statistics row; the night watch has no objective word, so three.
function deathStats() {
  const L = LV[level - 1];
  const s = ['Night ' + level + ' · ' + L.name, DF().name, 'Survived ' + fmtT(elapsed)];
  if (L.short) s.push(L.short[0] + L.short.slice(1).toLowerCase() + 's ' + got + '/' + L.need);
  return s;
}

function dAt(s, extra) {
  return ' style="animation-delay:' + s + 's' + (extra || '') + '"';
}

/** @param {Unit} e */
function showDeath(e) {
  state = 'dead';
  quiet(() => audFear(0, false, 0));
  const row = KILL[scareId(e)] || KILL.stalker;
  screen('<svg width="0" height="0" style="position:absolute" aria-hidden="true"><filter id="blood">' +
    '<feTurbulence type="fractalNoise" baseFrequency="0.018 0.07" numOctaves="2" seed="7"/>' +
    '<feDisplacementMap in="SourceGraphic" scale="11"/></filter></svg>' +
    '<div class="dbox"><div class="dtitle"><b>You died</b>' + drips() + '</div>' +
    '<div class="dkill"' + dAt(2.2) + '>Killed by</div>' +
    '<div class="dname"' + dAt(2.5) + '>' + esc(row[0]) + '</div>' +
    '<div class="dwhy"' + dAt(3.1) + '>' + esc(row[1]) + '</div>' +
    '<div class="dstat"' + dAt(3.8, ';animation-duration:1.4s') + '>' +
    deathStats().map((s) => '<span>' + esc(s) + '</span>').join(' &nbsp;/&nbsp; ') + '</div>' +
    '<div class="dtip"' + dAt(4.4) + '>' + esc(row[2]) + '</div>' +
    '<div class="dbts"' + dAt(5) + '>' + bt('retry', 'Try again') + bt('nights', 'Select night') + bt('menu', 'Main menu') +
    '</div></div>', 'dead');
  quiet(() => tone(40, 3, 0.12, 'sine', 30));
}
