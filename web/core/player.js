// core/player.js: the player's side of a night in play: walking and running, stamina, arrow-key look, battery,
// head bob and steps, fear, flashlight flicker, the lights, heartbeat, ambient one-shots and the night's voices.
// Writes cam.position, yaw, pitch, sta, bat, light, bobT, stepT, fear, fl, heartG, pulseT, ambT, PL, FLK, AMBK,
// spot and amb.

// What this frame's movement leaves for the rest of the update: run and move flags, noise level, player cell.
const PL = { run: false, moving: false, noise: 0, cx: 0, cy: 0 };

const WALK = 3, RUN = 5.4;          // units per second
const STA_USE = 0.2, STA_GAIN = 0.12; // per second: 5 s of sprint, about 8.3 s to refill
const SPOT_ON = 2.3;

// Walking and running through move(), as the intent asks; stamina drains only while actually sprinting.
// A stick held part way walks slower; diagonals are no faster than straight on.
function playerMove(dt) {
  const stuck = !!netStuck;
  PL.run = IN.run && sta > 0.05 && !stuck;
  const speed = PL.run ? RUN : WALK;
  let f = IN.fwd, s = IN.side;
  if (stuck) f = s = 0;
  PL.moving = f !== 0 || s !== 0;
  if (PL.moving) {
    const len = Math.max(1, hyp(f, s));
    f /= len;
    s /= len;
    const sy = Math.sin(yaw), cy = Math.cos(yaw);
    move(cam.position, (-sy * f + cy * s) * speed * dt, (-cy * f - sy * s) * speed * dt, 0.4);
  }
  sta = clamp(PL.run && PL.moving ? sta - STA_USE * dt : sta + STA_GAIN * dt, 0, 1);
}

// Seconds of light in a full battery: night 1 is kinder. Later loops and harder difficulties drain faster.
function batDrain(dt) {
  return (dt * Math.min(cyc, 2.5)) / (level === 1 ? 320 : 240) * DF().bat;
}

function batteryTick(dt) {
  if (!light) return;
  bat -= batDrain(dt);
  if (bat <= 0) {
    bat = 0;
    light = false;
  }
}

// Steps keep coming while the keys are held, even against a wall: the player hears their own effort.
function stepTick(dt) {
  if (!PL.moving) return;
  bobT += dt * (PL.run ? 11 : 7.5);
  stepT -= dt;
  if (stepT <= 0) {
    stepT = PL.run ? 0.27 : 0.45;
    footstep(PL.run);
  }
}

// The noise the units hear (1 running, 0.4 the flashlight) and the player's cell.
function playerSense() {
  PL.noise = (PL.run && PL.moving ? 1 : 0) + (light ? 0.4 : 0);
  PL.cx = Math.floor(cam.position.x / S);
  PL.cy = Math.floor(cam.position.z / S);
}

// Nearness of the closest unit, 1 within 2.5 units and 0 beyond 19.5.
function dangerOf(near) {
  return clamp(1 - (near - 2.5) / 17, 0, 1);
}

function fearTarget(danger, chase) {
  return Math.max(0.9 * danger * danger, chase ? 0.55 + 0.45 * danger : 0);
}

function fearTick(dt, near, chase) {
  const danger = dangerOf(near);
  fear = lerp(fear, fearTarget(danger, chase), 1 - Math.exp(-2.5 * dt));
  audFear(fear, chase, danger);
  if (chase) hearCap('chase', 'Chase music', 0, RANK_MOOD);
}

// Fear and a dying battery make the beam cut out; the more fear, the shorter the steady spells.
function flickerTick(dt) {
  fl.t -= dt;
  if (fl.t > 0) return;
  const p = 0.9 * fear + (bat > 0 && bat < 0.15 ? 0.35 : 0);
  if (Math.random() < 0.85 * p) {
    fl.off = true;
    fl.t = fear > 0.75 ? rr(0.03, 0.1) : rr(0.05, 0.22);
  } else {
    fl.off = false;
    fl.t = rr(0.12, Math.max(0.2, 1.6 - 1.2 * fear));
  }
}

// What the beam and night 5's lights show, through the flash gate: with flashing reduced a cut-out or a
// stutter of the power holds rather than strobes.
const FLK = {}, AMBK = {};

function lightsTick() {
  const off = calm(FLK, fl.off);
  if (!light) spot.intensity = 0;
  else if (off) spot.intensity = SPOT_ON * (fear > 0.6 ? 0.02 : 0.12);
  else spot.intensity = SPOT_ON * (1 - flick(0.25 * fear * Math.random()));
  if (level === 5) amb.intensity = calm(AMBK, bo.on ? 0.03 : Math.random() < 0.03 ? 0.3 : baseAmb);
  else amb.intensity = baseAmb * (1 - 0.4 * fear);
}

// The second beat reads the fear of its own moment.
function secondBeat() {
  thump(0.2 + 0.3 * fear);
}

function heartTick(dt, chase) {
  pulseT -= dt;
  if (fear > 0.12 && pulseT <= 0) {
    thump(0.3 + 0.5 * fear);
    setTimeout(secondBeat, 170);
    if (chase) noise(0.15, 0.1, 1800, 2);
    heartG = 1;
    pulseT = 0.95 - 0.5 * fear;
    heartCap();
  }
  heartG = Math.max(0, heartG - 3 * dt);
}

// The building settles, groans and whines now and then.
const AMB_SOUNDS = [
  () => tone(90, 1.4, 0.08, 'sawtooth', 55),
  () => {
    noise(0.5, 0.2, 300, 1);
    tone(60, 0.6, 0.15, 'sine', 40);
  },
  () => tone(rr(300, 500), 0.8, 0.05, 'triangle', rr(150, 250)),
];

function ambTick(dt) {
  ambT -= dt;
  if (ambT > 0) return;
  ambT = rr(9, 22);
  AMB_SOUNDS[rnd(3)]();
}

// Night 3 drips and calls; night 6's voice belongs to the Understudy.
function nightSounds(dt) {
  if (level === 3) {
    if (Math.random() < 0.15 * dt) tone(220 + 100 * Math.random(), 0.4, 0.1, 'triangle');
    if (Math.random() < 0.03 * dt) sayLine('Voice in the walls', 'Alex… I\'m here…', 3500, false);
  } else if (level === 6) {
    usVoice(dt);
  }
}
