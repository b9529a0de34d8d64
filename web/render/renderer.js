// The renderer, the one scene and camera of play, the ambient light and the flashlight, the model shorthands,
// the dust around the player, the post chain (bloom and a filmic grade), and what each frame leaves out.
// Writes R, sc, cam, amb, spot, dust, dpos, POST, RETIRED, PREP.

const R = new THREE.WebGLRenderer({ antialias: true, powerPreference: 'high-performance', stencil: false });
R.setPixelRatio(Math.min(window.devicePixelRatio || 1, 1.5));
R.setSize(innerWidth, innerHeight);
R.outputEncoding = THREE.sRGBEncoding;
R.toneMapping = THREE.ACESFilmicToneMapping;
R.toneMappingExposure = 1.15;
R.shadowMap.enabled = true;
R.shadowMap.type = THREE.PCFShadowMap;
R.domElement.id = 'gl';
keepRenderLists(R);
document.body.insertBefore(R.domElement, document.body.firstChild);

const sc = new THREE.Scene();
// renderFrame brings the scene's matrices up to date once a frame, before it decides what to leave out.
sc.autoUpdate = false;
const cam = new THREE.PerspectiveCamera(75, innerWidth / innerHeight, 0.05, 90);
cam.rotation.order = 'YXZ';
sc.add(cam);

const amb = new THREE.AmbientLight(0x2a2020, 0.5);
sc.add(amb);

// The flashlight rides on the camera, a little right of and below the eye, aimed along the view.
const spot = new THREE.SpotLight(0xffd8a6, 4.2, 30, 0.46, 1, 1.7);
spot.position.set(0.12, -0.08, 0);
spot.target.position.set(0, 0, -2);
spot.castShadow = true;
spot.shadow.mapSize.set(1024, 1024);
spot.shadow.camera.near = 0.3;
spot.shadow.camera.far = 30;
spot.shadow.bias = -0.0004;
cam.add(spot);
cam.add(spot.target);

// Shorthands for every model and night builder. Untextured materials take the plain white map.
function M(c, o) {
  return new THREE.MeshStandardMaterial(Object.assign({ color: c, roughness: 0.8, metalness: 0, map: plainTex() }, o));
}
function Bx(w, h, d) {
  return new THREE.BoxGeometry(w, h, d);
}
function Cy(a, b, h, s) {
  return new THREE.CylinderGeometry(a, b, h, s || 10);
}
function Sp(r, w, h) {
  return new THREE.SphereGeometry(r, w || 14, h || 10);
}
function Co(r, h, s) {
  return new THREE.ConeGeometry(r, h, s || 6);
}
// Models cast shadows but never receive them; only a night's walls and floor do.
function mesh(geo, mat, x, y, z, parent) {
  const m = new THREE.Mesh(geo, mat);
  m.position.set(x || 0, y || 0, z || 0);
  m.castShadow = true;
  if (parent) parent.add(m);
  return m;
}
function glow(color, size) {
  const s = new THREE.Sprite(new THREE.SpriteMaterial({
    map: glowTex(), color, blending: THREE.AdditiveBlending, transparent: true, depthWrite: false,
  }));
  s.scale.set(size, size, 1);
  return s;
}

// Dust: one point cloud in a 16 x 3.4 x 16 box that follows the camera; it hangs on sc so it outlives every night.
const DUST_N = 360;
const dpos = new Float32Array(DUST_N * 3);
for (let k = 0; k < DUST_N; k++) {
  dpos[k * 3] = rr(-8, 8);
  dpos[k * 3 + 1] = rr(0, WALL_H);
  dpos[k * 3 + 2] = rr(-8, 8);
}
const dustGeo = new THREE.BufferGeometry();
dustGeo.setAttribute('position', new THREE.BufferAttribute(dpos, 3));
const dust = new THREE.Points(dustGeo, new THREE.PointsMaterial({
  size: 0.045, color: 0xcdbb99, transparent: true, opacity: 0.45, depthWrite: false,
}));
dust.frustumCulled = false;
sc.add(dust);

