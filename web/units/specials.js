// units/specials.js: what single units do beyond hunting: the Husk's blink, the Understudy's webs and
// voice, night 5's blackouts and the Mobile's tune. Writes bo, netStuck, netCut, netCool, netWeb, the
// cut bar, and the Husk's bc/bq, the Understudy's nt, sp0, mb and mi on the unit records.

let bo = { on: false, t: 0 };                 // night-5 lights: on = blacked out, t = seconds to the next switch
let netStuck = false, netCut = 0, netCool = 0; // held by a web, cut progress 0..1, grace after a cut
let netWeb = null;                             // the web that holds the player

// Seconds of unwatched time the Husk rests after a blink, by difficulty; Normal is the shortest on purpose.
const HUSK_CD = [22, 18, 20, 24, 26];
const MBN = [392, 440, 523.3, 587.3, 659.3, 523.3, 440, 392];
const NET_MAX = 12;      // uncut webs at most
const NET_GAP = 6;       // metres a new web keeps from the player and from every uncut web
const NET_CUT = 0.14;    // cut progress per key press
const VOICE = 'Alex... over here. I\'m over here.'; // heard in Mila's voice

// ---- the Husk ----------------------------------------------------------------------------------

/** @param {Unit} e */
function husTick(e, dt, watched, d, P) {
  if (e.bc === undefined) e.bc = rr(8, 14);
  if (watched) {
    if (e.bq > 0) {
      e.bq = 0;
      e.bc = 6;
    }
    return;
  }
  if (e.bq > 0) {
    e.bq -= dt;
    if (e.bq <= 0) {
      e.bq = 0;
      husBlink(e, P);
    }
    return;
  }
  e.bc -= dt;
  if (e.bc <= 0 && d > 12) {
    e.bq = 0.9;
    hearCap('husk', 'A faint crackle', 0.9, RANK_UNIT);
    quiet(() => {
      tone(190, 0.9, 0.06, 'sine', 80);
      noise(0.5, 0.05, 3200, 6);
    });
  }
}

// A hidden spot 7 to 11 m from the player: out of the view cone, or behind a wall.
/** @param {Unit} e */
function husBlink(e, P) {
  const lx = -Math.sin(yaw), lz = -Math.cos(yaw);
  for (let i = 0; i < 250; i++) {
    const x = 1 + rnd(19), y = 1 + rnd(19);
    if (isWall(x, y)) continue;
    const wx = x * S + 2, wz = y * S + 2;
    const dd = hyp(wx - P.x, wz - P.z);
    if (dd < 7 || dd > 11) continue;
    if (((wx - P.x) * lx + (wz - P.z) * lz) / dd > 0.3 && los(wx, wz, P.x, P.z)) continue;
    e.g.position.set(wx, 0, wz);
    e.d = null;
    e.target = null;
    e.bc = HUSK_CD[dif];
    hearCap('husk', 'A sharp crack', 0.4, RANK_UNIT);
    quiet(() => {
      tone(110, 0.4, 0.16, 'square', 60);
      noise(0.3, 0.12, 900, 3);
    });
    // the cut-out is the cue: with flashing reduced it lasts long enough to pass the flash gate
    fl.off = true;
    fl.t = 0.25 + (reduceFlash() ? FLASH_GAP / 1000 : 0);
    rumble(0.3, 0.7, 220);
    return;
  }
  e.bc = 4;
}

// ---- the Understudy's webs ---------------------------------------------------------------------

function understudy() {
  for (const e of enemies) if (e.kind === 'understudy') return e;
  return null;
}

function cutBar(on) {
  const b = $('#cutbar');
  b.classList.toggle('on', on);
  if (!on) return;
  b.querySelector('i').style.width = Math.round(netCut * 100) + '%';
  // the bar names Space for the keyboard and the interact button for the pad
  const k = b.querySelector('.ck');
  const t = PAD.last ? hintTxt('Press {use}') : 'Press SPACE';
  if (k.textContent !== t) k.textContent = t;
}

function netFree() {
  netStuck = false;
  netWeb = null;
  netCut = 0;
}

