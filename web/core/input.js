// core/input.js: keys, mouse look, pointer lock, focus loss, clicks on the canvas and the window size.
// Writes keys, yaw, pitch, light and INP (the time of the last pointer-lock change).

const LOOK_RATE = 0.0022;  // radians per pixel of mouse movement
const LOOK_JUMP = 180;     // larger single movements are bogus jumps some browsers emit after a lock change
const LOOK_CLAMP = 90;
const LOCK_QUIET_MS = 150; // mouse movement right after a lock change is ignored
const LOCK_GRACE_MS = 400; // losing the lock this soon after asking for it is the browser settling, not the player

const INP = { lockT: -Infinity };

function isConfirm(k) {
  return k === 'Space' || k === 'Enter' || k === 'NumpadEnter' || k === 'Escape';
}

// The night-watch keys (units/watch.js): monitor, doors and, with the monitor up, the cameras.
function watchKey(e) {
  if (typeof toggleMon !== 'function') return;
  const k = e.code;
  if (k === 'Space') {
    e.preventDefault();
    toggleMon();
  } else if (k === 'KeyQ') toggleDoor(0);
  else if (k === 'KeyE') toggleDoor(1);
  else if (!camOn) return;
  else if (k === 'KeyF') camLt = !camLt;
  else if (k === 'KeyA' || k === 'ArrowLeft') setCam((camIdx + 5) % 6);
  else if (k === 'KeyD' || k === 'ArrowRight') setCam((camIdx + 1) % 6);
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
  if (state === 'read' && (k === 'KeyE' || k === 'Escape' || k === 'Enter' || k === 'NumpadEnter')) {
    closeLetter();
    return;
  }
  if (state === 'best' && k === 'Escape') {
    closeBest();
    return;
  }
  if (k === 'Escape' || k === 'KeyP') {
    if (state === 'play') pauseGame();
    else if (state === 'pause') resumeGame();
    return;
  }
  if (state !== 'play') return;
  if (camNight) watchKey(e);
  else if (k === 'KeyF' && bat > 0) {
    light = !light;
    tone(900, 0.05, 0.1, 'square');
  }
  if (k.startsWith('Arrow')) e.preventDefault();
}

function onKeyUp(e) {
  keys[e.code] = 0;
}

// One mouse movement turned into look; false when it was ignored.
function mouseLook(mx, my, now) {
  if (now - INP.lockT < LOCK_QUIET_MS) return false;
  if (!Number.isFinite(mx) || !Number.isFinite(my)) return false;
  if (Math.abs(mx) > LOOK_JUMP || Math.abs(my) > LOOK_JUMP) return false;
  yaw -= LOOK_RATE * clamp(mx, -LOOK_CLAMP, LOOK_CLAMP);
  pitch = clamp(pitch - LOOK_RATE * clamp(my, -LOOK_CLAMP, LOOK_CLAMP), -1.3, 1.3);
  return true;
}

function onMouseMove(e) {
  if (state !== 'play' || camOn) return;
  if (!document.pointerLockElement && !(e.buttons & 1)) return;
  mouseLook(e.movementX, e.movementY, performance.now());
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
