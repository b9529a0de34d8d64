// units/models.js: the animatronics, built from primitive shapes. Each builder returns a new group at
// the origin facing +z, with its named moving parts in userData (head, jaw, tor, armL/R, legL/R, legs,
// fingers, faL/R, body, mob, gl, rl) so that animation, the death scene and the bestiary can pose it.

// ---- shapes and materials ------------------------------------------------------------------

// A tube swept through points [[x, y, z], ...] along a Catmull-Rom curve: cables, ribs, wires, legs.
function tube(pts, r, mat, parent, seg) {
  const curve = new THREE.CatmullRomCurve3(pts.map((p) => new THREE.Vector3(p[0], p[1], p[2])));
  const m = new THREE.Mesh(new THREE.TubeGeometry(curve, seg || 10, r, 5, false), mat);
  m.castShadow = true;
  parent.add(m);
  return m;
}

// Roughens a mesh in place with a fixed ripple, so a skull looks beaten rather than turned.
function dent(m, amt) {
  const p = m.geometry.attributes.position;
  for (let i = 0; i < p.count; i++) {
    const x = p.getX(i), y = p.getY(i), z = p.getZ(i);
    const n = Math.sin(23 * x + 17 * y) * Math.cos(19 * z + 11 * x) + 0.5 * Math.sin(41 * y + 37 * z) + 0.25 * Math.sin(67 * x + 53 * z);
    const k = 1 + n * amt;
    p.setXYZ(i, x * k, y * k, z * k);
  }
  p.needsUpdate = true;
  m.geometry.computeVertexNormals();
  return m;
}

// Texture as colour map, and as bump map at scale b when b is given.
function txMap(t, b) {
  return b === undefined ? { map: t } : { map: t, bumpMap: t, bumpScale: b };
}

function unlitMat(c) {
  return new THREE.MeshBasicMaterial({ color: c, map: plainTex() });
}

// A flat decoration plane (rag, fur, card): seen from both sides, casting no shadow.
function flatPlane(w, h, mat, x, y, z, parent) {
  const m = new THREE.Mesh(new THREE.PlaneGeometry(w, h), mat);
  m.position.set(x, y, z);
  parent.add(m);
  return m;
}

function pivot(x, y, z, parent) {
  const g = new THREE.Group();
  g.position.set(x || 0, y || 0, z || 0);
  if (parent) parent.add(g);
  return g;
}

// A limb segment of length h hanging below its group's pivot (top radius a, bottom radius b).
function limb(a, b, h, mat, parent, x, s) {
  return mesh(Cy(a, b, h, s || 8), mat, x || 0, -h / 2, 0, parent);
}

function glowSpr(c, size, x, y, z, parent) {
  const s = glow(c, size);
  s.position.set(x, y, z);
  parent.add(s);
  return s;
}

function lightAt(c, i, d, x, y, z, parent) {
  const l = new THREE.PointLight(c, i, d);
  l.position.set(x, y, z);
  parent.add(l);
  return l;
}

// A cone pointing down (dir -1) or up (dir 1), for teeth and claws.
function spikeCone(r, h, mat, x, y, z, dir, parent, s) {
  const m = mesh(Co(r, h, s || 5), mat, x, y, z, parent);
  if (dir < 0) m.rotation.x = Math.PI;
  return m;
}

// A row of teeth at x = dx·i for i = -k..k, lengths drawn from [l0, l1), hanging (dir -1) or rising (1).
function toothRow(parent, mat, k, dx, y, z, r, l0, l1, dir) {
  for (let i = -k; i <= k; i++) {
    const h = rr(l0, l1);
    spikeCone(r, h, mat, dx * i, y + (dir * h) / 2, z, dir, parent);
  }
}

// Spine of n flattened vertebrae and six pairs of ribs curving to a sternum at the front.
function ribCage(tor, bone, n, y0, hw0, r) {
  for (let i = 0; i < n; i++) mesh(Sp(0.055, 8, 6), bone, 0, 0.05 + 0.11 * i, -0.04, tor).scale.y = 0.7;
  for (let i = 0; i < 6; i++) {
    const y = y0 + 0.12 * i, hw = hw0 - 0.03 * Math.abs(i - 2);
    for (const s of [-1, 1]) {
      tube([[0, y, -0.04], [s * hw * 0.8, y - 0.01, -0.02], [s * hw, y - 0.03, 0.08], [s * hw * 0.6, y - 0.05, 0.17], [s * 0.03, y - 0.06, 0.19]], r, bone, tor, 8);
    }
  }
}

// A neck of stacked cylinders, alternating two materials, each stepped a little forward.
function neckStack(neck, n, a, b, h, dy, dz, mats) {
  for (let i = 0; i < n; i++) mesh(Cy(a, b, h, 8), mats[i % 2], 0, 0.07 + dy * i, dz * i, neck);
}

// Reverse-knee leg: thigh raked forward to the knee, shin raked back to the foot, bone toe claws.
function birdLeg(g, d, mat) {
  const thigh = mesh(Cy(d.t[0], d.t[1], d.t[2], 8), mat.metal, 0, d.t[3], d.t[4], g);
  thigh.rotation.x = d.t[5];
  mesh(Sp(d.k[0], 8, 6), mat.dark, 0, d.k[1], d.k[2], g);
  const shin = pivot(0, d.k[1], d.k[2], g);
  mesh(Cy(d.s[0], d.s[1], d.s[2], 8), mat.metal, 0, d.s[3], d.s[4], shin).rotation.x = d.s[5];
  const foot = pivot(0, d.f[0], d.f[1], shin);
  mesh(Bx(d.f[2], 0.05, 0.34), mat.dark, 0, 0, 0, foot);
  for (const x of [-1, 0, 1]) mesh(Co(d.c[0], d.c[1], 5), mat.bone, x * d.c[2], 0, 0.17 + d.c[1] / 2, foot).rotation.x = Math.PI / 2;
  return { thigh, shin, foot };
}

function partsRec(g, parts, scale) {
  g.userData = parts;
  if (scale) g.scale.setScalar(scale);
  return g;
}

// ---- Stalker ------------------------------------------------------------------------------

