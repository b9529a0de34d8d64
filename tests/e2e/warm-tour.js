// A night's play as the warm-up test and the hitch bench tour it, and a counter of the WebGL program links and
// texture uploads the page makes: page-side helpers added as a script, init scripts, and the tour itself.
'use strict';
const H = require('./harness');

// Runs in the page before its scripts: counts program links and texture uploads on both WebGL contexts.
// A texImage2D without pixels only sizes a render target; it uploads nothing.
function glCounter() {
  const n = { links: 0, uploads: 0, what: [] };
  Object.defineProperty(window, '__kwGL', { value: n });
  const wrap = (proto, name, counts) => {
    const f = proto[name];
    if (!f) return;
    proto[name] = function (...a) {
      if (counts(a)) {
        if (name === 'linkProgram') n.links++;
        else n.uploads++;
        if (n.what.length < 20) n.what.push(name);
      }
      return f.apply(this, a);
    };
  };
  for (const C of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!C) continue;
    wrap(C.prototype, 'linkProgram', () => true);
    wrap(C.prototype, 'texImage2D', (a) => a[a.length - 1] != null);
    wrap(C.prototype, 'texImage3D', (a) => a[a.length - 1] != null);
    for (const f of ['texSubImage2D', 'texSubImage3D', 'compressedTexImage2D', 'compressedTexSubImage2D']) {
      wrap(C.prototype, f, () => true);
    }
  }
}

// The automatic tier reads the processor count: a small machine starts at Medium, a large one at High.
const cores = (n) => `Object.defineProperty(Navigator.prototype, 'hardwareConcurrency', { get: () => ${n} });
Object.defineProperty(Navigator.prototype, 'deviceMemory', { get: () => 8 });`;

// Page side: night n at the automatic tier as this machine starts it, in play, and the counts cleared after its
// first frame.
const sceneFn = String.raw`
function warmScene(n) {
  level = n;
  cyc = 1;
  dif = 0;
  Object.assign(GFX, gfxStart());
  gfxApply(true);
  startNight();
  nightT.forEach(clearTimeout);
  for (const k in keys) keys[k] = 0;
  // The tour stages its own kill at its end; units that stand still cannot make one first, whatever the layout.
  for (const e of enemies) e.speed = 0;
  return GFX.tier;
}
function countsNow() {
  return { links: __kwGL.links, uploads: __kwGL.uploads, what: __kwGL.what.slice(), tier: GFX.tier, state };
}
function countsClear() {
  __kwGL.links = 0;
  __kwGL.uploads = 0;
  __kwGL.what.length = 0;
}
// Night 6: as many webs as the Understudy can have uncut at once, laid in play as it lays them, across the view
// 3 to 6 m ahead (too far to catch the player); each notes when a frame of play draws it.
const WEBS_IN_PLAY = [];
function websInPlay() {
  const fx = -Math.sin(yaw), fz = -Math.cos(yaw);
  for (let i = 0; i < NET_MAX; i++) {
    const d = 3 + (i % 3) * 1.5, s = (Math.floor(i / 3) - 1.5) * 1.2;
    const n = layNet(cam.position.x + fx * d - fz * s, cam.position.z + fz * d + fx * s, true);
    n.m.onBeforeRender = () => { n.drawn = true; };
    WEBS_IN_PLAY.push(n);
  }
}
function websDrawn() {
  return { laid: WEBS_IN_PLAY.length, drawn: WEBS_IN_PLAY.filter((n) => n.drawn).length };
}
// The first unit steps up to the player, in the middle of the view: the kill starts on its next update.
function unitInFront() {
  if (camNight) {
    camKill(enemies[0], DOORS[0]);
    return;
  }
  const e = enemies[0];
  e.g.position.set(cam.position.x - Math.sin(yaw) * 0.8, 0, cam.position.z - Math.cos(yaw) * 0.8);
}
`;

// A frame at the loop's fastest, and one at 14 frames a second: the adaptation counts those as slow.
const FAST = 1000 / 60;
const SLOW = 70;

async function hold(pg, key, frames) {
  await pg.keyboard.down(key);
  await H.step(pg, frames, FAST);
  await pg.keyboard.up(key);
}

async function tap(pg, key) {
  await pg.keyboard.press(key);
  await H.step(pg, 3, FAST);
}

// Night n from its first frame of play to its death screen; returns what was linked and uploaded meanwhile.
async function tour(pg, n) {
  const t0 = await pg.evaluate((n) => warmScene(n), n);
  await H.step(pg, 1, FAST);
  await pg.evaluate(() => countsClear());
  if (n === 2) {
    await tap(pg, 'Space');
    for (let i = 0; i < 6; i++) await tap(pg, 'KeyD');
    await tap(pg, 'KeyF');
    await tap(pg, 'KeyF');
    await tap(pg, 'Space');
    await hold(pg, 'ArrowLeft', 20);
  } else {
    await hold(pg, 'KeyW', 30);
    await hold(pg, 'ArrowLeft', 30);
    await tap(pg, 'KeyF');
    await tap(pg, 'KeyF');
  }
  let webs;
  if (n === 6) {
    await pg.evaluate(() => websInPlay());
    await H.step(pg, 30, FAST);
    webs = await pg.evaluate(() => websDrawn());
  }
  if (n === 5) {
    await pg.evaluate(() => { bo.t = 0; });
    await H.step(pg, 20, FAST);
  }
  // Slow frames until the adaptation steps the tier down: two slow windows of 3.5 s warm-up and 2.5 s counting.
  for (let i = 0; i < 16 && (await pg.evaluate(() => GFX.tier)) === t0; i++) await H.step(pg, 15, SLOW);
  const stepped = await pg.evaluate(() => [GFX.tier, state]);
  await pg.evaluate(() => unitInFront());
  await H.step(pg, 50, 50);
  return { t0, stepped, webs, ...(await pg.evaluate(() => countsNow())) };
}

module.exports = { glCounter, cores, sceneFn, tour, hold, tap, FAST, SLOW };
