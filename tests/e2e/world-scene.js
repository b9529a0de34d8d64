// Page-side helpers for the world tests and benches, added to the page as a script: worldCensus builds a night
// and reports what build() made, the camera set-ups for screenshots, a frame's draw calls, and build() as it was
// before the draw-call joining.
'use strict';

const censusFn = String.raw`
// Prop makers and valve pipes are wrapped once so that every build records what they made.
function wrapMakers() {
  if (window.__wrapped) return;
  window.__wrapped = true;
  for (const k in PROPS) PROPS[k] = PROPS[k].map((f) => () => { const o = f(); __made.push(o); return o; });
  const pipe = mkValvePipe;
  mkValvePipe = (...a) => { __pipes++; return pipe(...a); };
}

function inWorld(o) {
  for (; o; o = o.parent) if (o === world) return true;
  return false;
}

function worldCensus(n, d) {
  wrapMakers();
  window.__made = [];
  window.__pipes = 0;
  level = n;
  dif = d;
  build();
  const cellOf = (o) => [Math.floor(o.position.x / S), Math.floor(o.position.z / S)];
  const badProps = __made.filter((o) => {
    const [x, y] = cellOf(o);
    return isWall(x, y) || !wallDirs(x, y).length || x + y <= 3 || (n === 2 && x < 3 && y < 3) || o.parent !== world;
  }).map(cellOf);
  const pd = pdist();
  const types = {};
  for (const i of items) types[i.t] = (types[i.t] || 0) + 1;
  return {
    types,
    items: items.map((i) => {
      const c = cellOf(i.m);
      const r = i.m.rotation.y;
      // A valve faces away from its wall: the wall lies one cell behind its front.
      const back = [Math.round(-Math.sin(r)), Math.round(-Math.cos(r))];
      return { t: i.t, cell: c, d: pd[c[1]][c[0]], y: i.m.position.y, fixed: !!i.fixed, kid: i.kid,
        wallBehind: isWall(c[0] + back[0], c[1] + back[1]) };
    }),
    keyColours: items.filter((i) => i.t === 'f' && n === 5).map((i) => i.m.children[0].material.color.getHex()),
    valvePipes: __pipes,
    fmax: LV[n - 1].fmax,
    exit: !!exitM && inWorld(exitM),
    wallCells: grid.flat().filter((v) => v === 1).length,
    wallInstances: world.children.find((o) => o.isInstancedMesh).count,
    props: __made.length,
    badProps,
    cam: cam.position.toArray(),
    yaw,
    pitch,
    bat,
    eastOpen: grid[1][2] === 0,
    grid,
    pd,
  };
}

// The WebGL drawing buffer's size and RGBA pixels (bottom row first), read back right after draw(sc, cam).
function glPixels(draw) {
  draw(sc, cam);
  const gl = R.getContext();
  const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
  const px = new Uint8Array(w * h * 4);
  gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, px);
  return { w, h, px };
}

// Everything but the 3D canvas out of sight, for pictures of the world alone.
function worldOnly() {
  for (const e of document.querySelectorAll('body > *')) if (e.id !== 'gl') e.style.visibility = 'hidden';
}

// The whole night from straight above, lit evenly; the ceiling faces down and does not hide it.
function overview() {
  const keep = { p: cam.position.clone(), r: cam.rotation.clone(), fog: sc.fog, amb: amb.intensity, spot: spot.intensity };
  cam.position.set(42, 58, 42);
  cam.rotation.set(-Math.PI / 2, 0, 0);
  sc.fog = null;
  amb.intensity = 30;
  spot.intensity = 0;
  renderFrame(sc, cam);
  return keep;
}

// Mean brightness (0..255) of the drawn frame inside a box of the canvas, in fractions of its size;
// read in the same task as the draw, while the drawing buffer still holds it.
function brightness(x0, y0, x1, y1) {
  const gl = R.getContext();
  const w = gl.drawingBufferWidth;
  const h = gl.drawingBufferHeight;
  const bx = Math.floor(x0 * w);
  const by = Math.floor((1 - y1) * h);
  const bw = Math.max(1, Math.floor((x1 - x0) * w));
  const bh = Math.max(1, Math.floor((y1 - y0) * h));
  const px = new Uint8Array(bw * bh * 4);
  gl.readPixels(bx, by, bw, bh, gl.RGBA, gl.UNSIGNED_BYTE, px);
  let sum = 0;
  for (let i = 0; i < px.length; i += 4) sum += (px[i] + px[i + 1] + px[i + 2]) / 3;
  return sum / (bw * bh);
}

// The middle of the map: the floor cell nearest its centre, looking down its longest open line (not the centre
// cell itself, where night 6's work table stands).
function middleView() {
  let best = null;
  for (let y = 1; y < N - 1; y++) {
    for (let x = 1; x < N - 1; x++) {
      const d = Math.hypot(x - 10, y - 10);
      if (d >= 1 && !isWall(x, y) && (!best || d < best.d)) best = { x, y, d };
    }
  }
  let run = -1, dir = [1, 0];
  for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
    let k = 0;
    while (!isWall(best.x + dx * (k + 1), best.y + dy * (k + 1))) k++;
    if (k > run) { run = k; dir = [dx, dy]; }
  }
  cam.position.set((best.x + 0.5) * S, cam.position.y, (best.y + 0.5) * S);
  cam.rotation.set(-0.1, Math.atan2(-dir[0], -dir[1]), 0, 'YXZ');
}

// Draw calls of one frame of the scene as the game draws it, shadow passes included (the post chain's are not).
function sceneCalls() {
  const post = SET.post;
  SET.post = false;
  R.info.autoReset = false;
  R.info.reset();
  renderFrame(sc, cam);
  const calls = R.info.render.calls, triangles = R.info.render.triangles;
  R.info.autoReset = true;
  SET.post = post;
  return { calls, triangles };
}

// build() as it was before still dressing and the units' and items' parts were joined into few meshes.
function buildUnjoined() {
  const keep = [joinStill, joinJoints];
  joinStill = joinJoints = () => {};
  try {
    build();
  } finally {
    [joinStill, joinJoints] = keep;
  }
}

function restoreView(k) {
  cam.position.copy(k.p);
  cam.rotation.copy(k.r);
  sc.fog = k.fog;
  amb.intensity = k.amb;
  spot.intensity = k.spot;
}
`;

// Init scripts for a page that tests build nights in: its timers run on the stepped clock, which these tests do
// not step, so the menu's backdrop rotation (every 13 s of real time) cannot build another night between two
// calls of a test or draw from the seeded Math.random.
const H = require('./harness');
const { timersOnStepClock, intervalsOnStepClock } = require('./step-timers');
const stillTimers = [timersOnStepClock, intervalsOnStepClock];

// A page to build nights in: the timers held still, every night open (night 6's save), the helpers above added.
async function openWorld(L, opts = {}) {
  const P = await H.openPage(L, { manualClock: true, init: stillTimers, storage: { kw: '1', kw_j6: '2' }, ...opts });
  try {
    await P.page.addScriptTag({ content: censusFn });
  } catch (e) {
    await P.close();
    throw e;
  }
  return P;
}

module.exports = { censusFn, stillTimers, openWorld };