function buildStalker() {
  const g = new THREE.Group();
  const m = {
    metal: M(0x8a817a, { ...txMap(rustTex(), 2), roughness: 0.5, metalness: 0.8 }),
    dark: M(0x120e0d, { roughness: 0.85, metalness: 0.3 }),
    bone: M(0xd2c5a8, { ...txMap(grimeTex()), roughness: 0.7 }),
    cable: M(0x0b0908, { roughness: 0.6 }),
    chrome: M(0x9a9a98, { metalness: 0.95, roughness: 0.25 }),
  };
  const eye = unlitMat(0xff1a0a);
  const rag = M(0xffffff, { map: ragTex(), transparent: true, alphaTest: 0.4, side: THREE.DoubleSide, roughness: 1 });
  const plate = M(0xffffff, { map: plateTex(), roughness: 0.5, metalness: 0.7 });
  const mouth = M(0x4a0c0c, { roughness: 0.4 });

  const leg = { t: [0.1, 0.07, 0.8, -0.39, 0.1, -0.25], k: [0.085, -0.78, 0.2], s: [0.065, 0.04, 0.93, -0.44, -0.15, 0.33], f: [-0.88, -0.3, 0.14], c: [0.02, 0.26, 0.045] };
  const legs = [-1, 1].map((s) => {
    const lg = pivot(0.26 * s, 1.45, 0, g);
    const p = birdLeg(lg, leg, m);
    // The shin rakes back a little further at rest, the foot kept level, so the claws rest on the floor
    // instead of 0.2 under it.
    p.shin.rotation.x = 0.476;
    p.foot.rotation.x = -0.476;
    mesh(Cy(0.025, 0.025, 0.7, 6), m.chrome, 0.09 * s, -0.39, 0.1, lg).rotation.x = -0.25;
    mesh(Cy(0.02, 0.02, 0.8, 6), m.chrome, 0.07 * s, -0.44, -0.15, p.shin).rotation.x = 0.33;
    tube([[0.06 * s, -0.05, -0.02], [0.1 * s, -0.4, 0.04], [0.05 * s, -0.75, 0.12]], 0.012, m.cable, lg);
    return lg;
  });
  mesh(Bx(0.5, 0.2, 0.28), m.dark, 0, 1.45, 0, g);

  const tor = pivot(0, 1.55, 0, g);
  tor.rotation.x = 0.3;
  ribCage(tor, m.bone, 8, 0.22, 0.3, 0.017);
  mesh(Bx(0.06, 0.62, 0.05), m.bone, 0, 0.5, 0.19, tor);
  mesh(Bx(0.85, 0.1, 0.16), m.metal, 0, 0.98, -0.02, tor);
  [-0.2, 0, 0.2].forEach((x, i) => {
    const r = flatPlane(0.3, 0.6, rag, x, 1.28, 0.14 + 0.01 * i, g);
    r.rotation.set(0.1, rr(-0.3, 0.3), 0);
  });

  const fingers = [];
  const arms = [-1, 1].map((s) => {
    const arm = pivot(0.46 * s, 0.94, 0, tor);
    mesh(Sp(0.08, 8, 6), m.dark, 0, 0, 0, arm);
    limb(0.065, 0.05, 1, m.metal, arm);
    limb(0.018, 0.018, 0.9, m.chrome, arm, 0.07 * s, 5);
    const fa = pivot(0, -1, 0, arm);
    mesh(Sp(0.06, 8, 6), m.dark, 0, 0, 0, fa);
    limb(0.05, 0.035, 1, m.metal, fa);
    tube([[0.04 * s, 0, 0.02], [0.06 * s, -0.5, 0.04], [0.03 * s, -0.95, 0.02]], 0.01, m.cable, fa);
    const hand = pivot(0, -1.02, 0, fa);
    mesh(Bx(0.1, 0.12, 0.04), m.dark, 0, -0.06, 0, hand);
    for (const x of [-0.0405, -0.0135, 0.0135, 0.0405]) {
      const j1 = pivot(x, -0.12, 0, hand);
      limb(0.011, 0.009, 0.17, m.bone, j1, 0, 5);
      const j2 = pivot(0, -0.17, 0, j1);
      limb(0.009, 0.007, 0.16, m.bone, j2, 0, 5);
      spikeCone(0.007, 0.1, m.metal, 0, -0.21, 0, -1, j2, 4);
      fingers.push(j1, j2);
    }
    return arm;
  });

  const neck = pivot(0, 1.05, 0.04, tor);
  neckStack(neck, 4, 0.045, 0.05, 0.14, 0.13, 0.03, [m.dark, m.metal]);
  for (const s of [-1, 1]) tube([[0.05 * s, 0, -0.03], [0.07 * s, 0.3, 0.02], [0.06 * s, 0.6, 0.1]], 0.01, m.cable, neck);

  const head = pivot(0, 0.62, 0.12, neck);
  dent(mesh(Sp(0.2, 36, 28), m.bone, 0, 0.1, -0.02, head), 0.04).scale.set(0.85, 1.1, 1.05);
  mesh(Bx(0.3, 0.32, 0.1), plate, 0, 0.04, 0.2, head);
  mesh(Bx(0.32, 0.06, 0.12), m.dark, 0, 0.14, 0.22, head);
  const gl = [-1, 1].map((s) => {
    mesh(Sp(0.065, 10, 8), m.dark, 0.09 * s, 0.1, 0.19, head).scale.set(1, 1.2, 0.8);
    mesh(Sp(0.026, 8, 6), eye, 0.09 * s, 0.1, 0.23, head);
    return glowSpr(0xff1c0c, 0.5, 0.09 * s, 0.1, 0.28, head);
  });
  mesh(Bx(0.04, 0.07, 0.04), m.dark, 0, 0, 0.27, head);
  const rl = lightAt(0xff2010, 0.6, 6, 0, 0.1, 0.4, head);
  toothRow(head, m.bone, 6, 0.022, -0.1, 0.22, 0.011, 0.07, 0.1, -1);
  for (const s of [-1, 1]) tube([[0.12 * s, 0.1, 0.12], [0.14 * s, -0.02, 0.16], [0.1 * s, -0.12, 0.2]], 0.009, m.cable, head);
  for (const x of [-0.06, 0, 0.06]) tube([[x, 0.3, -0.02], [x * 1.5, 0.42, -0.06], [x * 1.8 + rr(-0.05, 0.05), 0.55, -0.1]], 0.006, m.cable, head, 6);

  const jaw = pivot(0, -0.12, 0.06, head);
  mesh(Bx(0.27, 0.06, 0.2), m.metal, 0, -0.03, 0.12, jaw);
  toothRow(jaw, m.bone, 6, 0.021, 0, 0.2, 0.01, 0.065, 0.095, 1);
  mesh(Bx(0.18, 0.02, 0.16), mouth, 0, 0.005, 0.12, jaw);

  return partsRec(g, { head, jaw, tor, armL: arms[0], armR: arms[1], legL: legs[0], legR: legs[1], fingers, gl, rl }, 0.88);
}