// Steps are per drawn frame, as the drift was tuned that way.
function dustTick(now) {
  // Round soft motes: bare points are squares, and the ones right in front of the lens filled the view
  // with pale tiles. The texture cache is made after this file runs, hence the first tick.
  if (!dust.material.map) {
    dust.material.map = glowTex();
    dust.material.needsUpdate = true;
  }
  for (let k = 0; k < DUST_N; k++) {
    dpos[k * 3 + 1] += Math.sin(now / 1500 + 3 * k) * 0.0007;
    const x = dpos[k * 3] + 0.0006;
    dpos[k * 3] = x > 8 ? -8 : x;
  }
  dustGeo.attributes.position.needsUpdate = true;
  dust.position.set(cam.position.x, 0, cam.position.z);
}

// Post chain. c: the composer or null; rp: its render pass; ok: the chain exists and works.
const POST = { c: null, rp: null, ok: false };

// A colour fringe growing with the cube of the distance from the centre, exposure, the fitted ACES curve, gamma.
const GRADE = {
  uniforms: { tDiffuse: { value: null }, amt: { value: 0.0016 }, ex: { value: 1.15 } },
  vertexShader: [
    'varying vec2 vUv;',
    'void main() { vUv = uv; gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); }',
  ].join('\n'),
  fragmentShader: [
    'uniform sampler2D tDiffuse;',
    'uniform float amt;',
    'uniform float ex;',
    'varying vec2 vUv;',
    'void main() {',
    '  vec2 d = vUv - 0.5;',
    '  vec2 o = d * dot(d, d) * amt * 8.0;',
    '  vec3 c = vec3(texture2D(tDiffuse, vUv + o).r, texture2D(tDiffuse, vUv).g, texture2D(tDiffuse, vUv - o).b);',
    '  c *= ex;',
    '  c = clamp(c * (2.51 * c + 0.03) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);',
    '  gl_FragColor = vec4(pow(c, vec3(1.0 / 2.2)), 1.0);',
    '}',
  ].join('\n'),
};

// Builds the chain when the tier allows it and the example modules loaded; any failure leaves direct rendering.
function postInit() {
  if (!GT[GFX.tier].post) return;
  if (!THREE.EffectComposer || !THREE.RenderPass || !THREE.UnrealBloomPass || !THREE.ShaderPass) return;
  try {
    const bl = GT[GFX.tier].bl;
    const c = new THREE.EffectComposer(R);
    c.setSize(innerWidth, innerHeight);
    const rp = new THREE.RenderPass(sc, cam);
    c.addPass(rp);
    c.addPass(new THREE.UnrealBloomPass(
      new THREE.Vector2(Math.floor(innerWidth * bl), Math.floor(innerHeight * bl)), 0.32, 0.6, 0.88));
    c.addPass(new THREE.ShaderPass(GRADE));
    for (const p of [...c.passes, c.copyPass]) {
      const q = /** @type {any} */ (p).fsQuad;
      if (q) ownAttributes(q._mesh.geometry);
    }
    POST.c = c;
    POST.rp = rp;
    POST.ok = true;
  } catch (e) {
    POST.ok = false;
  }
}

// Throws the chain away; the render targets are GPU memory that nothing else frees.
function postDrop() {
  try {
    const c = POST.c;
    if (c) {
      c.renderTarget1.dispose();
      c.renderTarget2.dispose();
      for (const p of c.passes) if (p.dispose) p.dispose();
    }
  } catch (e) { /* already gone with the context */ }
  POST.c = null;
  POST.rp = null;
  POST.ok = false;
}

function postResize() {
  if (!POST.ok) return;
  try {
    POST.c.setSize(innerWidth, innerHeight);
  } catch (e) {
    POST.ok = false;
  }
}

// Materials of a night that has been thrown away. They are disposed only after the next frame is drawn, so
// that the new night's materials take over their shader programs first: disposing them at once let the
// engine drop every program and compile it again, a long stall at each night's start on a slow GPU.
const RETIRED = [];

function retireMaterial(m) {
  RETIRED.push(m);
}

function disposeRetired() {
  for (const m of RETIRED.splice(0)) m.dispose();
}

const FIG_BOX = new THREE.Box3();
const PART_BOX = new THREE.Box3();
const SPRITE_AT = new THREE.Vector3();
const SPRITE_SIZE = new THREE.Vector3();
const VIEW_AT = new THREE.Vector3();
const LAMP_AT = new THREE.Vector3();

