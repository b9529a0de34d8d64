// World assembly: build() throws the last night away and makes the current one (look, grid, walls,
// floor, ceiling, props, blood, pipes, items, exit, webs, the player's start). Owns the item records
// (mkItem), the exit door (mkExit) and the webs (NETS, NET_PAINT, mkNetMesh, layNet, preNets).
// Writes world, items, decor, NETS, NET_PAINT, exitM, exitSign, exitGlow, DRAWN_WALL and the per-night resets.

let NETS = []; // web records {m, x, z, fade}
// Night 6's spare web paintings, uploaded while the night is built and taken in turn by the webs laid in play:
// a web painted on the frame it is laid would upload its texture in the middle of play.
let NET_PAINT = [];
let netPaintN = 0;

// Prop makers by night, one drawn at random per propped cell; a maker listed twice is twice as likely.
const PROPS = {
  1: [mkCrate, mkBarrel, mkTeddy, mkBlocks, mkTeddy],
  2: [mkCrib, mkBlocks, mkTeddy, mkCrib, mkToyShelf],
  3: [mkBarrel, mkPipeCol, mkCrate, mkBarrel, mkPipeCol],
  4: [mkPedestal, mkCrate, mkPedestal],
  5: [mkShelfBox, mkCrate, mkShelfBox],
  6: [mkTable, mkCrate, mkShelfBox, mkBlocks, mkTeddy],
};
// Slices of the shuffled cell list that feed each kind of dressing.
const CELLS_PROPS = [0, 46];
const CELLS_BLOOD = 46; // 7 cells on night 1, 14 on the others
const CELLS_PIPES = [60, 72];
const CELLS_PUDDLES = [60, 76];
// Night-5 key colours by key index: brass, silver, red, green, blue.
const KEYC = [0xc9a54a, 0xc8ccd2, 0xc0392b, 0x3aa05a, 0x3a7ac8];

function cellX(c) {
  return c[0] * S + 2;
}

function cellZ(c) {
  return c[1] * S + 2;
}

function pick(a) {
  return a[rnd(a.length)];
}

function nightRow() {
  return LV[level - 1];
}

// ---- clearing the last night -----------------------------------------------------------------

// Cached textures outlive the night; any other texture (webs, office posters, the monitor) goes with it.
function disposeMat(m, keep) {
  for (const k in m) {
    const v = m[k];
    if (v && v.isTexture && !keep.has(v)) v.dispose();
  }
  retireMaterial(m);
}

function clearWorld() {
  if (world) {
    sc.remove(world);
    const keep = new Set(Object.values(TXC));
    world.traverse((o) => {
      // Sprites share one engine-wide geometry.
      if (o.geometry && !o.isSprite) o.geometry.dispose();
      if (o.material) for (const m of [].concat(o.material)) disposeMat(m, keep);
      if (o.shadow && o.shadow.map) {
        try {
          o.shadow.map.dispose();
        } catch (e) {
          // a shadow map the engine already dropped
        }
      }
    });
  }
  world = new THREE.Group();
  sc.add(world);
  items = [];
  decor = [];
  // The webs' meshes went with the old world; spares no web took are not in it.
  NETS = [];
  for (const t of NET_PAINT) t.dispose();
  NET_PAINT = [];
}

// ---- the night's shell -----------------------------------------------------------------------

function nightLook(L) {
  sc.background = new THREE.Color(L.fog);
  sc.fog = new THREE.FogExp2(L.fog, L.fd);
  baseAmb = L.amb;
  amb.intensity = L.amb;
}

function buildWalls(L) {
  const mat = M(L.wall, { map: wallTex(), bumpMap: wallTex(), bumpScale: 1.2, roughness: 0.95 });
  const walls = new THREE.InstancedMesh(Bx(S, WALL_H, S), mat, N * N);
  const at = new THREE.Matrix4();
  let n = 0;
  DRAWN_WALL.fill(0);
  for (let y = 0; y < N; y++) {
    for (let x = 0; x < N; x++) {
      if (!isWall(x, y)) continue;
      at.makeTranslation(x * S + 2, WALL_H / 2, y * S + 2);
      walls.setMatrixAt(n++, at);
      DRAWN_WALL[y * N + x] = 1;
    }
  }
  walls.count = n;
  walls.castShadow = true;
  walls.receiveShadow = true;
  world.add(walls);
}