// ---- Husk ---------------------------------------------------------------------------------

function buildHusk() {
  const g = new THREE.Group();
  const m = {
    metal: M(0x6f6862, { ...txMap(rustTex(), 2), roughness: 0.55, metalness: 0.75 }),
    dark: M(0x0e0a09, { roughness: 0.9 }),
    bone: M(0xc9bda0, { ...txMap(grimeTex(), 1.2), roughness: 0.6 }),
  };
  const wire = M(0x0b0908, { roughness: 0.6 });
  const blue = M(0x1f5fb0, { emissive: 0x0a2a60, roughness: 0.5 });
  const fur = M(0x7a5a40, { map: ragTex(), transparent: true, alphaTest: 0.4, side: THREE.DoubleSide, roughness: 1 });
  const eye = unlitMat(0xff1408);
  const skull = M(0xffffff, { map: plateTex(), roughness: 0.5, metalness: 0.4 });
  const mouth = M(0x4a0c0c);

  const leg = { t: [0.09, 0.06, 0.55, -0.25, 0.08, -0.4], k: [0.07, -0.52, 0.18], s: [0.06, 0.04, 0.55, -0.27, -0.05, 0.5], f: [-0.5, 0.08, 0.13], c: [0.018, 0.2, 0.04] };
  for (const s of [-1, 1]) {
    const lg = pivot(0.22 * s, 0.95, 0, g);
    birdLeg(lg, leg, m);
    tube([[0.06 * s, 0, 0], [0.08 * s, -0.3, 0.1], [0.05 * s, -0.55, 0.16], [0.04 * s, -0.9, 0.05]], 0.011, blue, lg);
  }
  mesh(Bx(0.46, 0.2, 0.26), m.dark, 0, 0.98, 0, g);

  const tor = pivot(0, 1.05, 0, g);
  tor.rotation.x = 0.85;
  ribCage(tor, m.bone, 9, 0.25, 0.28, 0.016);
  mesh(Bx(0.8, 0.1, 0.16), m.metal, 0, 1, -0.02, tor);
  for (let i = 0; i < 7; i++) {
    const f = flatPlane(0.34, 0.7, fur, rr(-0.3, 0.3), rr(0.5, 0.9), rr(-0.19, -0.14), tor);
    f.rotation.set(rr(-0.3, 0.3), rr(-0.4, 0.4), rr(-0.5, 0.5));
  }
  // Loose cables hang from the chest, swinging as it walks.
  for (let i = 0; i < 5; i++) {
    const s = i % 2 ? 1 : -1, x0 = (i - 2) * 0.1;
    tube([[x0, 0.8, 0.12], [x0 + s * 0.1, 0.5, 0.24], [s * rr(0.3, 0.4), 0.2, 0.18]], 0.012, i % 2 ? blue : wire, tor);
  }

  const arms = [-1, 1].map((s) => {
    const arm = pivot(0.44 * s, 0.96, 0, tor);
    mesh(Sp(0.07, 8, 6), m.dark, 0, 0, 0, arm);
    limb(0.06, 0.045, 1.1, m.metal, arm);
    const fa = pivot(0, -1.1, 0, arm);
    mesh(Sp(0.055, 8, 6), m.dark, 0, 0, 0, fa);
    limb(0.045, 0.03, 1.05, m.metal, fa);
    tube([[0.04 * s, 0, 0.02], [0.05 * s, -0.5, 0.05], [0.02 * s, -1, 0.02]], 0.01, blue, fa);
    const hand = pivot(0, -1.06, 0, fa);
    mesh(Bx(0.1, 0.1, 0.04), m.dark, 0, -0.05, 0, hand);
    for (const x of [-0.035, 0, 0.035]) {
      mesh(Cy(0.009, 0.006, 0.34, 5), m.bone, x, -0.27, 0, hand);
      spikeCone(0.01, 0.12, m.metal, x, -0.5, 0, -1, hand, 4);
    }
    return arm;
  });

  const neck = pivot(0, 1.02, 0.03, tor);
  neckStack(neck, 4, 0.04, 0.045, 0.13, 0.12, 0.02, [m.dark, m.metal]);

  // Tipped back out of the hunch so the face looks ahead.
  const head = pivot(0, 0.6, 0.1, neck);
  head.rotation.x = -0.75;
  dent(mesh(Sp(0.26, 36, 28), skull, 0, 0.1, 0, head), 0.05).scale.set(1.05, 1.1, 1.05);
  mesh(Bx(0.46, 0.06, 0.14), m.dark, 0, 0.2, 0.24, head);
  const gl = [-1, 1].map((s) => {
    mesh(Sp(0.09, 10, 8), m.dark, 0.12 * s, 0.12, 0.2, head).scale.set(1, 1.15, 0.7);
    mesh(Sp(0.034, 8, 6), eye, 0.12 * s, 0.12, 0.27, head);
    tube([[0.12 * s, 0.07, 0.27], [0.13 * s, -0.02, 0.3], [0.11 * s, -0.14, 0.28], [0.12 * s, -0.3, 0.2]], 0.008, blue, head, 8);
    return glowSpr(0xff1408, 0.6, 0.12 * s, 0.12, 0.33, head);
  });
  mesh(Bx(0.05, 0.08, 0.04), m.dark, 0, 0.02, 0.3, head);
  const rl = lightAt(0xff2010, 0.5, 6, 0, 0.1, 0.45, head);
  toothRow(head, m.bone, 7, 0.026, -0.08, 0.25, 0.013, 0.08, 0.13, -1);
  for (let i = -2; i <= 2; i++) {
    tube([[0.06 * i, 0.33, 0], [0.1 * i, 0.46, -0.05], [0.16 * i, 0.6, -0.12]], 0.006, Math.abs(i) === 1 ? blue : wire, head, 6);
  }

  const jaw = pivot(0, -0.14, 0.08, head);
  mesh(Bx(0.34, 0.07, 0.26), m.metal, 0, -0.035, 0.1, jaw);
  toothRow(jaw, m.bone, 7, 0.024, 0, 0.2, 0.012, 0.07, 0.12, 1);
  mesh(Bx(0.24, 0.02, 0.2), mouth, 0, 0.005, 0.1, jaw);

  return partsRec(g, { head, jaw, tor, armL: arms[0], armR: arms[1], gl, rl }, 0.95);
}

