// Page-side helpers for the model and prop tests, added to the page as a script: a dark stage with the
// game's floor and wall where one object stands under the flashlight, and a measure of what it adds.
'use strict';

const stageFn = String.raw`
function stageInit() {
  if (window.__stage) return;
  const g = new THREE.Group();
  const fl = new THREE.Mesh(new THREE.PlaneGeometry(40, 40), M(0x8a8070, { map: floorTex(), roughness: 0.6 }));
  fl.rotation.x = -Math.PI / 2;
  fl.receiveShadow = true;
  g.add(fl);
  const wl = new THREE.Mesh(new THREE.PlaneGeometry(40, 3.4), M(0xb0a898, { map: wallTex(), roughness: 0.95 }));
  wl.position.set(0, 1.7, -3);
  wl.receiveShadow = true;
  g.add(wl);
  window.__subject = new THREE.Group();
  g.add(__subject);
  sc.add(g);
  window.__stage = g;
}

// Luminance of every pixel of the drawn frame, read back in the same task as the drawing.
function framePixels() {
  const c = document.createElement('canvas');
  c.width = R.domElement.width;
  c.height = R.domElement.height;
  const x = c.getContext('2d');
  x.drawImage(R.domElement, 0, 0);
  const d = x.getImageData(0, 0, c.width, c.height).data;
  const lum = new Float32Array(d.length / 4);
  for (let i = 0; i < lum.length; i++) lum[i] = 0.299 * d[4 * i] + 0.587 * d[4 * i + 1] + 0.114 * d[4 * i + 2];
  return lum;
}

// Stands obj on the stage (turned ry), looks at it from eye toward at with the flashlight, draws the frame
// and returns the share of pixels that the object changes against the empty stage, and how many are bright.
function stageLook(obj, eye, at, ry) {
  stageInit();
  for (const el of document.body.children) if (el !== R.domElement) el.style.visibility = 'hidden';
  // The night behind the menu, and the dust that would float in front of the lens.
  if (typeof world !== 'undefined') world.visible = false;
  dust.visible = false;
  if (!('__bg' in window)) window.__bg = [sc.background, sc.fog];
  sc.background = new THREE.Color(0);
  sc.fog = null;
  __stage.visible = true;
  while (__subject.children.length) __subject.remove(__subject.children[0]);
  obj.rotation.y = ry || 0;
  __subject.add(obj);
  amb.intensity = 0.5;
  spot.intensity = 2.3; // the flashlight as the frame loop drives it in play
  cam.fov = 75;
  cam.aspect = innerWidth / innerHeight;
  cam.updateProjectionMatrix();
  cam.position.set(eye[0], eye[1], eye[2]);
  cam.lookAt(at[0], at[1], at[2]);
  cam.updateMatrixWorld(true);
  __subject.visible = false;
  renderFrame(sc, cam);
  const empty = framePixels();
  __subject.visible = true;
  renderFrame(sc, cam);
  const seen = framePixels();
  let changed = 0, bright = 0;
  for (let i = 0; i < seen.length; i++) {
    if (Math.abs(seen[i] - empty[i]) > 12) changed++;
    if (seen[i] > 60) bright++;
  }
  return { changed: changed / seen.length, bright: bright / seen.length };
}

// Puts the play scene back as the game had it.
function stageOff() {
  if (window.__stage) __stage.visible = false;
  if (typeof world !== 'undefined') world.visible = true;
  dust.visible = true;
  if ('__bg' in window) [sc.background, sc.fog] = __bg;
  delete window.__bg;
  for (const el of document.body.children) el.style.visibility = '';
}
`;

module.exports = { stageFn };
