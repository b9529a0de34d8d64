// core/loop.js: the frame loop (at most one processed frame per 14.5 ms, steps of at most 0.05 s), the night
// update of a frame in play in its fixed order, the menu backdrop and the camera feel.
// Writes LOOP, camRoll, elapsed, shake, the camera's height, rotation and field of view, and the fps label.

const FRAME_MS = 14.5;  // about 69 processed frames a second at most
const DT_MAX = 0.05;    // below 20 frames a second the game slows down rather than taking bigger steps

// t: last processed frame (ms); fpsN, fpsT: frames counted since the fps label's time stamp.
const LOOP = { t: -Infinity, fpsN: 0, fpsT: 0, fps: null, fearv: null, fv: -1 };

// Extra camera roll a death effect adds while it plays (the Mobile's).
let camRoll = 0;

// The frame cap and step: -1 for a frame to skip, else the step in seconds. Writes LOOP.t.
function frameDt(now) {
  const since = now - LOOP.t;
  if (since < FRAME_MS) return -1;
  LOOP.t = now;
  return Math.min(DT_MAX, since / 1000);
}

function fpsTick(now) {
  LOOP.fpsN++;
  const span = now - LOOP.fpsT;
  if (span < 500) return;
  if (!LOOP.fps) LOOP.fps = $('#fps');
  LOOP.fps.textContent = Math.round((LOOP.fpsN * 1000) / span) + ' FPS';
  LOOP.fpsN = 0;
  LOOP.fpsT = now;
}

function loop(now) {
  if (state === 'exited') return;
  requestAnimationFrame(loop);
  const dt = frameDt(now);
  if (dt < 0) return;
  try {
    gfxTick(now);
  } catch (e) {
    // a tier change that fails leaves the tier as it is
  }
  fpsTick(now);
  padTick(now, dt);
  if (state === 'fin') {
    finFrame(now);
    return;
  }
  if (state === 'best') {
    updBest(dt, now);
    return;
  }
  if (state === 'play') update(dt);
  else if (state === 'dying') updDying(dt);
  else if (state === 'menu' || state === 'boot' || state === 'card' || state === 'dead') backdrop(now);
  subsTick(now);
  camFeel(now, dt);
  dustTick(now);
  grain(now);
  renderFrame(sc, cam);
}

// Behind the menus the night stands still but for a slow sway and a nervous flashlight.
function backdrop(now) {
  cam.position.y = 1.6;
  if (state === 'menu' || state === 'boot') {
    const t = now / 1000;
    const k = motionK();
    yaw += Math.sin(0.2 * t) * 0.0006 * k;
    pitch = 0.05 * Math.sin(0.3 * t) * k;
  }
  spot.intensity = SPOT_ON * (1 - flick(Math.random() < 0.04 ? 0.8 : 0));
  fear = lerp(fear, 0, 0.05);
}

// Head bob, shake, the fear roll (all three as large as Camera motion allows), the field of view and the
// fear vignette. A kill's own turn, zoom and roll are the kill itself and stay.
function camFeel(now, dt) {
  const k = motionK();
  if (state === 'play' && !camOn) {
    cam.position.y = 1.6 + (walkHeld() && !camNight ? 0.035 * k * Math.sin(bobT) : 0);
  }
  const sh = camOn ? 0 : k * Math.max(shake, 0.012 * fear);
  shake = Math.max(0, shake - 0.1 * dt);
  const roll = camOn ? 0 : 0.012 * k * fear * Math.sin(now / 130);
  cam.rotation.set(pitch + (Math.random() - 0.5) * sh, yaw + (Math.random() - 0.5) * sh,
    roll + (Math.random() - 0.5) * sh + camRoll);
  const fov = state === 'dying' ? cam.fov : setNum('fov') + (state === 'play' && IN.run ? 6 : 0) - 5 * fear;
  if (Math.abs(cam.fov - fov) > 0.1) {
    cam.fov += (fov - cam.fov) * 0.08;
    cam.updateProjectionMatrix();
  }
  if (!LOOP.fearv) LOOP.fearv = $('#fearv');
  const fv = camNight ? 0 : Math.round(1000 * (0.55 * fear + flick(0.35 * heartG * fear)));
  if (fv !== LOOP.fv) {
    LOOP.fv = fv;
    LOOP.fearv.style.opacity = (fv / 1000).toFixed(3);
  }
}

// One step of a night in play, in this order; on the night watch its own frame replaces all of it.
function update(dt) {
  elapsed += dt;
  intentTick();
  if (camNight) {
    updateCam(dt);
    return;
  }
  blackoutTick(dt);
  netTick(dt);
  playerMove(dt);
  arrowLook(dt);
  batteryTick(dt);
  stepTick(dt);
  playerSense();
  // Every unit moves and may kill; the pass returns the nearest unit that counts and whether any chases.
  const U = updUnits(dt, PL.noise);
  enemyFx(cam.position, yaw);
  fearTick(dt, U.near, U.chase);
  flickerTick(dt);
  lightsTick();
  heartTick(dt, U.chase);
  ambTick(dt);
  nightSounds(dt);
  itemsTick(dt);
  hudTick();
}