// ---- Mannequin (and the Husk, which shares its unit type) ---------------------------------

function buildDoll(kind) {
  if (kind === 'doll') return buildHusk();
  const g = new THREE.Group();
  const skin = M(0xd6d2ca, { ...txMap(grimeTex(), 1), roughness: 0.35 });
  const wire = M(0x0b0908);
  // 0: the right forearm is torn off; 1: a hole in the head; 2: whole.
  const defect = rnd(3);
  for (const s of [-1, 1]) mesh(Cy(0.07, 0.05, 1, 10), skin, 0.14 * s, 0.55, 0, g);
  mesh(Cy(0.16, 0.2, 0.6, 14), skin, 0, 1.35, 0, g);
  const arms = [-1, 1].map((s) => {
    const arm = pivot(0.26 * s, 1.65, 0, g);
    limb(0.045, 0.04, 0.6, skin, arm);
    if (s > 0 && defect === 0) {
      for (const d of [-1, 1]) tube([[0.01 * d, -0.58, 0], [0.03 * d, -0.66, 0.02], [0.05 * d, -0.72, 0.01]], 0.005, wire, arm, 4);
      return arm;
    }
    const fa = pivot(0, -0.6, 0, arm);
    limb(0.04, 0.035, 0.5, skin, fa);
    mesh(Sp(0.05, 8, 6), skin, 0, -0.52, 0, fa);
    for (const x of [-0.025, 0, 0.025]) mesh(Cy(0.008, 0.006, 0.12, 5), skin, x, -0.6, 0, fa);
    return arm;
  });
  const head = pivot(0, 2, 0, g);
  head.rotation.z = 0.12;
  mesh(Sp(0.28, 16, 12), skin, 0, 0, 0, head).scale.set(1, 1.25, 0.95);
  // The face: a patch of a slightly larger sphere around the forward direction, 1.9 rad across, 1.7 rad tall.
  const face = new THREE.SphereGeometry(0.284, 16, 12, Math.PI / 2 - 0.95, 1.9, Math.PI / 2 - 0.85, 1.7);
  mesh(face, M(0xffffff, { map: faceTex(kind), roughness: 0.35 }), 0, 0, 0, head).scale.set(1, 1.25, 0.95);
  if (defect === 1) mesh(Sp(0.1, 10, 8), M(0x0a0707), 0.2, 0.05, 0.06, head);
  return partsRec(g, { head, armL: arms[0], armR: arms[1], gl: [] });
}

// ---- Mobile -------------------------------------------------------------------------------

const MOB_COLS = [0xa08060, 0x607080, 0x907070, 0xc0b090];

function buildMobile() {
  const g = new THREE.Group();
  const felt = M(0xb9b3a4, { ...txMap(grimeTex(), 0.8), roughness: 1 });
  const wood = M(0x3a2a1e, { roughness: 0.7, metalness: 0.2 });
  const brass = M(0xb08a40, { metalness: 0.9, roughness: 0.3 });
  const dark = M(0x0c0908, { roughness: 0.8 });
  const thread = M(0x1a1512, { roughness: 1 });
  const eye = unlitMat(0xff2a14);

  const body = pivot(0, 1.55, 0, g);
  mesh(Sp(0.3, 14, 10), wood, 0, 0, 0, body).scale.set(1.25, 0.7, 1.25);
  mesh(Cy(0.36, 0.36, 0.05, 20), brass, 0, 0.1, 0, body);

  const head = pivot(0, 0.3, 0.18, body);
  mesh(Sp(0.34, 16, 12), felt, 0, 0, 0, head).scale.set(1, 1.05, 0.95);
  for (const s of [-1, 1]) mesh(Sp(0.11, 10, 8), felt, 0.27 * s, 0.27, -0.02, head).scale.z = 0.5;
  const gl = [-1, 1].map((s) => {
    mesh(Cy(0.075, 0.075, 0.03, 12), dark, 0.13 * s, 0.06, 0.3, head).rotation.x = Math.PI / 2;
    mesh(Sp(0.028, 8, 6), eye, 0.13 * s, 0.06, 0.325, head);
    return glowSpr(0xff2010, 0.35, 0.13 * s, 0.06, 0.36, head);
  });
  for (let i = -5; i <= 5; i++) mesh(Bx(0.012, 0.06, 0.012), dark, 0.034 * i, -0.15 + 0.0045 * i * i, 0.31, head);
  mesh(Bx(0.4, 0.01, 0.012), dark, 0, -0.12, 0.31, head);
  const rl = lightAt(0xff2010, 0.4, 5, 0, 0.05, 0.45, head);

  const arms = [-1, 1].map((s) => {
    const arm = pivot(0.32 * s, 0.05, 0.12, body);
    tube([[0, 0, 0], [0.08 * s, -0.25, 0.12], [0.02 * s, -0.7, 0.18]], 0.02, wood, arm, 8);
    mesh(Sp(0.06, 8, 6), felt, 0.02 * s, -0.7, 0.18, arm);
    return arm;
  });

  const legs = [];
  for (let i = 0; i < 6; i++) {
    const a = (i / 6) * Math.PI * 2 + Math.PI / 6, c = Math.cos(a), s = Math.sin(a);
    const lg = pivot(0, 0, 0, body);
    tube([[0.28 * c, -0.05, 0.28 * s], [0.85 * c, 0.25, 0.85 * s], [1.2 * c, -0.6, 1.2 * s], [1.28 * c, -1.55, 1.28 * s]], 0.022, i % 2 ? dark : wood, lg, 12);
    mesh(Sp(0.045, 8, 6), brass, 0.85 * c, 0.25, 0.85 * s, lg);
    mesh(Sp(0.04, 8, 6), brass, 1.2 * c, -0.6, 1.2 * s, lg);
    legs.push(lg);
  }

  tube([[0, 0.2, 0], [0, 1.4, 0]], 0.02, wood, body, 2);
  const mob = pivot(0, 1.4, 0, body);
  mesh(Bx(1.3, 0.03, 0.03), brass, 0, 0, 0, mob);
  mesh(Bx(0.03, 0.03, 1.3), brass, 0, 0, 0, mob);
  [[0.65, 0], [-0.65, 0], [0, 0.65], [0, -0.65]].forEach(([x, z], i) => {
    mesh(Cy(0.004, 0.004, 0.55, 4), thread, x, -0.275, z, mob);
    mesh(Sp(0.1, 10, 8), M(MOB_COLS[i], { roughness: 1 }), x, -0.6, z, mob);
    for (const s of [-1, 1]) mesh(Sp(0.014, 6, 5), dark, x + 0.035 * s, -0.58, z + 0.09, mob);
  });

  return partsRec(g, { head, armL: arms[0], armR: arms[1], body, legs, mob, fingers: [], gl, rl }, 0.95);
}

