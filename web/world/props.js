// world/props.js: the furniture and clutter of every night, built from primitive shapes.
// Every maker returns a new group standing on the floor at its origin; the caller places it.
// Also the night-3 valve pipes, Mila (mkMila, posable) on her table, the night-6 work table and the night-4 decoration.

// ---- small helpers -------------------------------------------------------------------------

// A mesh that lies flat on the floor and casts no shadow (rugs, puddles). The turn to horizontal is
// baked into the geometry, so a caller's yaw about the vertical keeps it flat.
function flatMesh(geo, mat, y) {
  geo.rotateX(-Math.PI / 2);
  const m = new THREE.Mesh(geo, mat);
  m.position.y = y;
  return m;
}

// ---- prop makers ---------------------------------------------------------------------------

function mkTeddy() {
  const body = new THREE.Group();
  const fur = M(0x6b4a2f, { roughness: 1 });
  mesh(Sp(0.22, 10, 8), fur, 0, 0.2, 0, body);
  mesh(Sp(0.15, 10, 8), fur, 0, 0.5, 0.05, body);
  for (const s of [-1, 1]) {
    mesh(Sp(0.06, 6, 5), fur, 0.11 * s, 0.62, 0.05, body);
    mesh(Cy(0.05, 0.05, 0.25, 6), fur, 0.25 * s, 0.18, 0.05, body).rotation.z = 1.2 * s;
    mesh(Cy(0.06, 0.06, 0.25, 6), fur, 0.12 * s, 0.04, 0.15, body).rotation.x = 1.3;
  }
  // One eye only: the other was lost long ago.
  mesh(Sp(0.025, 6, 5), M(0x000000), 0.05, 0.53, 0.19, body);
  // Slumped: the tilt lives on an inner group lifted to rest on the floor (a hard tilt sank a big
  // teddy into it), so a caller's yaw or scale on the outer group keeps both.
  body.rotation.set(rr(-0.5, 0.5), 0, rr(-0.3, 0.3));
  body.updateMatrixWorld(true);
  body.position.y = -0.02 - new THREE.Box3().setFromObject(body).min.y;
  const g = new THREE.Group();
  g.add(body);
  g.rotation.y = rnd(7);
  return g;
}

function mkBigTeddy() {
  const g = mkTeddy();
  g.scale.setScalar(2.3);
  return g;
}

function mkCrate() {
  const g = new THREE.Group();
  const s = rr(0.5, 0.8);
  mesh(Bx(s, s, s), M(0x4a3524, { roughness: 1 }), 0, s / 2, 0, g);
  const band = M(0x2a1d12);
  for (const h of [0.2, 0.8]) mesh(Bx(s + 0.04, 0.06, s + 0.04), band, 0, h * s, 0, g);
  g.rotation.y = rr(0, 3);
  return g;
}

function mkBarrel() {
  const g = new THREE.Group();
  mesh(Cy(0.3, 0.3, 0.8, 12), M(0x2a3a34, { metalness: 0.5, roughness: 0.6 }), 0, 0.4, 0, g);
  const hoop = M(0x151515);
  for (const h of [0.2, 0.6]) mesh(Cy(0.32, 0.32, 0.04, 12), hoop, 0, h, 0, g);
  return g;
}

const BLOCK_COLS = [0xa02820, 0x2a62a8, 0xd4a82a, 0x2a8a4a];

function mkBlocks() {
  const g = new THREE.Group();
  let first = null;
  BLOCK_COLS.forEach((c, i) => {
    const m = mesh(Bx(0.22, 0.22, 0.22), M(c, { roughness: 0.6 }), rr(-0.3, 0.3), 0.11, rr(-0.3, 0.3), g);
    m.rotation.y = rr(0, 3);
    if (i === 0) first = m;
    else if (i === 3) m.position.set(first.position.x, 0.33, first.position.z);
  });
  return g;
}

function mkCrib() {
  const g = new THREE.Group();
  const wood = M(0xcfc2a8, { roughness: 0.9 });
  mesh(Bx(1.1, 0.1, 0.6), wood, 0, 0.45, 0, g);
  for (let i = -4; i <= 4; i++) {
    for (const z of [-0.3, 0.3]) mesh(Cy(0.015, 0.015, 0.6, 5), wood, 0.12 * i, 0.75, z, g);
  }
  for (const x of [-0.55, 0.55]) mesh(Bx(0.05, 0.7, 0.62), wood, x, 0.6, 0, g);
  for (const x of [-0.5, 0.5]) {
    for (const z of [-0.28, 0.28]) mesh(Cy(0.03, 0.03, 0.45, 6), wood, x, 0.22, z, g);
  }
  g.rotation.y = rr(0, 6);
  return g;
}

