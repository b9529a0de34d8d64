// The six floor plans and the fixed points of the world. genGrid writes a new grid for `level`;
// the start cell (1, 1) and the exit cell (19, 19) are open on every night.

// Fixed points, in world units. The office seat OFF and its doors belong to the office (office.js).
const START = { x: 6, z: 6, eye: 1.6 }; // centre of cell (1, 1), every night but 2
const OFF_YAW = (-3 * Math.PI) / 4; // from the office seat, facing the desk
const EXIT_AT = { x: 79.95, z: 78, yaw: -Math.PI / 2 }; // the exit frame, front toward -x, in cell (19, 19)
const EXIT_P = { x: 79.5, z: 78 }; // distances to the exit are measured from here

function setCell(x, y, v) {
  grid[y][x] = v;
}

function openInterior() {
  for (let y = 1; y < N - 1; y++) for (let x = 1; x < N - 1; x++) grid[y][x] = 0;
}

function wallRow(y, x0, x1) {
  for (let x = x0; x <= x1; x++) grid[y][x] = 1;
}

function wallCol(x, y0, y1) {
  for (let y = y0; y <= y1; y++) grid[y][x] = 1;
}

function shuffle(a) {
  for (let i = a.length - 1; i > 0; i--) {
    const j = rnd(i + 1);
    [a[i], a[j]] = [a[j], a[i]];
  }
  return a;
}

const JUMPS = [[2, 0], [-2, 0], [0, 2], [0, -2]];

// Recursive backtracker over the odd-odd cells; each visit tries its jumps in a fresh order.
function carve(x, y) {
  setCell(x, y, 0);
  for (const [dx, dy] of shuffle(JUMPS.slice())) {
    const nx = x + dx;
    const ny = y + dy;
    if (nx > 0 && nx < N - 1 && ny > 0 && ny < N - 1 && isWall(nx, ny)) {
      setCell(x + dx / 2, y + dy / 2, 0);
      carve(nx, ny);
    }
  }
}

// Night 1: a maze, then up to 40 shortcuts through the walls between two maze cells.
function planFactory() {
  carve(1, 1);
  for (let i = 0; i < 40; i++) {
    const x = 1 + rnd(19);
    const y = 1 + rnd(19);
    if ((x + y) % 2 === 1 && isWall(x, y)) setCell(x, y, 0);
  }
}

// Night 2: sixteen 4x4 rooms joined by one or two doorways per wall stretch, the office in room (0, 0).
function planNursery() {
  openInterior();
  for (const k of [5, 10, 15]) {
    wallCol(k, 1, N - 2);
    wallRow(k, 1, N - 2);
  }
  for (const k of [5, 10, 15]) {
    for (const s0 of [1, 6, 11, 16]) {
      setCell(k, s0 + rnd(4), 0);
      setCell(s0 + rnd(4), k, 0);
      if (Math.random() < 0.5) setCell(k, s0 + rnd(4), 0);
      if (Math.random() < 0.5) setCell(s0 + rnd(4), k, 0);
    }
  }
  setCell(3, 1, 1);
  setCell(1, 3, 1);
  setCell(3, 3, 1);
}

// Night 3: five corridors, joined alternately at the west and east ends and by a gap in the middle.
function planBasement() {
  openInterior();
  for (const y of [4, 8, 12, 16]) wallRow(y, 1, N - 2);
  for (const y of [4, 12]) for (let x = 1; x <= 3; x++) setCell(x, y, 0);
  for (const y of [8, 16]) for (let x = 17; x <= 19; x++) setCell(x, y, 0);
  for (const y of [4, 8, 12, 16]) {
    const m = 7 + rnd(6);
    setCell(m, y, 0);
    setCell(m + 1, y, 0);
  }
  for (const y of [2, 6, 10, 14, 18]) {
    for (const x of [6, 12, 17]) if (Math.random() < 0.7) setCell(x, y, 1);
  }
}

// Night 4: an open hall with nine pillars and four display walls.
function planShowroom() {
  openInterior();
  for (const y of [5, 10, 15]) for (const x of [5, 10, 15]) setCell(x, y, 1);
  wallRow(8, 2, 6);
  wallRow(12, 14, 18);
  wallCol(8, 13, 17);
  wallCol(12, 2, 6);
}

// Night 5 (and any unknown night): four shelf walls with one to three gaps each.
function planArchive() {
  openInterior();
  for (const x of [4, 8, 12, 16]) {
    wallCol(x, 3, 17);
    for (let i = 0; i < 3; i++) setCell(x, 4 + rnd(13), 0);
  }
}

// Night 6: pillars, benches and partitions around the open centre where the work table stands.
function planWorkshop() {
  openInterior();
  for (const [x, y] of [[5, 5], [15, 5], [5, 15], [15, 15]]) setCell(x, y, 1);
  for (const y of [8, 12]) {
    wallRow(y, 3, 7);
    wallRow(y, 13, 17);
  }
  wallCol(10, 2, 6);
  wallCol(10, 14, 18);
}

const PLANS = { 1: planFactory, 2: planNursery, 3: planBasement, 4: planShowroom, 5: planArchive, 6: planWorkshop };

function genGrid() {
  grid = [];
  for (let y = 0; y < N; y++) grid.push(new Array(N).fill(1));
  (PLANS[level] || planArchive)();
  setCell(1, 1, 0);
  setCell(19, 19, 0);
}