// ---- Foreman -------------------------------------------------------------------------------

function buildColossus() {
  const g = new THREE.Group();
  const steel = M(0x6f6a5c, { ...txMap(rustTex(), 1.4), roughness: 0.7, metalness: 0.55 });
  const yellow = M(0xb08a2a, { ...txMap(grimeTex(), 0.9), roughness: 0.75, metalness: 0.35 });
  const dark = M(0x1a1816, { roughness: 0.6, metalness: 0.7 });
  const chrome = M(0x9a9a94, { roughness: 0.3, metalness: 0.9 });
  const black = M(0x0a0908, { roughness: 0.9 });
  const eye = unlitMat(0xff3a10);
  const fire = unlitMat(0xff7a18);

  const legs = [-1, 1].map((s) => {
    const lg = pivot(0.55 * s, 1.35, 0, g);
    mesh(Bx(0.62, 0.5, 0.7), yellow, 0, -0.1, 0, lg);
    mesh(Bx(0.5, 1.0, 0.55), steel, 0, -0.75, 0, lg);
    mesh(Cy(0.08, 0.08, 0.9, 8), chrome, 0.3 * s, -0.7, 0.34, lg);
    mesh(Cy(0.13, 0.13, 0.35, 8), dark, 0.3 * s, -0.35, 0.34, lg);
    mesh(Bx(0.8, 0.22, 1.15), dark, 0, -1.25, 0.18, lg);
    mesh(Bx(0.7, 0.1, 1.0), yellow, 0, -1.09, 0.18, lg);
    return lg;
  });
  mesh(Bx(1.5, 0.4, 0.85), dark, 0, 1.4, 0, g);

  const tor = pivot(0, 1.6, 0, g);
  mesh(Bx(1.9, 1.35, 1.05), yellow, 0, 0.65, 0, tor);
  for (const y of [0.1, 1.2]) mesh(Bx(1.95, 0.14, 1.1), black, 0, y, 0, tor);
  for (let i = 0; i < 6; i++) mesh(Bx(0.26, 0.14, 1.12), i % 2 ? black : yellow, -0.78 + 0.31 * i, 1.2, 0, tor);
  // The furnace: its glow and light are what the player sees coming down a dark corridor.
  mesh(Bx(1.0, 0.62, 0.12), dark, 0, 0.62, 0.55, tor);
  for (let i = 0; i < 5; i++) mesh(Bx(0.84, 0.05, 0.14), fire, 0, 0.42 + 0.12 * i, 0.55, tor);
  const gl = [glowSpr(0xff6a1a, 1.4, 0, 0.62, 0.7, tor)];
  const rl = lightAt(0xff6a20, 0.5, 5, 0, 0.62, 0.9, tor);
  for (const y of [0.15, 1.12]) {
    for (let i = 0; i < 7; i++) mesh(Sp(0.04, 6, 5), chrome, -0.8 + 0.27 * i, y, 0.53, tor);
  }
  for (const s of [-1, 1]) {
    mesh(Cy(0.13, 0.15, 1.2, 10), dark, 0.5 * s, 1.55, -0.5, tor);
    mesh(Cy(0.17, 0.17, 0.06, 10), black, 0.5 * s, 2.17, -0.5, tor);
  }
  mesh(Cy(0.25, 0.3, 0.35, 10), dark, 0, 1.5, 0, tor);
  // A rear lamp so it reads from behind as well; never animated.
  glowSpr(0xff2010, 0.5, 0, 2.2, -0.55, tor);
  for (const s of [-1, 1]) mesh(Sp(0.42, 12, 10), steel, 1.15 * s, 1.1, 0, tor);

  const fingers = [];
  const fa = [];
  const arms = [-1, 1].map((s) => {
    const arm = pivot(1.2 * s, 1.1, 0, tor);
    mesh(Bx(0.46, 0.95, 0.5), yellow, 0.05 * s, -0.45, 0, arm);
    mesh(Cy(0.09, 0.09, 0.8, 8), chrome, 0.28 * s, -0.5, 0.28, arm);
    const f = pivot(0.05 * s, -0.95, 0, arm);
    mesh(Sp(0.25, 10, 8), dark, 0, 0, 0, f);
    mesh(Bx(0.4, 0.95, 0.42), steel, 0, -0.5, 0, f);
    mesh(Bx(0.46, 0.2, 0.48), dark, 0, -1.0, 0, f);
    for (const x of [-0.15, 0, 0.15]) {
      const cl = pivot(x, -1.08, 0.05, f);
      mesh(Bx(0.1, 0.5, 0.12), chrome, 0, -0.25, 0, cl);
      mesh(Co(0.07, 0.28, 6), chrome, 0, -0.62, 0.04, cl).rotation.x = Math.PI - 0.5;
      fingers.push(cl);
    }
    fa.push(f);
    return arm;
  });

  const head = pivot(0, 1.95, 0.05, tor);
  mesh(Bx(0.95, 0.75, 0.85), steel, 0, 0, 0, head);
  mesh(Bx(1.0, 0.14, 0.9), yellow, 0, 0.42, 0, head);
  mesh(Bx(0.85, 0.18, 0.1), black, 0, 0.12, 0.43, head);
  mesh(Cy(0.2, 0.2, 0.1, 14), black, 0, 0.1, 0.45, head).rotation.x = Math.PI / 2;
  mesh(Sp(0.1, 10, 8), eye, 0, 0.1, 0.5, head);
  gl.push(glowSpr(0xff2a10, 0.95, 0, 0.1, 0.62, head));
  for (const s of [-1, 1]) mesh(Cy(0.05, 0.05, 0.3, 6), chrome, 0.5 * s, 0.6, -0.1, head);

  const jaw = pivot(0, -0.3, 0.38, head);
  mesh(Bx(0.8, 0.14, 0.5), dark, 0, -0.07, 0.1, jaw);
  for (let i = -3; i <= 3; i++) mesh(Bx(0.05, 0.18, 0.05), chrome, 0.11 * i, -0.07, 0.33, jaw);

  return partsRec(g, { head, jaw, tor, armL: arms[0], armR: arms[1], legL: legs[0], legR: legs[1], faL: fa[0], faR: fa[1], fingers, gl, rl });
}

