// The night's cell grid and the spatial queries on it: collision, line of sight, what walls hide, distance
// fields, a unit's walk, and the random cell pickers. Writes PD and the units' field cache (d, dt);
// reads grid (made by genGrid) and N, S (tables.js). Cells travel as [column, row]; grid is indexed
// [row][column].

const FAR = 1e9; // distance-field value of a cell that cannot be reached
// Neighbour order of every scan: flood, step's downhill choice and the wall directions of a cell.
const DIR4 = [[1, 0], [-1, 0], [0, 1], [0, -1]];
// flood's queue: each cell enters it at most once, the target too
const FLOOD_Q = new Int16Array(2 * N * N + 2);
// hiddenQ's question [px, pz, x0, z0, x1, z1]
const HIDE_Q = new Float64Array(6);
// The key text of every cell, made once so that step compares keys without building strings.
const CELLKEY = [];
for (let y = 0; y < N; y++) for (let x = 0; x < N; x++) CELLKEY.push(x + ',' + y);

let PD = null; // distance field from the start cell, filled by pdist on first use
// 1 where the night's walls were drawn, indexed [row * N + column]. Only these hide anything: the office's
// door cells are wall to a walker but open on screen, and a shut shutter stops short of the ceiling.
const DRAWN_WALL = new Uint8Array(N * N);

function isWall(x, y) {
  return grid[y][x] === 1;
}

function drawnWall(x, y) {
  return DRAWN_WALL[y * N + x] === 1;
}

function inGrid(x, y) {
  return x >= 0 && y >= 0 && x < N && y < N;
}

// The directions [dx, dy] from cell (x, y) toward its wall neighbours, in DIR4 order.
function wallDirs(x, y) {
  return DIR4.filter(([dx, dy]) => isWall(x + dx, y + dy));
}

function solid(x, z) {
  return solidCell(Math.floor(x / S), Math.floor(z / S));
}

// Outside the grid counts as wall. By whole cells, so a caller in a loop passes no fractions (each one boxed).
function solidCell(c, r) {
  return !inGrid(c, r) || isWall(c, r);
}

// Axis by axis, so a diagonal push into a wall slides along it; a blocked axis does not creep closer.
function move(o, dx, dz, r) {
  const sx = Math.sign(dx) * r;
  const sz = Math.sign(dz) * r;
  const nx = o.x + dx + sx;
  if (!solid(nx, o.z) && !solid(nx, o.z + r) && !solid(nx, o.z - r)) o.x += dx;
  const nz = o.z + dz + sz;
  if (!solid(o.x, nz) && !solid(o.x + r, nz) && !solid(o.x - r, nz)) o.z += dz;
}

// Samples every 1.2 units at most, end points excluded.
function los(ax, az, bx, bz) {
  const dx = bx - ax;
  const dz = bz - az;
  const n = Math.ceil(hyp(dx, dz) / 1.2);
  for (let i = 1; i < n; i++) {
    if (solidCell(Math.floor((ax + (dx * i) / n) / S), Math.floor((az + (dz * i) / n) / S))) return false;
  }
  return true;
}

// The angles, from (px, pz) and relative to direction ref, that the box [x0, x1] x [z0, z1] spans, written to
// out as [lo, hi]; false when they cross the direction opposite ref (the box lies behind).
function planSpan(px, pz, x0, z0, x1, z1, ref, out) {
  let lo = Infinity, hi = -Infinity;
  for (let k = 0; k < 4; k++) {
    let a = Math.atan2((k & 2 ? z1 : z0) - pz, (k & 1 ? x1 : x0) - px) - ref;
    if (a > Math.PI) a -= 2 * Math.PI;
    else if (a <= -Math.PI) a += 2 * Math.PI;
    lo = Math.min(lo, a);
    hi = Math.max(hi, a);
  }
  if (hi - lo >= Math.PI) return false;
  out[0] = lo;
  out[1] = hi;
  return true;
}

// Scratch of hiddenQ, which runs for every figure twice a frame and so keeps its arrays: the box's span, a
// wall cell's, and the wall spans that overlap the box as (lo, hi) pairs in order of lo.
const SPAN_BOX = [0, 0];
const SPAN_CELL = [0, 0];
const SPANS = new Float64Array(2 * N * N);