function nightWatchState() {
  camNight = level === 2;
  DOORS = [];
  CAMS = [];
  camOn = false;
  bo = { on: false, t: rr(22, 34) };
  if (camNight) buildOffice();
}

function buildFloor(L) {
  const mat = M(L.floor, { map: floorTex(), bumpMap: floorTex(), bumpScale: 0.8, roughness: 0.6, metalness: 0.1 });
  const floor = new THREE.Mesh(new THREE.PlaneGeometry(N * S, N * S), mat);
  floor.rotation.x = -Math.PI / 2;
  floor.position.set((N * S) / 2, 0, (N * S) / 2);
  floor.receiveShadow = true;
  world.add(floor);
}

function buildCeiling(L) {
  const ceil = new THREE.Mesh(new THREE.PlaneGeometry(N * S, N * S), M(L.wall, { map: ceilTex(), roughness: 1 }));
  ceil.rotation.x = Math.PI / 2;
  ceil.position.set((N * S) / 2, WALL_H, (N * S) / 2);
  world.add(ceil);
}

// ---- dressing --------------------------------------------------------------------------------

// Every interior floor cell but the start cell and its two neighbours, in random order. On night 2 the
// office is furnished already: a prop there would stand in the desk or block a shutter.
function cellList() {
  const cells = [];
  for (let y = 1; y < N - 1; y++) {
    for (let x = 1; x < N - 1; x++) {
      if (!isWall(x, y) && x + y > 3 && !(level === 2 && x < 3 && y < 3)) cells.push([x, y]);
    }
  }
  return shuffle(cells);
}

function layPuddles(cells) {
  for (const c of cells.slice(...CELLS_PUDDLES)) {
    const p = mkPuddle();
    p.position.x = cellX(c) + rr(-1, 1);
    p.position.z = cellZ(c) + rr(-1, 1);
    world.add(p);
  }
}

// Props stand against a wall of their cell, shifted along it.
function layProps(cells) {
  const makers = PROPS[level] || PROPS[5];
  for (const c of cells.slice(...CELLS_PROPS)) {
    const dirs = wallDirs(c[0], c[1]);
    if (!dirs.length) continue;
    const w = pick(dirs);
    const p = pick(makers)();
    const j = rr(-1.1, 1.1);
    p.position.x = cellX(c) + 1.3 * w[0] + (w[1] ? j : 0);
    p.position.z = cellZ(c) + 1.3 * w[1] + (w[0] ? j : 0);
    world.add(p);
  }
}

// Stains on the floor, and on odd turns a smear on the cell's first wall when it has one.
function layBlood(cells) {
  const mat = new THREE.MeshStandardMaterial({ map: bloodTex(), transparent: true, depthWrite: false, roughness: 0.4 });
  const stain = new THREE.PlaneGeometry(1.7, 1.7);
  const smear = new THREE.PlaneGeometry(1.5, 1.5);
  const n = level === 1 ? 7 : 14;
  cells.slice(CELLS_BLOOD, CELLS_BLOOD + n).forEach((c, i) => {
    const dirs = wallDirs(c[0], c[1]);
    if (i % 2 === 0 || !dirs.length) {
      const m = new THREE.Mesh(stain, mat);
      m.rotation.set(-Math.PI / 2, 0, rr(0, 6));
      m.position.set(cellX(c) + rr(-1, 1), 0.015, cellZ(c) + rr(-1, 1));
      world.add(m);
    } else {
      const w = dirs[0];
      const m = new THREE.Mesh(smear, mat);
      m.rotation.y = Math.atan2(-w[0], -w[1]);
      m.position.set(cellX(c) + 1.98 * w[0], rr(0.9, 1.8), cellZ(c) + 1.98 * w[1]);
      world.add(m);
    }
  });
}