// ---- Understudy ---------------------------------------------------------------------------

function buildUnderstudy() {
  const g = new THREE.Group();
  const coat = M(0x1c1a1d, { roughness: 0.95, side: THREE.DoubleSide });
  const porc = M(0xe4dccb, { ...txMap(grimeTex(), 0.8), roughness: 0.3 });
  const wood = M(0x3a2a1e, { roughness: 0.7, metalness: 0.2 });
  const dark = M(0x070606, { roughness: 0.9 });
  const cord = M(0x8a7a5a, { roughness: 1 });
  const brass = M(0xa88a3c, { metalness: 0.9, roughness: 0.35 });
  const shirt = M(0xb9b2a2);

  mesh(Co(0.5, 1.5, 14), coat, 0, 0.78, 0, g);
  for (const s of [-1, 1]) {
    const t = new THREE.Mesh(Bx(0.22, 1.0, 0.05), coat);
    t.position.set(0.14 * s, 0.55, 0.2);
    t.rotation.x = 0.06;
    g.add(t);
  }
  mesh(Bx(0.16, 0.5, 0.04), shirt, 0, 1.35, 0.2, g);
  mesh(Bx(0.12, 0.04, 0.04), dark, 0, 1.58, 0.22, g);
  mesh(Cy(0.13, 0.17, 0.55, 12), coat, 0, 1.5, 0, g);
  for (const s of [-1, 1]) {
    mesh(Sp(0.085, 10, 8), coat, 0.3 * s, 1.74, 0, g).scale.set(1.2, 0.7, 1);
    mesh(Sp(0.025, 6, 5), brass, 0.3 * s, 1.8, 0.02, g);
  }
  for (let i = 0; i < 4; i++) mesh(Sp(0.016, 6, 5), brass, 0, 1.18 - 0.16 * i, 0.235, g);
  // Tatters along the hem, hanging at the coat's edge.
  for (let i = 0; i < 6; i++) {
    const x = -0.25 + 0.1 * i, h = rr(0.45, 0.7);
    const t = flatPlane(0.12, h, coat, x, h / 2 - 0.05, Math.sqrt(0.25 - x * x) * 0.96, g);
    t.rotation.set(rr(-0.15, 0.15), rr(-0.4, 0.4), rr(-0.2, 0.2));
  }

  const arms = [-1, 1].map((s) => {
    const arm = pivot(0.3 * s, 1.72, 0, g);
    limb(0.045, 0.04, 0.78, coat, arm);
    mesh(Sp(0.05, 8, 6), brass, 0, 0, 0, arm);
    const hand = pivot(0, -0.8, 0, arm);
    mesh(Sp(0.06, 8, 6), porc, 0, -0.04, 0, hand).scale.set(1, 1.3, 0.7);
    for (const x of [-0.025, 0, 0.025]) mesh(Cy(0.008, 0.006, 0.2, 5), porc, x, -0.17, 0, hand);
    mesh(Cy(0.004, 0.004, 1.2, 4), cord, 0, 0.6, 0, arm);
    return arm;
  });

  const head = pivot(0, 1.98, 0.02, g);
  mesh(Sp(0.2, 16, 12), porc, 0, 0, 0, head).scale.set(0.9, 1.18, 0.95);
  mesh(Cy(0.15, 0.15, 0.2, 14), dark, 0, 0.2, 0, head);
  mesh(Cy(0.21, 0.21, 0.03, 16), dark, 0, 0.1, 0, head);
  const gl = [-1, 1].map((s) => {
    mesh(Sp(0.05, 10, 8), dark, 0.075 * s, 0.05, 0.17, head).scale.set(1, 1.4, 0.5);
    return glowSpr(0xc08a30, 0.3, 0.075 * s, 0.05, 0.2, head);
  });
  mesh(Bx(0.11, 0.1, 0.04), dark, 0, -0.1, 0.19, head);
  for (let i = 0; i < 4; i++) mesh(Bx(0.1, 0.008, 0.045), brass, 0, -0.135 + 0.025 * i, 0.2, head);
  // Cracks across the porcelain, drawn on its surface.
  const CRACKS = [
    [[0.02, 0.22], [0.05, 0.14], [0.03, 0.08]],
    [[-0.12, 0.15], [-0.1, 0.1], [-0.13, 0.02]],
    [[0.12, 0.0], [0.1, -0.06], [0.13, -0.13]],
    [[-0.03, -0.05], [-0.06, -0.12], [-0.04, -0.18]],
    [[0.14, 0.14], [0.09, 0.17], [0.06, 0.23]],
  ];
  for (const cr of CRACKS) {
    tube(cr.map(([x, y]) => [x, y, 0.19 * Math.sqrt(Math.max(0.05, 1 - (x / 0.18) ** 2 - (y / 0.236) ** 2)) + 0.005]), 0.003, dark, head, 4);
  }
  const rl = lightAt(0xc08a30, 0.15, 3, 0, 0.05, 0.5, head);

  mesh(Bx(0.9, 0.03, 0.05), wood, 0, 3.15, 0, g);
  for (const x of [-0.2, 0, 0.2]) mesh(Cy(0.004, 0.004, 1.15, 4), cord, x, 2.55, 0, g);

  return partsRec(g, { head, armL: arms[0], armR: arms[1], gl, rl });
}

// ---- Archivist ----------------------------------------------------------------------------

