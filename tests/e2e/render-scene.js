// A lit test scene for the renderer's tests and the page bench: a dead-end corridor of the factory with every
// painted surface, a rusted unit in the beam and the exit sign at the far end, seen through the flashlight.
// Functions here run inside the page (page.evaluate) and use only the page's own globals.
'use strict';

// Replaces the night's world with the test corridor and points the camera down it. Hides the overlays.
function litScene() {
  const css = document.createElement('style');
  css.textContent = 'body > :not(#gl) { display: none !important; }';
  document.head.appendChild(css);
  if (world) sc.remove(world);
  world = new THREE.Group();
  sc.add(world);
  sc.background = new THREE.Color(0x020101);
  sc.fog = new THREE.FogExp2(0x020101, 0.07);
  level = 1;
  const MAP = [
    '#######',
    '#######',
    '#######',
    '#....##',
    '#.#####',
    '#.#####',
    '#######',
  ];
  const wm = M(0xffffff, { map: wallTex(), bumpMap: wallTex(), bumpScale: 1.2, roughness: 0.95 });
  MAP.forEach((row, y) => [...row].forEach((ch, x) => {
    if (ch !== '#') return;
    const w = mesh(Bx(4, 3.4, 4), wm, x * 4 + 2, 1.7, y * 4 + 2, world);
    w.receiveShadow = true;
  }));
  const floor = new THREE.Mesh(new THREE.PlaneGeometry(28, 28),
    M(0xffffff, { map: floorTex(), bumpMap: floorTex(), bumpScale: 0.8, roughness: 0.6, metalness: 0.1 }));
  floor.rotation.x = -Math.PI / 2;
  floor.position.set(14, 0, 14);
  floor.receiveShadow = true;
  world.add(floor);
  const ceil = new THREE.Mesh(new THREE.PlaneGeometry(28, 28), M(0xffffff, { map: ceilTex(), roughness: 1 }));
  ceil.rotation.x = Math.PI / 2;
  ceil.position.set(14, 3.4, 14);
  world.add(ceil);
  const blood = new THREE.MeshStandardMaterial({ map: bloodTex(), transparent: true, depthWrite: false, roughness: 0.4 });
  for (const [x, z, r] of [[6.2, 17.5, 0.4], [5.1, 12, 2.1]]) {
    const b = new THREE.Mesh(new THREE.PlaneGeometry(1.7, 1.7), blood);
    b.rotation.set(-Math.PI / 2, 0, r);
    b.position.set(x, 0.015, z);
    world.add(b);
  }
  const smear = new THREE.Mesh(new THREE.PlaneGeometry(1.5, 1.5), blood);
  smear.position.set(7.98, 1.4, 17);
  smear.rotation.y = -Math.PI / 2;
  world.add(smear);

  // A rusted unit waiting where the corridor turns.
  const u = new THREE.Group();
  u.position.set(6.6, 0, 14.4);
  u.rotation.y = -0.25;
  world.add(u);
  const metal = M(0x8a817a, { map: rustTex(), bumpMap: rustTex(), bumpScale: 2, roughness: 0.5, metalness: 0.8 });
  const bone = M(0xd2c5a8, { map: grimeTex(), roughness: 0.7 });
  const dark = M(0x120e0d, { roughness: 0.85, metalness: 0.3 });
  const plate = M(0xffffff, { map: plateTex(), roughness: 0.5, metalness: 0.7 });
  const rag = M(0xffffff, { map: ragTex(), transparent: true, alphaTest: 0.4, side: THREE.DoubleSide, roughness: 1 });
  for (const s of [-1, 1]) {
    mesh(Cy(0.05, 0.07, 0.9), metal, s * 0.16, 0.45, 0, u);
    mesh(Cy(0.06, 0.05, 0.8), metal, s * 0.16, 1.2, 0.05, u).rotation.x = 0.3;
    const arm = mesh(Cy(0.04, 0.05, 1.1), metal, s * 0.42, 1.45, 0.1, u);
    arm.rotation.set(-0.5, 0, s * 0.25);
  }
  mesh(Cy(0.05, 0.05, 0.7), dark, 0, 1.75, 0, u);
  mesh(Bx(0.62, 0.55, 0.3), plate, 0, 1.85, 0, u);
  const cloth = new THREE.Mesh(new THREE.PlaneGeometry(0.7, 1.2), rag);
  cloth.position.set(0, 1.55, 0.17);
  u.add(cloth);
  const head = mesh(Sp(0.2, 20, 16), bone, 0, 2.33, 0.04, u);
  head.scale.set(0.85, 1.1, 1.05);
  mesh(Bx(0.3, 0.32, 0.1), plate, 0, 2.3, 0.2, u);
  for (const s of [-1, 1]) {
    mesh(Sp(0.065), dark, s * 0.09, 2.38, 0.22, u);
    const e = glow(0xff1c0c, 0.2);
    e.position.set(s * 0.09, 2.38, 0.3);
    u.add(e);
  }
  for (let i = -6; i <= 6; i++) {
    const t = mesh(Co(0.011, 0.07 + 0.03 * Math.random(), 4), bone, i * 0.022, 2.14, 0.25, u);
    t.rotation.x = Math.PI;
  }
  const eye = new THREE.PointLight(0xff2010, 0.6, 6);
  eye.position.set(0, 2.4, 0.6);
  u.add(eye);

  // A toy crate and a fallen mannequin head by the wall.
  const crate = mesh(Bx(0.9, 0.7, 0.7), M(0x5a4430, { map: grimeTex(), roughness: 0.9 }), 7.3, 0.35, 18.6, world);
  crate.rotation.y = 0.4;
  const face = mesh(Sp(0.22, 20, 16), M(0xffffff, { map: faceTex('mannequin'), roughness: 0.35 }), 4.8, 0.22, 19.2, world);
  face.rotation.set(-0.3, 0.6, 0.5);

  const sign = new THREE.Mesh(new THREE.PlaneGeometry(1.6, 0.6), new THREE.MeshBasicMaterial({ map: signTex(false) }));
  sign.position.set(6, 2.9, 12.02);
  world.add(sign);

  amb.color.set(0x2a2020);
  amb.intensity = 0.5;
  cam.position.set(6, 1.6, 22);
  cam.rotation.set(0.04, -0.08, 0);
  cam.fov = 75;
  cam.updateProjectionMatrix();
  spot.intensity = 2.3;
  gfxLights();
}