// Night 6, every frame of play before the player moves: webs fade in, the Understudy spins, webs catch.
function netTick(dt) {
  if (level !== 6 || !NETS.length) {
    cutBar(false);
    return;
  }
  const us = understudy();
  const active = !!us && !us.calm;
  let uncut = 0;
  for (const n of NETS) {
    if (n.fade < 1) {
      n.fade = Math.min(1, n.fade + 0.8 * dt);
      n.m.material.opacity = 0.8 * n.fade;
    }
    n.m.visible = active && !n.used;
    if (!n.used) uncut++;
  }
  if (active) spinTick(us, dt, uncut);
  if (netCool > 0) netCool -= dt;
  if (active && !netStuck && netCool <= 0) {
    const P = cam.position;
    for (const n of NETS) {
      if (n.used || hyp(n.x - P.x, n.z - P.z) > 1) continue;
      netStuck = true;
      netCut = 0;
      netWeb = n;
      quiet(() => tone(140, 0.5, 0.12, 'sawtooth', 70));
      break;
    }
  }
  if (!active && netStuck) netFree();
  if (netStuck) netCut = Math.max(0, netCut - 0.16 * dt);
  cutBar(netStuck);
}

function spinTick(us, dt, uncut) {
  if (us.nt === undefined) us.nt = rr(8, 14);
  us.nt -= dt;
  if (us.nt > 0) return;
  us.nt = rr(14, 22);
  const p = us.g.position;
  const P = cam.position;
  const d = hyp(p.x - P.x, p.z - P.z);
  if (uncut >= NET_MAX || d <= NET_GAP) return;
  for (const n of NETS) if (!n.used && hyp(n.x - p.x, n.z - p.z) <= NET_GAP) return;
  layNet(p.x, p.z, true);
  if (d < 30) {
    hearCap('wire', 'A wire twangs', 0.3, RANK_UNIT);
    quiet(() => tone(300, 0.3, 0.05, 'triangle', 150));
  }
}

// Space, the interact key or the flashlight key cut; the key still reaches every other handler (the flashlight
// key also switches the flashlight).
function cutKey(ev) {
  if (ev.repeat || (ev.code !== 'Space' && ev.code !== BIND.use && ev.code !== BIND.light)) return;
  if (netStuck && state === 'play') ev.preventDefault();
  netCutPress();
}

// One cut at the web that holds the player.
function netCutPress() {
  if (!netStuck || state !== 'play') return;
  netCut = Math.min(1, netCut + NET_CUT);
  const c = netCut;
  quiet(() => {
    tone(240 + 200 * c, 0.08, 0.06, 'triangle');
    noise(0.08, 0.05, 2600, 4);
  });
  shake = Math.max(shake, 0.015);
  if (netCut >= 1) {
    if (netWeb) {
      netWeb.used = true;
      netWeb.m.visible = false;
    }
    netFree();
    netCool = 1.5;
    cutBar(false);
    note('The web is cut. The voice keeps calling.', 3000);
    quiet(() => tone(420, 0.3, 0.1, 'triangle', 160));
  } else cutBar(true);
}

addEventListener('keydown', cutKey, true);

// Night 6, once per frame after fear: while the Understudy is not calm it calls in her voice.
function usVoice(dt) {
  if (level !== 6) return;
  const us = understudy();
  if (!us || us.calm) return;
  if (Math.random() >= dt * (netStuck ? 0.7 : 0.1)) return;
  sayLine('Mila', VOICE, 3200, true);
  quiet(() => {
    tone(520, 0.9, 0.07, 'sawtooth', 470);
    tone(780, 0.9, 0.04, 'triangle', 700);
  });
}

// ---- night 5: blackouts ------------------------------------------------------------------------

function blackoutTick(dt) {
  if (level !== 5) return;
  bo.t -= dt;
  if (bo.t > 0) return;
  bo.on = !bo.on;
  bo.t = bo.on ? rr(4.5, 6.5) : rr(24, 38);
  for (const e of enemies) {
    if (e.sp0 === undefined) e.sp0 = e.speed;
    e.speed = e.sp0 * (bo.on ? 1.35 : 1);
  }
  if (bo.on) {
    note('The lights die. Something wakes.', 3000);
    quiet(() => {
      tone(60, 1.2, 0.3, 'sawtooth', 30);
      noise(0.6, 0.3, 200, 1);
    });
  }
}

// ---- the Mobile's tune (night 2) ---------------------------------------------------------------

// d: the Mobile's distance to the office. Every seventh beat or so is missing, so the tune limps.
/** @param {Unit} e */
function mbTune(e, dt, d) {
  e.mb = (e.mb || 0) - dt;
  if (e.mb > 0) return;
  e.mb = 0.46;
  e.mi = ((e.mi === undefined ? 0 : e.mi) + 1) % MBN.length;
  if (Math.random() >= 0.85) return;
  const f = MBN[e.mi];
  tuneCap(d);
  quiet(() => tone(f, 0.5, 0.015 + 0.06 * clamp(1 - d / 45, 0, 1), 'triangle'));
}