function layPipes(cells) {
  const mat = M(0x2a2622, { metalness: 0.6, roughness: 0.5 });
  for (const c of cells.slice(...CELLS_PIPES)) {
    const p = mesh(Cy(0.07, 0.07, 3.9, 8), mat, cellX(c), 3.1, cellZ(c), world);
    if (Math.random() < 0.5) p.rotation.x = Math.PI / 2;
    else p.rotation.z = Math.PI / 2;
  }
}

// ---- items -----------------------------------------------------------------------------------

function mkValveLook(g, L) {
  const steel = M(0x555d60, { metalness: 0.8 });
  mesh(new THREE.TorusGeometry(0.24, 0.045, 8, 16), M(L.ic, { metalness: 0.7, roughness: 0.35, emissive: 0x000000 }), 0, 0, 0, g);
  mesh(Cy(0.03, 0.03, 0.5, 6), steel, 0, 0, 0, g).rotation.x = Math.PI / 2;
  const spoke = M(0x555d60);
  mesh(Bx(0.46, 0.04, 0.04), spoke, 0, 0, 0, g);
  mesh(Bx(0.04, 0.46, 0.04), spoke, 0, 0, 0, g);
}

function mkPlateLook(g) {
  mesh(Bx(0.55, 0.2, 0.05), M(0xd8c890, { metalness: 0.7, roughness: 0.3, emissive: 0x2a2208 }), 0, 0, 0, g);
  mesh(Bx(0.4, 0.03, 0.06), M(0x30281a), 0, 0, 0, g);
}

function mkKeyLook(g, kid) {
  const mat = M(KEYC[kid], { metalness: 0.75, roughness: 0.3, emissive: 0x1a1408 });
  mesh(new THREE.TorusGeometry(0.15, 0.04, 8, 14), mat, -0.3, 0, 0, g);
  mesh(Cy(0.03, 0.03, 0.5, 7), mat, 0.05, 0, 0, g).rotation.z = Math.PI / 2;
  mesh(Bx(0.05, 0.14, 0.04), mat, 0.2, -0.07, 0, g);
  mesh(Bx(0.05, 0.14, 0.04), mat, 0.3, -0.07, 0, g);
}

function mkFuseLook(g, L) {
  const body = M(L.ic, { metalness: 0.6, roughness: 0.35, emissive: 0x2a1a00 });
  mesh(Cy(0.1, 0.1, 0.5, 10), body, 0, 0, 0, g).rotation.z = Math.PI / 2;
  const cap = M(0x777066, { metalness: 0.7 });
  for (const x of [-0.28, 0.28]) mesh(Cy(0.13, 0.13, 0.08, 10), cap, x, 0, 0, g).rotation.z = Math.PI / 2;
}

function mkBatteryLook(g) {
  mesh(Cy(0.09, 0.09, 0.32, 10), M(0x2a4f9a, { roughness: 0.5, metalness: 0.3 }), 0, 0, 0, g);
  mesh(Cy(0.05, 0.05, 0.06, 8), M(0xaaaaaa), 0, 0.19, 0, g);
}

function mkLetterLook(g) {
  mesh(Bx(0.5, 0.02, 0.38), M(0xd9d0b4, { emissive: 0x4a4538 }), 0, 0, 0, g);
}

// t: "f" objective, "x" decoy valve, "b" battery, "n" the night's letter.
// An item: its model m, kind t, resting height y0 and bob phase; fixed ones stay put and are held rather than taken
// (prog the hold's progress, 0 to 1), kid the key's number on night 5.
/** @typedef {{ m: THREE.Group, t: 'f'|'x'|'b'|'n', y0: number, ph: number, fixed?: boolean, kid?: number,
 *   prog?: number }} Item */