// The box a figure fills now (its matrices up to date): its parts' bounds, and a glow sprite's size all round,
// since it turns to the camera.
function planBox(g) {
  FIG_BOX.makeEmpty();
  g.traverseVisible(boxPart);
  return FIG_BOX;
}

function boxPart(o) {
  if (o.isSprite) {
    SPRITE_SIZE.setScalar(1.5 * o.matrixWorld.getMaxScaleOnAxis());
    FIG_BOX.union(PART_BOX.setFromCenterAndSize(SPRITE_AT.setFromMatrixPosition(o.matrixWorld), SPRITE_SIZE));
  } else if (o.geometry) {
    if (!o.geometry.boundingBox) o.geometry.computeBoundingBox();
    FIG_BOX.union(PART_BOX.copy(o.geometry.boundingBox).applyMatrix4(o.matrixWorld));
  }
}

// The parts hideUnseen left out of the frame being drawn, kept from frame to frame: a list emptied and filled
// again each frame grows a new store each time, while one cut to its new length keeps its store.
const HID = [];
const NONE_HID = [];
let hidN = 0;

function hidePart(o) {
  if (o.isMesh || o.isSprite || o.isPoints || o.isLine) HID[hidN++] = o;
}

function inRoom(v) {
  return v.y > 0 && v.y < WALL_H;
}

function hideFigure(g) {
  if (!g.visible) return;
  const b = planBox(g);
  if (b.isEmpty() || !hiddenBoxFrom(VIEW_AT, b) || !hiddenBoxFrom(LAMP_AT, b)) return;
  g.traverseVisible(hidePart);
}

function hiddenBoxFrom(p, b) {
  const q = HIDE_Q;
  q[0] = p.x; q[1] = p.z; q[2] = b.min.x; q[3] = b.min.z; q[4] = b.max.x; q[5] = b.max.z;
  return hiddenQ();
}

// Brings the play scene's matrices up to date (the frame's one update), then hides, for one frame from camera
// cm (in the scene), the parts of every unit and figure that walls hide from both the eye and the flashlight:
// unseen and casting no shadow, they change no pixel, and on a night with every unit out their parts were
// most of the draw calls. Their lights stay. Returns what it hid (HID, until the next call).
function hideUnseen(cm) {
  hidN = 0;
  sc.updateMatrixWorld();
  VIEW_AT.setFromMatrixPosition(cm.matrixWorld);
  LAMP_AT.setFromMatrixPosition(spot.matrixWorld);
  if (inRoom(VIEW_AT) && inRoom(LAMP_AT)) {
    for (let i = 0; i < enemies.length; i++) hideFigure(enemies[i].g);
    for (let i = 0; i < decor.length; i++) hideFigure(decor[i]);
  }
  HID.length = hidN;
  for (let i = 0; i < hidN; i++) HID[i].visible = false;
  return HID;
}

// Draws s through cm, through the chain when it is on and working; a chain failure falls back for good.
function renderFrame(s, cm) {
  unboxUniforms();
  const hid = s === sc ? hideUnseen(cm) : NONE_HID;
  try {
    drawFrame(s, cm);
  } finally {
    for (let i = 0; i < hid.length; i++) hid[i].visible = true;
    if (RETIRED.length) disposeRetired();
  }
}

function drawFrame(s, cm) {
  if (SET.post && POST.ok) {
    try {
      POST.rp.scene = s;
      POST.rp.camera = cm;
      POST.c.render();
      return;
    } catch (e) {
      POST.ok = false;
    }
  }
  R.render(s, cm);
}

// ---- the warm-up: a night's programs and textures made ready while its title card shows ------------------

// world: the night last warmed, whose light count stays as it was then (the tiers dim its weak lights rather than
// hide them); post: the chain setting it was warmed with. rt: a target as small as can be, standing in for the chain's, whose output the programs differ by.
const PREP = { world: null, post: 0, rt: new THREE.WebGLRenderTarget(1, 1), view: new THREE.Vector4() };