const TOY_COLS = [0xb04a4a, 0x4a7ab0, 0xd0b04a];

function mkToyShelf() {
  const g = new THREE.Group();
  mesh(Bx(1.4, 1.6, 0.4), M(0x7a5a3a, { roughness: 1 }), 0, 0.8, 0, g);
  // Boards and toys stand a little proud of the front so they read against the body.
  const board = M(0x3a281a);
  for (const h of [0.4, 0.8, 1.2]) mesh(Bx(1.3, 0.05, 0.38), board, 0, h, 0.03, g);
  TOY_COLS.forEach((c, i) => mesh(Bx(0.25, 0.25, 0.25), M(c), -0.45 + 0.45 * i, 0.95, 0.1, g));
  return g;
}

function mkPipeCol() {
  const g = new THREE.Group();
  mesh(Cy(0.16, 0.16, 3.4, 10), M(0x4a5a5e, { metalness: 0.6, roughness: 0.5 }), 0, 1.7, 0, g);
  const collar = M(0x2a3235, { metalness: 0.7 });
  for (const h of [0.5, 2.4]) mesh(Cy(0.22, 0.22, 0.14, 10), collar, 0, h, 0, g);
  return g;
}

function mkPedestal() {
  const g = new THREE.Group();
  const m = M(0xd8d4ca, { roughness: 0.6 });
  mesh(Bx(0.9, 0.25, 0.9), m, 0, 0.12, 0, g);
  mesh(Bx(0.6, 0.9, 0.6), m, 0, 0.7, 0, g);
  mesh(Bx(0.9, 0.1, 0.9), m, 0, 1.2, 0, g);
  return g;
}

const ARCHIVE_COLS = [0xb8a880, 0x9a8a64, 0xc8b890, 0x8a7a58];

function mkShelfBox() {
  const g = new THREE.Group();
  mesh(Bx(1.8, 2.6, 0.5), M(0x5a4a34, { roughness: 1 }), 0, 1.3, 0, g);
  const board = M(0x2a2016);
  const box = ARCHIVE_COLS.map((c) => M(c));
  for (let i = 0; i < 4; i++) {
    const h = 0.5 * (i + 1);
    mesh(Bx(1.7, 0.06, 0.48), board, 0, h, 0.04, g);
    for (let k = 0; k < 4; k++) mesh(Bx(0.3, 0.35, 0.38), box[(i + k) % 4], -0.65 + 0.43 * k, h + 0.2, 0.08, g);
  }
  return g;
}

function mkPuddle() {
  const mat = M(0x1a1f20, { roughness: 0.08, metalness: 0.6, transparent: true, opacity: 0.65 });
  return flatMesh(new THREE.CircleGeometry(rr(0.8, 1.6), 14), mat, 0.02);
}

function mkRockingHorse() {
  const g = new THREE.Group();
  const wood = M(0x8a5a32, { roughness: 0.8 });
  mesh(Bx(0.9, 0.35, 0.3), wood, 0, 0.6, 0, g);
  mesh(Bx(0.22, 0.5, 0.24), wood, 0.5, 0.85, 0, g).rotation.z = -0.3;
  mesh(Bx(0.28, 0.2, 0.2), wood, 0.68, 1.1, 0, g);
  for (const z of [-0.264, 0.264]) {
    // An upright elliptical plate: a flat disc squashed along its own z, then stood on edge.
    const r = mesh(Cy(0.6, 0.6, 0.04, 16), wood, 0, 0.05, z, g);
    r.scale.z = 0.35;
    r.rotation.x = Math.PI / 2;
  }
  for (const x of [-0.3, 0.3]) {
    for (const z of [-0.1, 0.1]) mesh(Cy(0.025, 0.025, 0.5, 5), wood, x, 0.3, z, g);
  }
  return g;
}

const BALL_COLS = [0xc03a3a, 0x3a8ac0, 0xd0b03a, 0x4aa05a];