/** @returns {Item} */
function mkItem(t, x, z) {
  const L = nightRow();
  const g = new THREE.Group();
  /** @type {Item} */
  const it = { m: g, t, y0: 0.95, ph: rr(0, 6) };
  if (t === 'b') mkBatteryLook(g);
  else if (t === 'n') {
    mkLetterLook(g);
    it.y0 = 0.5;
  } else if (level === 3) {
    mkValveLook(g, L);
    it.y0 = 1.25;
    it.fixed = true;
  } else if (level === 6) {
    mkMilaTable(g);
    it.y0 = 0.9;
    it.fixed = true;
  } else if (level === 4) mkPlateLook(g);
  else if (level === 5) {
    it.kid = items.filter((o) => o.t === 'f').length % 5;
    mkKeyLook(g, it.kid);
  } else mkFuseLook(g, L);
  if (t === 'f' || t === 'x') g.scale.setScalar(1.4);
  g.position.set(x, it.y0, z);
  world.add(g);
  items.push(it);
  return it;
}

// Valves hang on a pipe against a wall of their cell, facing into it; the last two are decoys.
function placeValve(i, L, used) {
  const c = fuseCell(8, L.fmax, used, (x, y) => wallDirs(x, y).length > 0);
  // Only the fallback can give a cell without walls; the pipe then stands free in the room.
  const w = pick(wallDirs(c[0], c[1]).length ? wallDirs(c[0], c[1]) : DIR4);
  used.push(c);
  mkValvePipe(cellX(c), cellZ(c), { x: w[0], z: w[1] });
  const it = mkItem(i < L.need ? 'f' : 'x', cellX(c) + 1.38 * w[0], cellZ(c) + 1.38 * w[1]);
  it.m.rotation.y = Math.atan2(-w[0], -w[1]);
}

function placeItems(L) {
  const used = [[1, 1]];
  const nf = L.need + (level === 3 ? 2 : 0);
  for (let i = 0; i < nf; i++) {
    if (level === 3) {
      placeValve(i, L, used);
      continue;
    }
    const c = fuseCell(8, L.fmax, used);
    used.push(c);
    const it = mkItem('f', cellX(c), cellZ(c));
    if (level === 6) it.m.rotation.y = rr(0, 6.28);
  }
  for (let i = 0; i < DF().bats; i++) {
    const c = fuseCell(5, Math.min(24, L.fmax), used);
    used.push(c);
    mkItem('b', cellX(c), cellZ(c));
  }
  const c = fuseCell(10, L.fmax, used);
  mkItem('n', cellX(c), cellZ(c));
}

// ---- the exit --------------------------------------------------------------------------------

function mkExit() {
  const g = new THREE.Group();
  g.position.set(EXIT_AT.x, 0, EXIT_AT.z);
  g.rotation.y = EXIT_AT.yaw;
  const frame = M(0x1a1410);
  for (const x of [-0.95, 0.95]) mesh(Bx(0.25, 2.9, 0.3), frame, x, 1.45, 0, g);
  mesh(Bx(2.15, 0.25, 0.3), frame, 0, 2.9, 0, g);
  exitM = mesh(Bx(1.65, 2.7, 0.1), M(0x2a0e0c, { emissive: 0x3a0804, metalness: 0.4 }), 0, 1.35, 0, g);
  exitSign = new THREE.Mesh(new THREE.PlaneGeometry(1.6, 0.6), new THREE.MeshBasicMaterial({ map: signTex(false) }));
  exitSign.position.set(0, 3.25, 0.05);
  g.add(exitSign);
  exitGlow = glow(0xff2a1a, 3);
  exitGlow.position.set(0, 1.4, 0.5);
  g.add(exitGlow);
  world.add(g);
  exitOpen = false;
}

// ---- webs ------------------------------------------------------------------------------------

// Twelve spokes and six uneven rings, painted on a canvas of its own from the stream that name starts.
function paintNet(name) {
  const x = pen(name, 256, 256);
  x.strokeStyle = 'rgba(215,215,205,.9)';
  x.lineWidth = 2;
  x.translate(128, 128);
  for (let k = 0; k < 12; k++) {
    const a = (k * 6.283) / 12;
    x.beginPath();
    x.moveTo(0, 0);
    x.lineTo(Math.cos(a) * 124, Math.sin(a) * 124);
    x.stroke();
  }
  for (const r of [22, 42, 62, 82, 102, 122]) {
    x.beginPath();
    for (let k = 0; k <= 12; k++) {
      const a = (k * 6.283) / 12;
      const f = r * prr(0.92, 1.08);
      if (k === 0) x.moveTo(Math.cos(a) * f, Math.sin(a) * f);
      else x.lineTo(Math.cos(a) * f, Math.sin(a) * f);
    }
    x.stroke();
  }
  return x.canvas;
}

