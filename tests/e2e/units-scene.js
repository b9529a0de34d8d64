// Page-side helpers for the unit tests, added to the page as a script: a night in play on an open hall
// (outer ring of wall plus chosen wall cells) holding only the units a test places, and readers of their state.
'use strict';

const sceneFn = String.raw`
function hallGrid(walls) {
  const g = [];
  for (let y = 0; y < N; y++) {
    const r = [];
    for (let x = 0; x < N; x++) r.push(x === 0 || y === 0 || x === N - 1 || y === N - 1 ? 1 : 0);
    g.push(r);
  }
  for (const [x, y] of walls) g[y][x] = 1;
  grid = g;
  PD = null;
}

// The eight cells around (cx, cy): a closed pocket when all are wall.
function pocketCells(cx, cy) {
  const c = [];
  for (let dy = -1; dy <= 1; dy++) for (let dx = -1; dx <= 1; dx++) if (dx || dy) c.push([cx + dx, cy + dy]);
  return c;
}

function setWalls(cells, v) {
  for (const [x, y] of cells) grid[y][x] = v;
  for (const e of enemies) e.d = null;
}

function placeUnit(w, x, z) {
  const k = UNIT[w];
  const e = mkEnemy(k.type, k.kind);
  e.g.position.set(x, 0, z);
  return e;
}

// o: night, dif, cyc, walls [[x, y]], units [{ w, at: [x, z] }], player [x, z], yaw, light, bat, items (keep them).
function unitScene(o) {
  level = o.night;
  dif = o.dif === undefined ? 1 : o.dif;
  cyc = o.cyc || 1;
  startNight();
  nightT.forEach(clearTimeout);
  for (const e of enemies) world.remove(e.g);
  if (!o.items) {
    for (const it of items) world.remove(it.m);
    items = [];
  }
  for (const n of NETS) n.m.visible = false;
  if (!o.nets) NETS = [];
  hallGrid(o.walls || []);
  enemies = (o.units || []).map((u) => placeUnit(u.w, u.at[0], u.at[1]));
  cam.position.set(o.player[0], 1.6, o.player[1]);
  yaw = o.yaw || 0;
  pitch = 0;
  light = o.light !== false;
  bat = o.bat === undefined ? 1 : o.bat;
  for (const k in keys) keys[k] = 0;
  state = 'play';
  return enemies.length;
}

// Of the cells (3, 3), (17, 3), (3, 17) and (17, 17), the one farthest from the player.
function farCorner() {
  const p = cam.position;
  const c = [[3, 3], [17, 3], [3, 17], [17, 17]];
  c.sort((a, b) => Math.hypot(b[0] * S + 2 - p.x, b[1] * S + 2 - p.z) - Math.hypot(a[0] * S + 2 - p.x, a[1] * S + 2 - p.z));
  return c[0];
}

// Puts unit i d metres from the player, on the line toward the farthest corner.
function placeFrom(i, d) {
  const p = cam.position;
  const c = farCorner();
  const dx = c[0] * S + 2 - p.x, dz = c[1] * S + 2 - p.z, l = Math.hypot(dx, dz);
  enemies[i].g.position.set(p.x + (dx / l) * d, 0, p.z + (dz / l) * d);
}

function unitAt(i) {
  const e = enemies[i];
  return { mode: e.mode, x: e.g.position.x, z: e.g.position.z, lost: e.lost, tgt: e.tgt || null,
    target: e.target || null, calm: !!e.calm, speed: e.speed };
}
`;

// World x or z of the centre of cell c.
const cc = (c) => c * 4 + 2;

// Behaviour tests step thousands of frames: a small window at the lowest graphics setting, all nights open.
const CHEAP = {
  viewport: { width: 320, height: 180 },
  storage: { kw: '6', kw_max: '6', kw_j6: '2', kw_set: JSON.stringify({ gfx: 1, post: 0, shadow: 0 }) },
};

// The launcher and a small stepped page with the scene helpers in it, as the unit tests share them.
async function openScene() {
  const H = require('./harness');
  const L = await H.launch();
  const P = await H.openPage(L, { manualClock: true, viewport: CHEAP.viewport, storage: CHEAP.storage });
  await P.page.addScriptTag({ content: sceneFn });
  await H.step(P.page, 3);
  return { L, P, pg: P.page };
}

module.exports = { sceneFn, cc, CHEAP, openScene };