function mkBallPit() {
  const g = new THREE.Group();
  mesh(Cy(1.6, 1.6, 0.5, 18), M(0x3a5a8a, { roughness: 0.8 }), 0, 0.25, 0, g);
  const mats = BALL_COLS.map((c) => M(c, { roughness: 0.6 }));
  for (let i = 0; i < 34; i++) {
    const a = rr(0, 6.28);
    const d = 1.35 * Math.sqrt(rr(0, 1));
    mesh(Sp(0.16, 8, 6), mats[i % 4], Math.cos(a) * d, 0.5 + rr(0, 0.1), Math.sin(a) * d, g);
  }
  return g;
}

function mkTable() {
  const g = new THREE.Group();
  const wood = M(0x6a4a2c, { roughness: 0.7 });
  mesh(Cy(0.7, 0.7, 0.06, 14), wood, 0, 0.6, 0, g);
  mesh(Cy(0.06, 0.06, 0.6, 6), wood, 0, 0.3, 0, g);
  const stool = M(0xb04a4a);
  for (const a of [0, 2.1, 4.2]) mesh(Cy(0.2, 0.2, 0.4, 8), stool, Math.cos(a) * 1.1, 0.2, Math.sin(a) * 1.1, g);
  return g;
}

// c colour, w × d, or a disc of diameter w when round.
function mkRug(c, w, d, round) {
  const geo = round ? new THREE.CircleGeometry(w / 2, 24) : new THREE.PlaneGeometry(w, d);
  // A slightly different height per rug so overlapping rugs do not flicker.
  return flatMesh(geo, M(c, { roughness: 1 }), 0.013 + 0.003 * rr(0, 1));
}

const HANG_COLS = [0xa08060, 0x607080, 0x907070, 0xc0b090];

// The hanging crib mobile: a cord from the ceiling, a cross of bars, four little toys on strings.
function mkHang() {
  const g = new THREE.Group();
  const cord = M(0x222222);
  mesh(Cy(0.004, 0.004, 1.1, 4), cord, 0, 2.85, 0, g);
  const bar = M(0xb8a890, { roughness: 1 });
  mesh(Bx(0.8, 0.03, 0.03), bar, 0, 2.3, 0, g);
  mesh(Bx(0.03, 0.03, 0.8), bar, 0, 2.3, 0, g);
  const ends = [[0.4, 0], [-0.4, 0], [0, 0.4], [0, -0.4]];
  ends.forEach(([x, z], i) => {
    mesh(Cy(0.004, 0.004, 0.4, 4), cord, x, 2.1, z, g);
    const geo = i % 2 === 0 ? Co(0.1, 0.2, 5) : Sp(0.1, 8, 6);
    mesh(geo, M(HANG_COLS[i]), x, 1.85, z, g);
  });
  return g;
}

// ---- night 3: the pipe behind a valve ------------------------------------------------------

// (cx, cz) the cell centre, w = {x, z} the direction from it to the wall. The stem and the gauge sit on
// the side facing the cell, where the handwheel item hangs.
function mkValvePipe(cx, cz, w) {
  const g = new THREE.Group();
  g.position.set(cx + 1.75 * w.x, 0, cz + 1.75 * w.z);
  const pipe = M(0x4a5256, { metalness: 0.6, roughness: 0.5 });
  const dark = M(0x2a3033, { metalness: 0.7, roughness: 0.4 });
  mesh(Cy(0.14, 0.14, 3.4, 10), pipe, 0, 1.7, 0, g);
  for (const h of [0.06, 3.34]) mesh(Cy(0.22, 0.22, 0.12, 10), dark, 0, h, 0, g);
  mesh(Cy(0.2, 0.2, 0.1, 10), dark, 0, 1.2, 0, g);
  const stem = mesh(Cy(0.06, 0.06, 0.5, 8), pipe, -0.2 * w.x, 1.25, -0.2 * w.z, g);
  if (w.z) stem.rotation.x = Math.PI / 2;
  if (w.x) stem.rotation.z = Math.PI / 2;
  mesh(Cy(0.16, 0.16, 0.12, 10), dark, 0, 2.2, 0, g);
  // The gauge face is flattened toward the cell, whichever wall the pipe stands against.
  const face = mesh(Sp(0.1, 10, 8), M(0xd8d0b8, { roughness: 0.4 }), -0.22 * w.x, 2.2, -0.22 * w.z, g);
  if (w.x) face.scale.x = 0.5;
  else face.scale.z = 0.5;
  world.add(g);
  return g;
}