// n spare paintings for the webs night 6 lays in play. Their uuids come from the painting stream, so the
// night lays out as it did without them.
function paintSpareNets(n) {
  NET_PAINT = [];
  netPaintN = 0;
  for (let k = 0; k < n; k++) {
    const c = paintNet('web spare ' + k);
    NET_PAINT.push(fromPaint(() => new THREE.CanvasTexture(c)));
  }
}

// A web's own material, as its opacity fades in and out apart from every other web's.
function mkNetMesh(map) {
  const mat = new THREE.MeshBasicMaterial({
    map, transparent: true, opacity: 0.8, side: THREE.DoubleSide, depthWrite: false,
  });
  const m = new THREE.Mesh(new THREE.CircleGeometry(1.25, 24), mat);
  m.rotation.x = -Math.PI / 2;
  return m;
}

// A web that fades in is laid in play and takes the next spare painting, in turn once all are taken; a web
// laid at assembly is painted for its place.
function layNet(x, z, fade) {
  const map = fade && NET_PAINT.length
    ? NET_PAINT[netPaintN++ % NET_PAINT.length]
    : new THREE.CanvasTexture(paintNet('web ' + Math.round(x) + ',' + Math.round(z)));
  const m = mkNetMesh(map);
  m.position.set(x, 0.035, z);
  m.material.opacity = fade ? 0 : 0.8;
  world.add(m);
  const n = { m, x, z, fade: fade ? 0 : 1 };
  NETS.push(n);
  return n;
}

// A cell walled on two opposite sides and open on the other two.
function isPassage(x, y) {
  const lr = isWall(x - 1, y) && isWall(x + 1, y);
  const ud = isWall(x, y - 1) && isWall(x, y + 1);
  return (lr && !isWall(x, y - 1) && !isWall(x, y + 1)) || (ud && !isWall(x - 1, y) && !isWall(x + 1, y));
}

// The Understudy's old webs: across narrow passages first, spread apart, then on free cells.
function preNets(n) {
  const taken = [];
  const apart = (c, r) => taken.every((t) => Math.hypot(t[0] - c[0], t[1] - c[1]) >= r);
  const take = (c) => {
    taken.push(c);
    layNet(cellX(c), cellZ(c), false);
  };
  const cand = [];
  for (let y = 2; y <= 18; y++) {
    for (let x = 2; x <= 18; x++) if (!isWall(x, y) && x + y >= 14 && isPassage(x, y)) cand.push([x, y]);
  }
  for (const c of shuffle(cand)) if (taken.length < n && apart(c, 5)) take(c);
  while (taken.length < n) {
    const c = freeCell(12);
    if (apart(c, 4)) take(c);
  }
}

// ---- fewer draw calls ------------------------------------------------------------------------

// Still dressing is drawn as one mesh per look over the whole night (splitting it by area to let the
// frustum leave far parts out cost more in draws than it saved in triangles); a unit's or an item's parts
// become one mesh per material on each joint that moves. What the player sees is the same; the engine is
// asked for far fewer draws.
const mn = new THREE.Matrix3();

// Everything that sets a material's look and shader; two materials with the same key draw alike.
function lookKey(m) {
  const id = (t) => (t ? t.uuid : '');
  const hex = (c) => (c ? c.getHex() : '');
  return [m.type, hex(m.color), hex(m.emissive), m.emissiveIntensity, m.roughness, m.metalness, id(m.map),
    id(m.bumpMap), m.bumpScale, id(m.alphaMap), id(m.normalMap), id(m.emissiveMap), m.transparent, m.opacity,
    m.side, m.depthWrite, m.depthTest, m.blending, m.alphaTest, m.vertexColors, m.fog, m.toneMapped,
    m.flatShading, m.wireframe, m.polygonOffset].join();
}