// Every lighting a frame of this night can be drawn with from now on: the tier's own and, under Auto, those of
// the tiers it may step down to. k: flashlight shadows; c: drawn into the chain's targets rather than the canvas.
function warmLooks() {
  const out = [];
  for (let t = GFX.tier; t >= (GFX.auto ? 0 : GFX.tier); t--) {
    const k = !!(SET.shadow && GT[t].sh);
    const c = !!(SET.post && GT[t].post && POST.ok);
    if (!out.some((w) => w.k === k && w.c === c)) out.push({ k, c });
  }
  return out;
}

// Draws the whole night once per lighting, everything shown and nothing culled, into one pixel: every
// material's program (the shadow pass's too) is linked and every texture uploaded here, not on the frame of a
// kill, a monitor or a tier step that first needs it. Lights keep their state, as their count keys the programs.
function warmNight() {
  const shown = [], culled = [];
  sc.traverse((o) => {
    if (o.geometry) ownAttributes(o.geometry);
    if (!o.visible && !o.isLight) {
      o.visible = true;
      shown.push(o);
    }
    if (o.frustumCulled) {
      o.frustumCulled = false;
      culled.push(o);
    }
  });
  const cast = spot.castShadow;
  R.getViewport(PREP.view);
  try {
    sc.updateMatrixWorld();
    // Drawn, not only compiled: the graphics driver finishes some of a program's work at its first draw.
    for (const w of warmLooks()) {
      spot.castShadow = w.k;
      R.setRenderTarget(w.c ? PREP.rt : null);
      R.setViewport(0, 0, 1, 1);
      R.render(sc, cam);
    }
    // The exit's sign turns to this one when the objective is done; night 6's webs laid in play take these.
    R.initTexture(signTex(true));
    for (const t of NET_PAINT) R.initTexture(t);
  } finally {
    for (const o of shown) o.visible = false;
    for (const o of culled) o.frustumCulled = true;
    spot.castShadow = cast;
    UNBOX.list = null;
    R.setRenderTarget(null);
    R.setViewport(PREP.view);
    PREP.world = world;
    PREP.post = SET.post;
  }
}

function resize() {
  R.setSize(innerWidth, innerHeight);
  postResize();
  cam.aspect = innerWidth / innerHeight;
  cam.updateProjectionMatrix();
}

// The engine hands float uniforms to WebGL as separate numbers and keeps what it sent in plain arrays that also
// take booleans, so each number leaving compiled code is boxed: a few hundred a frame. Every program's single
// floats, vectors and matrices, and its arrays of matrices (the shadows'), get setters of ours: the value is
// rounded into a Float32Array made once per size, as WebGL would, and sent when it differs from what that uniform
// last sent (kept rounded in a Float32Array of its own). Vectors are told from colours by the classes' flags
// first: comparing a number field with undefined boxes it too. Programs are only made while a night is warmed or
// outside play, so the list is looked over when it changes length, after a warm-up (which may release as many
// programs as it makes) and after a lost context (which brings a new list).
const UNBOX = { seen: new WeakSet(), list: null, count: -1, f: /** @type {Float32Array[]} */ ([]) };

function unboxUniforms() {
  const ps = R.info.programs;
  if (ps === UNBOX.list && ps.length === UNBOX.count) return;
  UNBOX.list = ps;
  UNBOX.count = ps.length;
  const gl = R.getContext();
  const one = { [gl.FLOAT]: [1, setFloat], [gl.FLOAT_VEC2]: [2, setVec2], [gl.FLOAT_VEC3]: [3, setVec3],
    [gl.FLOAT_VEC4]: [4, setVec4], [gl.FLOAT_MAT3]: [9, setMat3], [gl.FLOAT_MAT4]: [16, setMat4] };
  for (const p of ps) {
    if (UNBOX.seen.has(p)) continue;
    UNBOX.seen.add(p);
    const us = /** @type {any} */ (p.getUniforms());
    const n = gl.getProgramParameter(p.program, gl.ACTIVE_UNIFORMS);
    for (let i = 0; i < n; i++) {
      const info = gl.getActiveUniform(p.program, i);
      if (!info) continue;
      // the engine files 'a[0].b' as map.a.map[0].map.b, and an array 'a[0]' whole as map.a
      const list = info.name.endsWith(']');
      const t = list ? (info.type === gl.FLOAT_MAT4 ? [16 * info.size, setMat4s] : null) : one[info.type];
      const ids = info.name.match(/\w+/g);
      const u = t && (list ? ids.slice(0, -1) : ids).reduce((c, id) => c && c.map && c.map[id], us);
      if (!u || !u.cache) continue;
      // what the engine sent already stays known; NaN never matches, so the first value is sent
      const c = new Float32Array(t[0]).fill(NaN);
      if (u.cache.length === t[0]) c.set(u.cache);
      u.cache = c;
      u.setValue = t[1];
      if (!UNBOX.f[t[0]]) UNBOX.f[t[0]] = new Float32Array(t[0]);
    }
  }
}