// ---- night 6: Mila on her table, the work table --------------------------------------------

// Mila standing at the origin, facing +z, feet on the floor. Her joints are in userData (torso, head, hair,
// tail, armL/R, legL/R; L on the -x side, as the units have it), so the night-6 table can lay her down and the
// ending's cut-outs can stand her up, at the switch or rising from the table.
function mkMila() {
  const g = new THREE.Group();
  const skin = M(0xd9b8a0, { roughness: 0.8, emissive: 0x1a1008 });
  const sweater = M(0x6a7a8a, { roughness: 0.9 });
  const jeans = M(0x2a2a3a, { roughness: 0.9 });
  const hairM = M(0x3a2418, { roughness: 1 });
  // Round pieces are turned so that their facets lie on the table exactly as they always have.
  const ball = (r) => Sp(r, 10, 8).rotateX(Math.PI / 2).rotateZ(-Math.PI / 2);
  mesh(Bx(0.4, 0.3, 0.16), jeans, 0, 0.705, -0.01, g);
  const legs = [-1, 1].map((s) => {
    const lg = pivot(0.1 * s, 0.55, -0.02, g);
    mesh(Bx(0.15, 0.55, 0.14), jeans, 0, -0.275, 0, lg);
    return lg;
  });
  const torso = pivot(0, 0.855, 0, g);
  mesh(Bx(0.42, 0.62, 0.18), sweater, 0, 0.32, 0, torso);
  const arms = [-1, 1].map((s) => {
    const arm = pivot(0.265 * s, 0.57, -0.02, torso);
    mesh(Bx(0.09, 0.5, 0.09), skin, 0, -0.25, 0, arm);
    return arm;
  });
  const head = pivot(0, 0.635, 0, torso);
  mesh(ball(0.15), skin, 0, 0.165, 0.06, head);
  const hair = pivot(0, 0.205, 0.08, head);
  mesh(ball(0.16), hairM, 0, 0, 0, hair).scale.set(1.05, 1.05, 0.9);
  // The long hair: fanned out past her head as she lies; hanging down her back when she stands.
  const tail = pivot(0, 0.23, -0.09, head);
  mesh(Bx(0.06, 0.34, 0.2), hairM, 0, 0.105, 0.07, tail);
  g.userData = { torso, head, hair, tail, armL: arms[0], armR: arms[1], legL: legs[0], legR: legs[1] };
  return g;
}

// Mila strapped on her table, on her back with her head to -x and her arms out at her sides. userData keeps
// her figure and the straps ({ band, buckle }), so the ending's cut-outs can cut them.
function mkMilaTable(g) {
  const wood = M(0x4a3626, { roughness: 0.9 });
  const strap = M(0x3a2a1a, { roughness: 0.7 });
  const metal = M(0x9a9a9a, { metalness: 0.8, roughness: 0.3 });
  mesh(Bx(1.9, 0.1, 0.8), wood, 0, 0, 0, g);
  for (const x of [-0.8, 0.8]) {
    for (const z of [-0.32, 0.32]) mesh(Bx(0.1, 0.9, 0.1), wood, x, -0.5, z, g);
  }
  const mila = mkMila();
  const u = mila.userData;
  u.armL.position.x = -0.36;
  u.armR.position.x = 0.36;
  // Her feet at x = 0.875, her back on the table top; her front faces up.
  mila.rotation.set(-Math.PI / 2, 0, Math.PI / 2);
  mila.position.set(0.875, 0.14, 0);
  g.add(mila);
  const straps = [];
  for (const x of [-0.4, 0.05, 0.5]) {
    const band = mesh(Bx(0.08, 0.06, 0.62), strap, x, 0.2, 0, g);
    straps.push({ band, buckle: mesh(Sp(0.035, 6, 5), metal, x, 0.24, 0.26, g) });
  }
  g.userData.mila = mila;
  g.userData.straps = straps;
  return g;
}