// Every painted texture on one test wall, two rows of seven panels, under the flashlight and a work lamp:
// wall, archive wall, floor, archive floor, ceiling, blood, glow / open sign, closed sign, rust, grime, cloth,
// armour plate, mannequin face.
function textureWall() {
  litScene();
  world.clear();
  sc.fog = null;
  const lv = (n, f) => { level = n; return f(); };
  const list = [
    () => lv(1, wallTex), () => lv(5, wallTex), () => lv(1, floorTex), () => lv(5, floorTex), ceilTex, bloodTex,
    glowTex, () => signTex(true), () => signTex(false), rustTex, grimeTex, ragTex, plateTex, () => faceTex('mannequin'),
  ];
  const back = new THREE.Mesh(new THREE.PlaneGeometry(14, 5), M(0x1a1614, { roughness: 1 }));
  back.position.set(0, 1.7, -0.01);
  back.receiveShadow = true;
  world.add(back);
  list.forEach((make, i) => {
    const t = make().clone();
    t.repeat.set(1, 1);
    t.needsUpdate = true;
    const img = t.image;
    const w = 1.7 * Math.min(1, img.width / img.height);
    const h = 1.7 * Math.min(1, img.height / img.width);
    const mat = M(0xffffff, { map: t, transparent: true, alphaTest: 0.05, side: THREE.DoubleSide });
    const p = new THREE.Mesh(new THREE.PlaneGeometry(w, h), mat);
    p.position.set(-5.4 + (i % 7) * 1.8, i < 7 ? 2.6 : 0.8, 0);
    world.add(p);
  });
  const lamp = new THREE.PointLight(0xffe2c0, 1.4, 20, 1);
  lamp.position.set(0, 3, 4);
  world.add(lamp);
  amb.intensity = 0.35;
  cam.position.set(0, 1.7, 5.4);
  cam.rotation.set(0, 0, 0);
  cam.fov = 75;
  cam.updateProjectionMatrix();
  spot.intensity = 1.2;
}

// Draws the scene once and returns the mean luminance (0..255) of the drawn picture and the share of pixels
// brighter than 24: read back in the same task, before the canvas is composited and cleared.
function drawAndMeasure() {
  renderFrame(sc, cam);
  const src = R.domElement;
  const c = document.createElement('canvas');
  c.width = 160;
  c.height = 90;
  const x = c.getContext('2d');
  x.drawImage(src, 0, 0, c.width, c.height);
  const d = x.getImageData(0, 0, c.width, c.height).data;
  let sum = 0;
  let lit = 0;
  for (let i = 0; i < d.length; i += 4) {
    const l = 0.2126 * d[i] + 0.7152 * d[i + 1] + 0.0722 * d[i + 2];
    sum += l;
    if (l > 24) lit++;
  }
  const n = d.length / 4;
  return { mean: sum / n, lit: lit / n };
}

module.exports = { litScene, textureWall, drawAndMeasure };