/** @this {{ cache: Float32Array, addr: WebGLUniformLocation }} */
function setFloat(gl, v) {
  const f = UNBOX.f[1];
  f[0] = v;
  if (fresh(this.cache, f)) gl.uniform1fv(this.addr, f);
}

/** @this {{ cache: Float32Array, addr: WebGLUniformLocation }} */
function setVec2(gl, v) {
  const f = UNBOX.f[2];
  if (v.isVector2 || v.x !== undefined) { f[0] = v.x; f[1] = v.y; } else { f[0] = v[0]; f[1] = v[1]; }
  if (fresh(this.cache, f)) gl.uniform2fv(this.addr, f);
}

/** @this {{ cache: Float32Array, addr: WebGLUniformLocation }} */
function setVec3(gl, v) {
  const f = UNBOX.f[3];
  if (v.isVector3 || (!v.isColor && v.x !== undefined)) { f[0] = v.x; f[1] = v.y; f[2] = v.z; }
  else if (v.isColor || v.r !== undefined) { f[0] = v.r; f[1] = v.g; f[2] = v.b; }
  else { f[0] = v[0]; f[1] = v[1]; f[2] = v[2]; }
  if (fresh(this.cache, f)) gl.uniform3fv(this.addr, f);
}

/** @this {{ cache: Float32Array, addr: WebGLUniformLocation }} */
function setVec4(gl, v) {
  const f = UNBOX.f[4];
  if (v.isVector4 || v.x !== undefined) { f[0] = v.x; f[1] = v.y; f[2] = v.z; f[3] = v.w; }
  else { f[0] = v[0]; f[1] = v[1]; f[2] = v[2]; f[3] = v[3]; }
  if (fresh(this.cache, f)) gl.uniform4fv(this.addr, f);
}

/** @this {{ cache: Float32Array, addr: WebGLUniformLocation }} */
function setMat3(gl, v) {
  const f = copyInto(UNBOX.f[9], v.elements || v, 0);
  if (fresh(this.cache, f)) gl.uniformMatrix3fv(this.addr, false, f);
}

/** @this {{ cache: Float32Array, addr: WebGLUniformLocation }} */
function setMat4(gl, v) {
  const f = copyInto(UNBOX.f[16], v.elements || v, 0);
  if (fresh(this.cache, f)) gl.uniformMatrix4fv(this.addr, false, f);
}

// An array of matrices, or their elements end to end.
/** @this {{ cache: Float32Array, addr: WebGLUniformLocation }} */
function setMat4s(gl, v) {
  const f = UNBOX.f[this.cache.length];
  if (typeof v[0] === 'number') copyInto(f, v, 0);
  else for (let k = 0; k * 16 < f.length; k++) copyInto(f, v[k].elements, k * 16);
  if (fresh(this.cache, f)) gl.uniformMatrix4fv(this.addr, false, f);
}

// Copies the numbers e into f from at on, as many as fit; gives f.
function copyInto(f, e, at) {
  const n = Math.min(f.length - at, e.length);
  for (let i = 0; i < n; i++) f[at + i] = e[i];
  return f;
}

// Whether f differs from what was last sent (c), which then becomes f.
function fresh(c, f) {
  let same = true;
  for (let i = 0; i < f.length; i++) same = same && c[i] === f[i];
  if (!same) c.set(f);
  return !same;
}

// The engine checks each draw's vertex arrays in a for-in over the geometry's attributes, reading beside them the
// copy it keeps in a plain object with the same keys. While the two share a hidden class, the browser throws its
// compiled code for that check away at every draw of another shape (ten times a second on night 2) and compiles it
// again. Attributes held in an object of this kind never share the copy's class. Nights and the post chain's quad
// are given them as they are warmed or made.
function Attributes() {}