// The long table in the middle of the workshop, with a mannequin laid out on it like a patient.
function mkWorkTable() {
  const g = new THREE.Group();
  g.position.set(42, 0, 42);
  const wood = M(0x5a4430, { roughness: 0.8 });
  mesh(Bx(3.2, 0.16, 1.4), wood, 0, 0.95, 0, g);
  for (const x of [-1.4, 1.4]) {
    for (const z of [-0.55, 0.55]) mesh(Bx(0.14, 0.95, 0.14), wood, x, 0.47, z, g);
  }
  const fig = buildDoll('mannequin');
  fig.rotation.z = Math.PI / 2;
  fig.position.set(1.0, 1.1, 0);
  fig.scale.setScalar(0.95);
  g.add(fig);
  return g;
}

// A night-4 decoration: a Mannequin that never moves, one arm lowered as if set down mid-gesture.
function mkDecoMann() {
  const g = buildDoll('mannequin');
  g.rotation.y = rr(0, 6.3);
  g.userData.armL.rotation.x = -0.1;
  return g;
}

// ---- night 2: the rooms of the nursery wing ------------------------------------------------

// Room kinds by row, then column; (0, 0) is the office, furnished by buildOffice.
const ROOMS = [
  ['', 'hall', 'play', 'misc'],
  ['misc', 'crib', 'misc', 'storage'],
  ['misc', 'play', 'storage', 'crib'],
  ['crib', 'misc', 'hall', 'misc'],
];

// What each kind of room holds: [maker, x, z, yaw] (yaw undefined keeps the maker's own turn).
const ROOM_KIT = {
  hall: () => [
    [() => mkRug(0x2e3a48, 10, 5), 8, 8, 0],
    ...[0, 1, 2, 3].map((i) => [mkCrib, 2.5 + 3.4 * i, 2, 0]),
    [mkToyShelf, 1.2, 6, Math.PI / 2],
    [mkToyShelf, 1.2, 11, Math.PI / 2],
    [mkRockingHorse, 12.5, 11, -0.6],
  ],
  play: () => [
    [() => mkRug(0x7a2a2a, 9, 9, true), 8, 8],
    [mkBallPit, 4, 4],
    [mkTable, 12, 5],
    [mkBigTeddy, 12, 12, 3.6],
    ...[0, 1, 2, 3, 4, 5].map(() => [mkBlocks, rr(3, 13), rr(8, 14), rr(0, 6)]),
  ],
  crib: () => [
    [() => mkRug(0x3a3a2a, 11, 8), 8, 8, 0],
    ...[0, 1, 2, 3, 4, 5].map((i) => [mkCrib, 3 + 5 * (i % 3), 4 + 7 * Math.floor(i / 3), i % 2 ? Math.PI / 2 : 0]),
    [mkHang, 6, 8],
    [mkHang, 11, 8],
  ],
  storage: () => {
    const kit = [0, 1, 2, 3].map((i) => [mkShelfBox, 3 + 3.4 * i, 1.2, 0]);
    for (let i = 0; i < 8; i++) {
      const x = rr(3, 13), z = rr(5, 13);
      kit.push([mkCrate, x, z, rr(0, 6)]);
      // Every second crate carries another, with a turn of its own.
      if (i % 2) kit.push([mkCrate, x, z, undefined, 0.7]);
    }
    for (let i = 0; i < 3; i++) kit.push([mkBarrel, rr(2, 14), rr(9, 15)]);
    return kit;
  },
  misc: () => [
    [() => mkRug(0x4a3a30, 8, 6), 8, 8, 0.2],
    [mkToyShelf, 2, 4, Math.PI / 2],
    [mkCrib, 12, 5, 0],
    [mkTeddy, 7, 9],
    [mkBlocks, 9, 10, 1],
    [mkCrate, 13, 13, 0.4],
  ],
};

function furnishRooms() {
  for (let ry = 0; ry < 4; ry++) {
    for (let rx = 0; rx < 4; rx++) {
      const kind = ROOMS[ry][rx];
      if (!kind) continue;
      const x0 = (1 + 5 * rx) * 4, z0 = (1 + 5 * ry) * 4;
      for (const [mk, x, z, yaw, y] of ROOM_KIT[kind]()) {
        const o = mk();
        // Makers stand their models (and lay their rugs) at their own height; only a stacked crate is raised.
        o.position.set(x0 + x, y === undefined ? o.position.y : y, z0 + z);
        if (yaw !== undefined) o.rotation.y = yaw;
        world.add(o);
      }
    }
  }
}