function buildArchivist() {
  const g = new THREE.Group();
  const wood = M(0x4a3524, { ...txMap(grimeTex(), 0.9), roughness: 0.8, metalness: 0.1 });
  const brass = M(0xb08a3c, { metalness: 0.9, roughness: 0.3 });
  const dark = M(0x0a0807, { roughness: 0.9 });
  const paper = M(0xe0d4b2, { ...txMap(grimeTex()), roughness: 1 });
  const steel = M(0x4a4742, { ...txMap(rustTex()), metalness: 0.6, roughness: 0.6 });
  const front = M(0x5a4430, { roughness: 0.8 });
  const open = M(0x2a1e14);
  const shade = M(0xcdbf96, { ...txMap(grimeTex()), roughness: 0.9, emissive: 0x2a1e08 });
  const eye = unlitMat(0xffa030);
  const card = M(0xe0d4b2, { roughness: 1, side: THREE.DoubleSide });

  const legs = [-1, 1].map((s) => {
    const lg = pivot(0.28 * s, 1.5, 0, g);
    mesh(Cy(0.06, 0.05, 1.45, 8), steel, 0, -0.72, 0, lg);
    mesh(Bx(0.3, 0.08, 0.5), dark, 0, -1.46, 0.1, lg);
    return lg;
  });

  const tor = pivot(0, 1.5, 0, g);
  mesh(Bx(0.95, 1.25, 0.62), wood, 0, 0.62, 0, tor);
  for (let r = 0; r < 4; r++) {
    for (let c = 0; c < 3; c++) {
      const x = -0.3 + 0.3 * c, y = 0.18 + 0.3 * r;
      // One drawer hangs open, its front pulled out with it.
      const z = r === 2 && c === 2 ? 0.62 : 0.33;
      mesh(Bx(0.26, 0.24, 0.04), front, x, y, z, tor);
      mesh(Bx(0.12, 0.025, 0.03), brass, x, y + 0.04, z + 0.03, tor);
      mesh(Bx(0.1, 0.06, 0.02), paper, x, y - 0.05, z + 0.025, tor);
    }
  }
  mesh(Bx(0.26, 0.24, 0.3), open, 0.3, 0.78, 0.45, tor);
  mesh(Bx(0.2, 0.03, 0.2), paper, 0.3, 0.915, 0.45, tor);
  for (let i = 0; i < 5; i++) {
    const f = flatPlane(0.1, 0.07, card, 0.18 + 0.06 * i, 0.62 - 0.09 * i, rr(0.55, 0.65), tor);
    f.rotation.set(rr(-1.5, 1.5), rr(-1.5, 1.5), rr(-1.5, 1.5));
  }
  for (const s of [-1, 1]) {
    for (let r = 0; r < 3; r++) mesh(Cy(0.025, 0.025, 0.04, 6), brass, 0.48 * s, 0.25 + 0.35 * r, 0, tor).rotation.z = Math.PI / 2;
  }
  mesh(Bx(0.28, 0.02, 0.2), dark, 0, 1.27, -0.12, tor);
  for (let i = 0; i < 5; i++) mesh(Cy(0.008, 0.008, 0.07, 4), steel, 0, 2.12 + 0.05 * i, 0, tor);

  const fingers = [];
  const arms = [-1, 1].map((s) => {
    const arm = pivot(0.58 * s, 1.1, 0, tor);
    mesh(Bx(0.1, 0.8, 0.1), wood, 0, -0.4, 0, arm);
    const fa = pivot(0, -0.8, 0, arm);
    mesh(Bx(0.08, 0.7, 0.08), steel, 0, -0.35, 0, fa);
    for (const x of [-0.035, 0, 0.035]) {
      const f = pivot(x, -0.72, 0, fa);
      limb(0.008, 0.006, 0.26, brass, f, 0, 5);
      fingers.push(f);
    }
    mesh(Bx(0.14, 0.01, 0.1), paper, 0, -0.75, 0.04, fa);
    return arm;
  });

  const head = pivot(0, 1.62, 0.05, tor);
  mesh(Cy(0.26, 0.2, 0.46, 14), shade, 0, 0, 0, head);
  mesh(Cy(0.28, 0.28, 0.04, 14), brass, 0, 0.25, 0, head);
  mesh(Bx(0.3, 0.05, 0.04), eye, 0, 0.06, 0.25, head);
  const gl = [glowSpr(0xff9a2a, 0.8, 0, 0.06, 0.34, head)];
  const rl = lightAt(0xff9a2a, 0.4, 4, 0, 0.06, 0.5, head);

  const jaw = pivot(0, -0.2, 0.18, head);
  mesh(Bx(0.34, 0.06, 0.16), dark, 0, -0.03, 0.04, jaw);
  for (let i = -3; i <= 3; i++) mesh(Bx(0.02, 0.07, 0.015), paper, 0.045 * i, 0.02, 0.12, jaw);

  return partsRec(g, { head, jaw, tor, armL: arms[0], armR: arms[1], legL: legs[0], legR: legs[1], fingers, gl, rl });
}

// ---- Unit 07 (the bestiary's last file) ---------------------------------------------------