function ownAttributes(g) {
  if (g.attributes instanceof Attributes) return;
  const a = new Attributes();
  Object.assign(a, g.attributes);
  g.attributes = a;
}

// The engine empties its lists of what to draw by setting their length to 0, which lets their storage go, and
// sorts them with the built-in sort, which copies: a frame's worth of garbage each frame. These lists keep their
// storage (a shorter length trims in place) and sort in place, in the engine's order. By scene, then by depth of
// nested renders, as the engine keys them.
function keepRenderLists(r) {
  const lists = new WeakMap();
  r.renderLists.get = function (scene, depth) {
    let at = lists.get(scene);
    if (!at) lists.set(scene, (at = []));
    while (at.length <= depth) at.push(mkRenderList(r.properties));
    return at[depth];
  };
}

function mkRenderList(props) {
  const items = [];
  const opaque = [], transparent = [];
  const none = { id: -1 };
  let nItems = 0, nOpaque = 0, nClear = 0;
  function next(o, geometry, material, groupOrder, z, group) {
    let it = items[nItems];
    if (!it) items[nItems] = it = { id: 0, object: null, geometry: null, material: null, program: null,
      groupOrder: 0, renderOrder: 0, z: 0, group: null };
    nItems++;
    it.id = o.id;
    it.object = o;
    it.geometry = geometry;
    it.material = material;
    it.program = props.get(material).program || none;
    it.groupOrder = groupOrder;
    it.renderOrder = o.renderOrder;
    it.z = z;
    it.group = group;
    return it;
  }
  return {
    opaque, transparent,
    init() {
      nItems = nOpaque = nClear = 0;
    },
    push(o, geometry, material, groupOrder, z, group) {
      const it = next(o, geometry, material, groupOrder, z, group);
      if (material.transparent === true) transparent[nClear++] = it;
      else opaque[nOpaque++] = it;
    },
    unshift(o, geometry, material, groupOrder, z, group) {
      const it = next(o, geometry, material, groupOrder, z, group);
      const to = material.transparent === true ? transparent : opaque;
      const n = to === opaque ? nOpaque++ : nClear++;
      for (let i = n; i > 0; i--) to[i] = to[i - 1];
      to[0] = it;
    },
    finish() {
      opaque.length = nOpaque;
      transparent.length = nClear;
      // what the pool holds past this frame lets its objects go
      for (let i = nItems; i < items.length && items[i].object; i++) {
        const it = items[i];
        it.object = it.geometry = it.material = it.program = it.group = null;
      }
    },
    sort(opaqueSort, clearSort) {
      sortInPlace(opaque, opaqueSort || drawOrder);
      sortInPlace(transparent, clearSort || backToFront);
    },
  };
}

// The engine's orders: opaque by program and material (fewer switches), then near to far; see-through far to
// near. The object's id last makes each a total order, so the sort that reaches it does not matter. Signs, not
// differences of distances: a fraction returned is boxed.
function drawOrder(a, b) {
  if (a.groupOrder !== b.groupOrder) return a.groupOrder - b.groupOrder;
  if (a.renderOrder !== b.renderOrder) return a.renderOrder - b.renderOrder;
  if (a.program !== b.program) return a.program.id - b.program.id;
  if (a.material.id !== b.material.id) return a.material.id - b.material.id;
  if (a.z !== b.z) return a.z < b.z ? -1 : 1;
  return a.id - b.id;
}

function backToFront(a, b) {
  if (a.groupOrder !== b.groupOrder) return a.groupOrder - b.groupOrder;
  if (a.renderOrder !== b.renderOrder) return a.renderOrder - b.renderOrder;
  if (a.z !== b.z) return a.z > b.z ? -1 : 1;
  return a.id - b.id;
}

// Stable insertion sort: a few hundred items at most, and nothing allocated.
function sortInPlace(a, cmp) {
  for (let i = 1; i < a.length; i++) {
    const x = a[i];
    let j = i - 1;
    while (j >= 0 && cmp(a[j], x) > 0) {
      a[j + 1] = a[j];
      j--;
    }
    a[j + 1] = x;
  }
}