// One indexed geometry from parts [{ g, at }]: each part's positions moved by its matrix `at`, its normals
// turned with them; a mirroring matrix reverses the part's triangles so that they keep facing out.
function joinGeos(parts) {
  let nv = 0, ni = 0;
  for (const p of parts) {
    nv += p.g.attributes.position.count;
    ni += p.g.index ? p.g.index.count : p.g.attributes.position.count;
  }
  const pos = new Float32Array(nv * 3);
  const nor = new Float32Array(nv * 3);
  const uv = new Float32Array(nv * 2);
  const idx = nv > 65535 ? new Uint32Array(ni) : new Uint16Array(ni);
  let v0 = 0, i0 = 0;
  for (const { g, at } of parts) {
    const P = g.attributes.position, Nr = g.attributes.normal, U = g.attributes.uv, I = g.index;
    const e = at.elements, q = mn.getNormalMatrix(at).elements;
    // Straight over the arrays: a night joins tens of thousands of vertices while it is built.
    for (let i = 0; i < P.count; i++) {
      const x = P.getX(i), y = P.getY(i), z = P.getZ(i), o = (v0 + i) * 3;
      pos[o] = e[0] * x + e[4] * y + e[8] * z + e[12];
      pos[o + 1] = e[1] * x + e[5] * y + e[9] * z + e[13];
      pos[o + 2] = e[2] * x + e[6] * y + e[10] * z + e[14];
      if (Nr) {
        const a = Nr.getX(i), b = Nr.getY(i), c = Nr.getZ(i);
        const nx = q[0] * a + q[3] * b + q[6] * c, ny = q[1] * a + q[4] * b + q[7] * c, nz = q[2] * a + q[5] * b + q[8] * c;
        const l = Math.hypot(nx, ny, nz) || 1;
        nor[o] = nx / l;
        nor[o + 1] = ny / l;
        nor[o + 2] = nz / l;
      }
      if (U) {
        uv[(v0 + i) * 2] = U.getX(i);
        uv[(v0 + i) * 2 + 1] = U.getY(i);
      }
    }
    const flip = at.determinant() < 0;
    const n = I ? I.count : P.count;
    for (let k = 0; k < n; k += 3) {
      const a = I ? I.getX(k) : k, b = I ? I.getX(k + 1) : k + 1, c = I ? I.getX(k + 2) : k + 2;
      idx[i0 + k] = v0 + a;
      idx[i0 + k + 1] = v0 + (flip ? c : b);
      idx[i0 + k + 2] = v0 + (flip ? b : c);
    }
    v0 += P.count;
    i0 += n;
  }
  const geo = new THREE.BufferGeometry();
  geo.setAttribute('position', new THREE.BufferAttribute(pos, 3));
  geo.setAttribute('normal', new THREE.BufferAttribute(nor, 3));
  geo.setAttribute('uv', new THREE.BufferAttribute(uv, 2));
  geo.setIndex(new THREE.BufferAttribute(idx, 1));
  return geo;
}

// Replaces each bucket of two or more meshes { mat, parent, parts: [{ o, g, at }] } by one mesh on parent.
function joinBuckets(buckets) {
  for (const b of buckets.values()) {
    if (b.parts.length < 2) continue;
    const first = b.parts[0].o;
    const m = new THREE.Mesh(joinGeos(b.parts), b.mat);
    m.castShadow = first.castShadow;
    m.receiveShadow = first.receiveShadow;
    m.renderOrder = first.renderOrder;
    b.parent.add(m);
    for (const p of b.parts) p.o.parent.remove(p.o);
  }
}

function plainMesh(o) {
  return o.isMesh && !o.isInstancedMesh && !o.isSkinnedMesh && !Array.isArray(o.material) && o.visible;
}