// Puts the span (lo, hi) among the first n of SPANS, in order of lo; returns the new count.
function spanInsert(n, lo, hi) {
  let i = n;
  while (i > 0 && SPANS[2 * i - 2] > lo) {
    SPANS[2 * i] = SPANS[2 * i - 2];
    SPANS[2 * i + 1] = SPANS[2 * i - 1];
    i--;
  }
  SPANS[2 * i] = lo;
  SPANS[2 * i + 1] = hi;
  return n + 1;
}

// Whether drawn walls hide every point of the box [x0, x1] x [z0, z1] (between floor and ceiling) from
// (px, pz), a point between floor and ceiling too, as HIDE_Q holds them (px, pz, x0, z0, x1, z1): the occlusion
// pass asks it of every figure each frame, and fractions handed to a call one by one are boxed. Walls stand from
// floor to ceiling, so this is decided on the plan: every ray within a wall cell's angular span has passed through
// the cell by the distance of its farthest corner, and the box is hidden when such spans, from cells that end
// nearer than the box begins, cover its own. Claims hidden only when it is.
function hiddenQ() {
  const q = HIDE_Q;
  const px = q[0], pz = q[1], x0 = q[2], z0 = q[3], x1 = q[4], z1 = q[5];
  const near = hyp(Math.max(x0 - px, 0, px - x1), Math.max(z0 - pz, 0, pz - z1));
  if (near === 0) return false;
  const ref = Math.atan2((z0 + z1) / 2 - pz, (x0 + x1) / 2 - px);
  const box = SPAN_BOX, sp = SPAN_CELL;
  if (!planSpan(px, pz, x0, z0, x1, z1, ref, box)) return false;
  let n = 0;
  const c0 = Math.max(Math.floor(Math.min(px, x0) / S), 0), c1 = Math.min(Math.floor(Math.max(px, x1) / S), N - 1);
  const r0 = Math.max(Math.floor(Math.min(pz, z0) / S), 0), r1 = Math.min(Math.floor(Math.max(pz, z1) / S), N - 1);
  for (let r = r0; r <= r1; r++) {
    for (let c = c0; c <= c1; c++) {
      if (!drawnWall(c, r)) continue;
      const far = hyp(Math.max(Math.abs(c * S - px), Math.abs(c * S + S - px)),
        Math.max(Math.abs(r * S - pz), Math.abs(r * S + S - pz)));
      if (far > near) continue;
      if (planSpan(px, pz, c * S, r * S, c * S + S, r * S + S, ref, sp) && sp[1] > box[0] && sp[0] < box[1]) {
        n = spanInsert(n, sp[0], sp[1]);
      }
    }
  }
  let covered = box[0];
  for (let i = 0; i < n; i++) {
    if (SPANS[2 * i] > covered) return false;
    covered = Math.max(covered, SPANS[2 * i + 1]);
    if (covered >= box[1]) return true;
  }
  return false;
}

// Breadth-first steps from the target over floor cells; the target itself counts even when it is wall. Into f
// when given (a unit's field, refilled as its target moves), else into a new one.
function flood(tx, ty, f) {
  if (!f) {
    f = [];
    for (let y = 0; y < N; y++) f.push(new Array(N));
  }
  for (let y = 0; y < N; y++) f[y].fill(FAR);
  f[ty][tx] = 0;
  const q = FLOOD_Q;
  q[0] = tx;
  q[1] = ty;
  let n = 2;
  for (let h = 0; h < n; h += 2) {
    const x = q[h];
    const y = q[h + 1];
    const v = f[y][x] + 1;
    for (let k = 0; k < 4; k++) {
      const nx = x + DIR4[k][0];
      const ny = y + DIR4[k][1];
      if (!inGrid(nx, ny) || isWall(nx, ny) || f[ny][nx] <= v) continue;
      f[ny][nx] = v;
      q[n++] = nx;
      q[n++] = ny;
    }
  }
  return f;
}

// The floor cell nearest to (cx, cy) in a straight line; ties go to the first in row-major order.
function nearestFloor(cx, cy) {
  let best = null;
  let bd = Infinity;
  for (let y = 0; y < N; y++) {
    for (let x = 0; x < N; x++) {
      if (isWall(x, y)) continue;
      const d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d < bd) {
        bd = d;
        best = [x, y];
      }
    }
  }
  return best;
}