function buildUnit07() {
  const g = new THREE.Group();
  const skin = M(0xc4a28a, { roughness: 0.7 });
  const sweater = M(0x3a2619, { roughness: 0.95 });
  const trim = M(0x24160e, { roughness: 1 });
  const jeans = M(0x15161a, { roughness: 0.9 });
  const shoes = M(0x0c0b0b, { roughness: 0.8 });
  const silver = M(0xc3c9d0, { roughness: 0.3, metalness: 0.8 });
  const tag = M(0xcdbd96);
  const hair = [0xd4c38e, 0xb9a674, 0x7d6a42].map((c) => M(c, { roughness: 0.9 }));

  for (const s of [-1, 1]) {
    mesh(Bx(0.2, 0.85, 0.22), jeans, 0.14 * s, 0.43, 0, g);
    mesh(Bx(0.22, 0.1, 0.34), shoes, 0.14 * s, 0.05, 0.06, g);
  }
  mesh(Bx(0.64, 0.72, 0.32), sweater, 0, 1.2, 0, g);
  mesh(Bx(0.66, 0.07, 0.34), trim, 0, 0.85, 0, g);
  mesh(Bx(0.3, 0.07, 0.2), trim, 0, 1.59, 0.02, g);
  mesh(Cy(0.075, 0.085, 0.16, 10), skin, 0, 1.64, 0, g);
  mesh(new THREE.TorusGeometry(0.13, 0.006, 6, 24), silver, 0, 1.5, 0.1, g).rotation.x = 1.2;
  mesh(Bx(0.016, 0.1, 0.012), silver, 0, 1.37, 0.17, g);
  mesh(Bx(0.06, 0.016, 0.012), silver, 0, 1.39, 0.17, g);
  mesh(Bx(0.07, 0.05, 0.01), tag, 0.14, 1.54, 0.17, g).rotation.z = 0.2;

  const arms = [-1, 1].map((s) => {
    const arm = pivot(0.4 * s, 1.5, 0, g);
    limb(0.078, 0.066, 0.62, sweater, arm);
    mesh(Sp(0.062, 8, 6), skin, 0, -0.66, 0, arm);
    return arm;
  });

  const head = pivot(0, 1.82, 0, g);
  mesh(Bx(0.3, 0.36, 0.3), skin, 0, 0.04, 0, head);
  const face = new THREE.Mesh(new THREE.PlaneGeometry(0.3, 0.36), M(0xffffff, { map: u07Face(), roughness: 0.7 }));
  face.position.set(0, 0.04, 0.152);
  head.add(face);
  for (const s of [-1, 1]) mesh(Sp(0.04, 8, 6), skin, 0.155 * s, 0.03, 0, head);
  mesh(Sp(0.012, 6, 5), silver, 0.16, 0, 0, head);
  mesh(Bx(0.33, 0.14, 0.33), hair[2], 0, 0.22, 0, head);
  for (let i = 0; i < 16; i++) {
    const a = (i / 16) * Math.PI * 2;
    const t = mesh(Co(0.045, 0.15, 5), hair[[0, 1, 0][i % 3]], 0.13 * Math.sin(a), 0.3 + (i % 2) * 0.02, 0.117 * Math.cos(a), head);
    t.rotation.set(0.5 * Math.cos(a), 0, -0.5 * Math.sin(a) + 0.15);
  }
  for (let i = 0; i < 5; i++) {
    mesh(Bx(0.07, 0.07, 0.02), hair[i % 2], -0.12 + 0.06 * i, i % 2 ? 0.17 : 0.19, 0.162, head).rotation.z = (i - 2) * 0.12;
  }
  mesh(Bx(0.3, 0.05, 0.3), hair[1], 0, 0.31, 0, head);

  return partsRec(g, { head, armL: arms[0], armR: arms[1] });
}

// The boy's painted face: warm skin, one eye brown and one amber with a halo, a stitched seam.
function u07Face() {
  const x = pen('u07face', 256, 256);
  let gr = x.createLinearGradient(0, 0, 256, 40);
  gr.addColorStop(0, '#e0c9b3');
  gr.addColorStop(0.55, '#c4a08a');
  gr.addColorStop(1, '#6e4e3c');
  x.fillStyle = gr;
  x.fillRect(0, 0, 256, 256);
  gr = x.createLinearGradient(110, 0, 256, 0);
  gr.addColorStop(0, 'rgba(0,0,0,0)');
  gr.addColorStop(1, 'rgba(0,0,0,.6)');
  x.fillStyle = gr;
  x.fillRect(0, 0, 256, 256);
  // Shadow under the jaw line.
  x.fillStyle = 'rgba(0,0,0,.25)';
  x.beginPath();
  x.moveTo(20, 170);
  x.quadraticCurveTo(128, 322, 236, 170);
  x.lineTo(256, 256);
  x.lineTo(0, 256);
  x.closePath();
  x.fill();
  x.strokeStyle = 'rgba(130,112,66,.95)';
  x.lineWidth = 9;
  x.lineCap = 'round';
  for (const b of [[52, 86, 80, 70, 112, 82], [146, 82, 178, 70, 206, 88]]) {
    x.beginPath();
    x.moveTo(b[0], b[1]);
    x.quadraticCurveTo(b[2], b[3], b[4], b[5]);
    x.stroke();
  }
  const halo = x.createRadialGradient(176, 102, 0, 176, 102, 40);
  halo.addColorStop(0, 'rgba(255,210,120,.85)');
  halo.addColorStop(1, 'rgba(255,210,120,0)');
  x.fillStyle = halo;
  x.fillRect(136, 62, 80, 80);
  const eyes = /** @type {[number, string, string][]} */ ([[80, '#3b2a1e', '#0a0604'], [176, '#e3a73a', '#2a1408']]);
  for (const [ex, iris, pupil] of eyes) {
    x.fillStyle = '#e4d8c8';
    x.beginPath();
    x.moveTo(ex - 28, 102);
    x.quadraticCurveTo(ex, 84, ex + 28, 102);
    x.quadraticCurveTo(ex, 116, ex - 28, 102);
    x.fill();
    x.fillStyle = iris;
    x.beginPath();
    x.arc(ex, 102, 11, 0, 7);
    x.fill();
    x.fillStyle = pupil;
    x.beginPath();
    x.arc(ex, 102, 5, 0, 7);
    x.fill();
    x.fillStyle = '#fff';
    x.beginPath();
    x.arc(ex + 3.5, 98.5, 2.6, 0, 7);
    x.fill();
    x.strokeStyle = '#0a0504';
    x.lineWidth = 4;
    x.beginPath();
    x.moveTo(ex - 28, 102);
    x.quadraticCurveTo(ex, 84, ex + 28, 102);
    x.stroke();
  }
  x.strokeStyle = '#4a261f';
  x.lineWidth = 2.6;
  x.beginPath();
  x.moveTo(126, 110);
  x.lineTo(120, 160);
  x.lineTo(132, 166);
  x.stroke();
  x.fillStyle = 'rgba(150,95,80,.45)';
  x.beginPath();
  x.ellipse(128, 204, 22, 4, 0, 0, 7);
  x.fill();
  x.beginPath();
  x.moveTo(98, 200);
  x.quadraticCurveTo(128, 210, 158, 200);
  x.stroke();
  // The seam down the left cheek, with its cross stitches.
  x.lineWidth = 2;
  x.beginPath();
  x.moveTo(34, 92);
  x.lineTo(48, 196);
  for (let i = 0; i < 6; i++) {
    const y = 100 + 16 * i, sx = 34 + ((y - 92) / 104) * 14;
    x.moveTo(sx - 6, y - 2);
    x.lineTo(sx + 6, y + 2);
  }
  x.stroke();
  for (let i = 0; i < 500; i++) {
    x.fillStyle = 'rgba(0,0,0,' + prr(0, 0.16) + ')';
    x.fillRect(prr(40, 220), prr(170, 250), 1.4, 1.4);
  }
  return tex(x.canvas);
}