// Props, furniture, blood, pipes, the office's fittings and the decorations never move once laid. The
// makers' groups stay in the world, emptied, where they stood. Items, units, webs, the exit, the shutters
// and anything with a texture of its own (posters, the monitor) keep their meshes.
function joinStill() {
  const live = new Set([...items.map((i) => i.m), ...enemies.map((e) => e.g), ...NETS.map((w) => w.m),
    ...DOORS.map((d) => d.mesh)]);
  if (exitM) live.add(exitM.parent);
  const shared = new Set(Object.values(TXC));
  const own = (m) => [m.map, m.bumpMap].some((t) => t && !shared.has(t));
  world.updateMatrixWorld(true);
  const buckets = new Map();
  for (const root of world.children.slice()) {
    if (live.has(root) || root.isInstancedMesh) continue;
    root.traverse((o) => {
      if (!plainMesh(o) || o === OFFSCR || own(o.material)) return;
      const key = lookKey(o.material) + o.castShadow + o.receiveShadow + o.renderOrder;
      if (!buckets.has(key)) buckets.set(key, { mat: o.material, parent: world, parts: [] });
      buckets.get(key).parts.push({ o, g: o.geometry, at: o.matrixWorld.clone() });
    });
  }
  joinBuckets(buckets);
}

// Every object a model's userData names, however deep: animation moves those, so they stay apart.
function namedParts(v, out) {
  if (!v || typeof v !== 'object' || out.has(v)) return out;
  out.add(v);
  // Only records and lists are read through; a material or a canvas is a leaf.
  if (Array.isArray(v) || Object.getPrototypeOf(v) === Object.prototype) for (const k in v) namedParts(v[k], out);
  return out;
}

// A unit's or an item's meshes become one mesh per material on the nearest joint above them (its group or a
// part that its userData names, which animation moves); named meshes stay apart.
function joinJoints(root) {
  const named = new Set();
  root.traverse((o) => namedParts(o.userData, named));
  root.updateMatrixWorld(true);
  const buckets = new Map();
  const inv = new Map();
  root.traverse((o) => {
    if (!plainMesh(o) || o.children.length || named.has(o)) return;
    let j = o.parent;
    while (j !== root && !named.has(j)) j = j.parent;
    if (!inv.has(j)) inv.set(j, j.matrixWorld.clone().invert());
    const key = j.uuid + o.material.uuid + o.castShadow + o.receiveShadow + o.renderOrder;
    if (!buckets.has(key)) buckets.set(key, { mat: o.material, parent: j, parts: [] });
    buckets.get(key).parts.push({ o, g: o.geometry, at: inv.get(j).clone().multiply(o.matrixWorld) });
  });
  joinBuckets(buckets);
}

// ---- the player ------------------------------------------------------------------------------

function startPlayer() {
  if (level === 2) {
    cam.position.set(OFF.x, START.eye, OFF.z);
    yaw = OFF_YAW;
  } else {
    cam.position.set(START.x, START.eye, START.z);
    yaw = isWall(2, 1) ? Math.PI : -Math.PI / 2;
  }
  pitch = 0;
  cam.rotation.set(pitch, yaw, 0);
}

function resetNight() {
  $('#cutbar').classList.remove('on');
  netStuck = false;
  netCool = 0;
  netCut = 0;
  bat = level === 1 ? 1 : 0.75;
  sta = 1;
  got = 0;
  light = true;
  fear = 0;
  elapsed = 0;
  exitOpen = false;
  shake = 0;
  fl = { t: 0, off: false };
}

// Assembles the current night. Throws on failure; the caller shows the load-failure panel.
function build() {
  const L = nightRow();
  clearWorld();
  nightLook(L);
  PD = null;
  genGrid();
  buildWalls(L);
  nightWatchState();
  buildFloor(L);
  buildCeiling(L);
  const cells = cellList();
  if (level === 3) layPuddles(cells);
  layProps(cells);
  layBlood(cells);
  layPipes(cells);
  if (level !== 2) {
    placeItems(L);
    mkExit();
    RK = rnd(5);
    keysH = [];
    triedK = [];
  }
  // Units and their companions: the roster is made here.
  buildRoster();
  for (const o of [...enemies.map((e) => e.g), ...items.map((i) => i.m), ...(camNight ? DOORS.map((d) => d.mesh) : [])]) {
    joinJoints(o);
  }
  joinStill();
  startPlayer();
  resetNight();
  gfxLights();
}
