// core/input.js: keys, mouse look, pointer lock, focus loss, clicks on the canvas and the window size. Every input
// source writes the same per-frame intent IN (move, look, run, use) and presses actions through `press`; the player
// code reads only IN, so a test or a bot drives the game the way a player does.
// Writes keys, IN, yaw, pitch, light and INP (the time of the last pointer-lock change, the key being bound).

const LOOK_RATE = 0.0022;  // radians per pixel of mouse movement at sensitivity 1
const LOOK_JUMP = 180;     // larger single movements right after a lock change are bogus jumps some browsers emit
const LOOK_CLAMP = 90;
const LOCK_QUIET_MS = 150; // mouse movement right after a lock change is ignored
const LOCK_SETTLE_MS = 1000; // the bogus jumps come within this time of a lock change; later a big move is a flick
const LOCK_GRACE_MS = 400; // losing the lock this soon after asking for it is the browser settling, not the player
const LOOK_YAW = 1.9, LOOK_PITCH = 1.5, PITCH_MAX = 1.3; // arrow-key look, radians per second

const INP = { lockT: -Infinity, binding: null };

// This frame's wishes, whatever they came from: fwd and side from -1 to 1, run and use held.
const IN = { fwd: 0, side: 0, run: false, use: false };

// A held action as a number: its key is down.
function held(a) {
  return keys[BIND[a]] ? 1 : 0;
}

// The intent of this frame from the held keys; the pad adds its sticks and buttons on top.
function intentTick() {
  IN.fwd = held('fwd') - held('back');
  IN.side = held('right') - held('left');
  IN.run = held('run') === 1;
  IN.use = held('use') === 1;
  padIntent();
}

function walkHeld() {
  return IN.fwd !== 0 || IN.side !== 0;
}

function arrowLook(dt) {
  yaw += (held('lookL') - held('lookR')) * LOOK_YAW * dt;
  pitch = clamp(pitch + (held('lookU') - held('lookD')) * LOOK_PITCH * dt, -PITCH_MAX, PITCH_MAX);
}

function isConfirm(k) {
  return k === 'Space' || k === 'Enter' || k === 'NumpadEnter' || k === 'Escape';
}

// The actions of the current mode (play or the night watch) bound to a key.
function actionsOf(code) {
  const g = camNight ? 'watch' : 'play';
  return ACTIONS.filter((r) => BIND[r.a] === code && r.g.split(' ').includes(g)).map((r) => r.a);
}

// One press of an action in play, from a key or a pad button.
function press(a) {
  if (a === 'pause') {
    pauseGame();
  } else if (a === 'light') {
    if (bat > 0) {
      light = !light;
      tone(900, 0.05, 0.1, 'square');
    }
  } else if (a === 'use') {
    useKey();
  } else if (camNight) {
    watchPress(a);
  }
}

// The night-watch actions: monitor, doors and, with the monitor up, the cameras.
function watchPress(a) {
  if (a === 'mon') toggleMon();
  else if (a === 'doorL') toggleDoor(0);
  else if (a === 'doorR') toggleDoor(1);
  else if (!camOn) return;
  else if (a === 'camLight') camLt = !camLt;
  else if (a === 'camPrev') setCam((camIdx + 5) % 6);
  else if (a === 'camNext') setCam((camIdx + 1) % 6);
}

// Keys of the night watch that are not actions: arrows and digits pick cameras.
function watchExtraKey(k) {
  if (!camOn) return;
  if (k === 'ArrowLeft') setCam((camIdx + 5) % 6);
  else if (k === 'ArrowRight') setCam((camIdx + 1) % 6);
  else if (/^Digit[1-9]$/.test(k)) setCam((+k[5] - 1) % 6);
}

function onKeyDown(e) {
  // A cinematic is watched, not played: no key moves it on, and none presses the button under focus.
  if (state === 'fin') {
    e.preventDefault();
    return;
  }
  const k = e.code;
  keys[k] = 1;
  if (state === 'cine' && isConfirm(k) && cineSkip) {
    cineSkip();
    return;
  }
  if (state === 'read' && (k === BIND.use || k === 'Escape' || k === 'Enter' || k === 'NumpadEnter')) {
    closeLetter();
    return;
  }
  if (state === 'best' && k === 'Escape') {
    closeBest();
    return;
  }
  // on a menu's screen Escape goes where its Back button goes
  if (state === 'menu' && k === 'Escape') {
    screenBack($('#scr'));
    return;
  }
  if (k === 'Escape' || (k === BIND.pause && !e.repeat)) {
    if (state === 'play') pauseGame();
    else if (state === 'pause') resumeGame();
    return;
  }
  if (state !== 'play') return;
  if (k === 'Space' || k.startsWith('Arrow')) e.preventDefault();
  if (e.repeat) return;
  const acts = actionsOf(k);
  for (const a of acts) press(a);
  if (camNight && !acts.length) watchExtraKey(k);
}

function onKeyUp(e) {
  keys[e.code] = 0;
}

// One mouse movement turned into look; false when it was ignored. Right after a lock change the browser may
// report one bogus jump, so then a big movement is dropped and the rest is clamped; later every movement counts.
function mouseLook(mx, my, now) {
  if (now - INP.lockT < LOCK_QUIET_MS) return false;
  if (!Number.isFinite(mx) || !Number.isFinite(my)) return false;
  if (now - INP.lockT < LOCK_SETTLE_MS) {
    if (Math.abs(mx) > LOOK_JUMP || Math.abs(my) > LOOK_JUMP) return false;
    mx = clamp(mx, -LOOK_CLAMP, LOOK_CLAMP);
    my = clamp(my, -LOOK_CLAMP, LOOK_CLAMP);
  }
  lookBy(mx * LOOK_RATE * setNum('sens'), my * LOOK_RATE * setNum('sens'));
  return true;
}

// Turns the view by dx, dy radians (right and down positive), inverted vertically when the player asked.
function lookBy(dx, dy) {
  yaw -= dx;
  pitch = clamp(pitch - (setNum('inv') ? -dy : dy), -PITCH_MAX, PITCH_MAX);
}

function onMouseMove(e) {
  if (state !== 'play' || camOn) return;
  if (!document.pointerLockElement && !(e.buttons & 1)) return;
  mouseLook(e.movementX, e.movementY, performance.now());
}

// Pointer lock, unadjusted by the system's mouse acceleration where the browser allows it and the player wants it.
function lock() {
  lockT = performance.now();
  const el = $('#gl');
  const plain = () => {
    try {
      const p = el.requestPointerLock();
      if (p && p.catch) p.catch(() => {});
    } catch (e) { /* refused: the next click on the canvas asks again */ }
  };
  if (!setNum('raw')) return plain();
  try {
    const p = el.requestPointerLock({ unadjustedMovement: true });
    if (p && p.catch) p.catch(plain);
  } catch (e) {
    plain();
  }
}

function onLockChange() {
  const now = performance.now();
  INP.lockT = now;
  if (!document.pointerLockElement && state === 'play' && now - lockT > LOCK_GRACE_MS) pauseGame();
}

function onBlur() {
  if (state === 'play') pauseGame();
}

function onCanvasClick() {
  if (state === 'play' && !document.pointerLockElement) lock();
}

addEventListener('keydown', onKeyDown);
addEventListener('keyup', onKeyUp);
addEventListener('mousemove', onMouseMove);
addEventListener('blur', onBlur);
addEventListener('resize', resize);
document.addEventListener('pointerlockchange', onLockChange);
R.domElement.addEventListener('click', onCanvasClick);
loadLayout();