// One frame of a unit walking downhill on its field toward cell (tx, ty), and at the last cell toward
// the world point (wx, wz) when one is given. True once it stands within 0.4 of the target's centre
// (never while it chases a world point).
/** @param {Unit} e */
function step(e, tx, ty, dt, sp, wx, wz) {
  dt = Math.min(dt, 0.12);
  const p = e.g.position;
  let cx = clamp(Math.floor(p.x / S), 0, N - 1);
  let cy = clamp(Math.floor(p.z / S), 0, N - 1);
  if (isWall(cx, cy)) {
    const c = nearestFloor(cx, cy);
    cx = c[0];
    cy = c[1];
    p.x = cx * S + 2;
    p.z = cy * S + 2;
  }
  const key = CELLKEY[ty * N + tx];
  if (!e.d || e.dt !== key) {
    e.d = flood(tx, ty, e.d);
    e.dt = key;
  }
  const d = e.d;
  let bx = cx;
  let by = cy;
  let bv = d[cy][cx];
  for (let k = 0; k < 4; k++) {
    const nx = cx + DIR4[k][0];
    const ny = cy + DIR4[k][1];
    if (inGrid(nx, ny) && d[ny][nx] < bv) {
      bx = nx;
      by = ny;
      bv = d[ny][nx];
    }
  }
  const point = wx != null;
  const gx = bv === 0 && point ? wx : bx * S + 2;
  const gz = bv === 0 && point ? wz : by * S + 2;
  const ox = gx - p.x;
  const oz = gz - p.z;
  const dist = hyp(ox, oz);
  if (dist > 0) {
    const m = Math.min(sp * dt, dist);
    p.x += (ox / dist) * m;
    p.z += (oz / dist) * m;
    // A unit standing on its goal keeps its heading instead of swinging to face +z.
    let turn = Math.atan2(ox, oz) - e.g.rotation.y;
    turn -= 2 * Math.PI * Math.ceil((turn - Math.PI) / (2 * Math.PI));
    e.g.rotation.y += turn * Math.min(1, 12 * dt);
  }
  return bv === 0 && !point && dist < 0.4;
}

function rndCell() {
  return [1 + rnd(19), 1 + rnd(19)];
}

// A floor cell across the diagonal from the start corner; (19, 19) is always floor, so this ends.
function far() {
  for (;;) {
    const [x, y] = rndCell();
    if (!isWall(x, y) && x + y >= 22) return [x, y];
  }
}

function pdist() {
  if (!PD) PD = flood(1, 1);
  return PD;
}

function manhattan(a, b) {
  return Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]);
}

// A floor cell at start distance minD..maxD, at least 4 steps (Manhattan) from every used cell and
// passing pred. After 900 misses: the left-most qualifying cell of the lowest row, spacing and pred
// ignored, or (1, 1) when there is none. The caller adds the result to used.
function fuseCell(minD, maxD, used, pred) {
  const d = pdist();
  const fits = (x, y) => !isWall(x, y) && d[y][x] >= minD && d[y][x] <= maxD;
  for (let i = 0; i < 900; i++) {
    const c = rndCell();
    if (!fits(c[0], c[1])) continue;
    if (used.some((u) => manhattan(u, c) < 4)) continue;
    if (pred && !pred(c[0], c[1])) continue;
    return c;
  }
  let pick = [1, 1];
  for (let y = 1; y < N - 1; y++) {
    for (let x = 1; x < N - 1; x++) {
      if (fits(x, y) && !used.some((u) => u[0] === x && u[1] === y)) {
        pick = [x, y];
        break;
      }
    }
  }
  return pick;
}

// A floor cell with min <= column + row (14 by default) and, when max is given, <= max. After 400
// misses the last drawn cell, whatever it is.
function freeCell(min, max) {
  if (min == null) min = 14;
  let c;
  for (let i = 0; i < 400; i++) {
    c = rndCell();
    const s = c[0] + c[1];
    if (isWall(c[0], c[1]) || s < min || (max != null && s > max)) continue;
    return c;
  }
  return c;
}

// A floor cell inside one of the sixteen 4x4 rooms of the nursery wing, not in the office room.
function roamCell() {
  let c;
  for (let i = 0; i < 200; i++) {
    const rx = rnd(4);
    const ry = rnd(4);
    c = [1 + 5 * rx + rnd(4), 1 + 5 * ry + rnd(4)];
    if (isWall(c[0], c[1]) || (c[0] < 5 && c[1] < 5)) continue;
    return c;
  }
  return c;
}
