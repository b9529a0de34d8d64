// units/bestiary.js: the bestiary screen: the eight unit files (BDATA, portraits BIMG), a dark stage of its own
// where the shown unit's model turns, and the drag that turns it by hand. Writes BS and, while open, state 'best'.

// Portraits of entries 0 to 6: renders of each unit's own model (scripts/render_portraits.js).
const BIMG = [
  '{{asset:best-0.jpg}}', '{{asset:best-1.jpg}}', '{{asset:best-2.jpg}}', '{{asset:best-3.jpg}}',
  '{{asset:best-4.jpg}}', '{{asset:best-5.jpg}}', '{{asset:best-6.jpg}}',
];

// The portrait fragment that opens an entry's info.
function BIMGH(i) {
  return bimgTag(BIMG[i]);
}

function bimgTag(src) {
  return '<img class="bimg" alt="" src="' + src + '"><br>';
}

const BST_LABELS = ['Speed', 'Hearing', 'Sight', 'Terror'];
const bst = (...v) => v.map((n, i) => [BST_LABELS[i], n]);

// Camera height and distance per entry, so that each unit fills the stage.
const BS_CAM_H = [1.5, 1.25, 1.25, 1.7, 2.0, 1.15, 1.6, 1.3];
const BS_CAM_R = [6.2, 5.4, 5.4, 7.4, 10, 6.4, 8.2, 6.2];

const BDATA = [
  {
    name: 'Unit 03 — The Stalker',
    role: 'Roams every night. Hunts by sound and light.',
    info: BIMGH(0) + 'A tall frame rebuilt from three others, its knees bent the wrong way, its ribs bare and its jaw ' +
      'clattering on loose bolts. It walks the halls on patrol, turns toward every noise to see what made it, and ' +
      'once it has seen you it does not stop running.',
    tip: 'Never sprint near it. When it comes close, switch the light off. Break its line of sight and slip into ' +
      'the side corridors.',
    st: bst(7, 9, 6, 9),
  },
  {
    name: 'Unit 05 — The Husk',
    role: 'Hunched, fast, and only moves when you look away.',
    info: BIMGH(1) + 'A frame scavenged from the bins: a swollen skull, torn fur, arms that drag along the floor. ' +
      'It freezes while you watch it and scuttles closer every time you blink. Look away too long and it cracks, ' +
      'your light flickers, and it is suddenly much nearer. When it reaches you, it screams.',
    tip: 'Keep it in front of you and back away facing it. Never turn a corner with it behind you. When the light ' +
      'flickers and something cracks, turn around and find it.',
    st: bst(6, 3, 8, 9),
  },
  {
    name: 'Unit 00 — The Mannequin',
    role: 'Silent. Stands where it should not.',
    info: BIMGH(2) + 'A blank display figure, chipped and broken. Some of them are only decoration; some walk ' +
      'whenever nobody is looking. You will rarely hear one, and they are faster than they look. With a dead ' +
      'flashlight, staring does not stop them.',
    tip: 'Count the figures in every room. If the number changes, leave. Keep the battery alive.',
    st: bst(6, 1, 7, 7),
  },
  {
    name: 'Unit 01 — The Mobile',
    role: 'Haunts the nursery night watch. You hear it before you see it.',
    info: BIMGH(3) + 'A crib mobile walking on six thin legs, a felt face with a stitched grin, plush toys swinging ' +
      'beneath it. A faint music-box tune plays while it hunts the office doors.',
    tip: 'When the tune grows louder, check the cameras. Close the door it waits behind until it leaves, and ' +
      'save your power.',
    st: bst(6, 3, 4, 8),
  },
  {
    name: 'Unit 04 — The Foreman',
    role: 'The only thing that walks the flooded basement. Almost blind. It hears everything.',
    info: BIMGH(4) + 'A huge industrial hauler on steel legs, a furnace burning in its chest, claws hooked for ' +
      'crates. Its single lens barely sees in the dark, but it hears a valve turn from across the basement, walks ' +
      'fast and surges toward every noise.',
    tip: 'Every valve is loud. Turn one and leave at once. Stay quiet, and stay out of its sight.',
    st: bst(5, 10, 4, 9),
  },
  {
    name: 'Unit 02 — The Understudy',
    role: 'Appears in the workshop. It borrows voices.',
    info: BIMGH(5) + 'A tall puppet in a long black coat, a cracked porcelain mask, a speaker grille for a mouth, ' +
      'its strings rising to a bar that hangs on nothing. It moves only when unwatched and calls to you in Mila\'s ' +
      'voice. It spins wire webs that hold you until you cut free, and the voice keeps calling.',
    tip: 'Do not answer the voice and do not follow it. Watch the floor for webs; press Space to fill the cutting ' +
      'bar. Hold your gaze on it long enough for it to remember.',
    st: bst(5, 4, 6, 9),
  },
  {
    name: 'Unit 06 — The Archivist',
    role: 'Appears in the workshop. It keeps everything.',
    info: BIMGH(6) + 'A card catalogue on stilt legs, one drawer always open, a paper lantern for a head. Its long ' +
      'fingers hold index cards, and every card bears your name. It hunts by light and noise, runs fast, hears far ' +
      'and never loses the trail.',
    tip: 'Light off in the dark aisles. Walk, do not run. Hold it in sight until it lets you pass, then keep moving ' +
      'quietly.',
    st: bst(7, 8, 6, 8),
  },
];

// Entry 7 opens only once the name is known, so it is read fresh every time.
Object.defineProperty(BDATA, 7, { enumerable: true, get: u07Entry });

function u07Entry() {
  if (!NAMEOK) {
    return {
      name: 'Unit 07 — ???',
      role: 'Unknown unit. File sealed.',
      info: 'The file is sealed. It opens when the fifth night is finished.',
      tip: '',
      st: [],
    };
  }
  return {
    name: 'Unit 07 — Alex',
    role: 'The one you play. Built from a memory.',
    info: bimgTag('{{asset:best-7.jpg}}') + 'A young-looking frame, built by hand: pale unruly hair, a brown knit ' +
      'sweater, a silver cross on a chain. A stitched seam runs where the old face was closed, and one amber eye ' +
      'never switched off. It is the unit you have been all along.',
    tip: 'He does not hunt you. You are him, and Mila restarts you every night.',
    st: bst(5, 5, 5, 2),
  };
}

const BS = { ready: false, sel: 0, rot: 0.4, auto: true, items: [] };
const BS_DRAG = { on: false, x: 0, t: 0 };

// ---- the stage

function bsInit() {
  if (BS.ready) return;
  const s = new THREE.Scene();
  s.background = new THREE.Color(0x050403);
  s.fog = new THREE.FogExp2(0x050403, 0.06);
  BS.sc = s;
  BS.cam = new THREE.PerspectiveCamera(42, innerWidth / innerHeight, 0.1, 60);
  s.add(new THREE.AmbientLight(0x2a2220, 0.55));
  const key = new THREE.SpotLight(0xffe2b8, 6, 22, 0.6, 0.6, 1.2);
  key.position.set(2.2, 4.5, 3.5);
  key.target.position.set(0, 1.3, 0);
  key.castShadow = true;
  s.add(key, key.target);
  BS.rim = new THREE.PointLight(0xb02a20, 2.2, 12);
  BS.rim.position.set(-2.5, 2.4, -2.2);
  s.add(BS.rim);
  const fl = new THREE.Mesh(new THREE.CircleGeometry(9, 40), M(0x14110e, { roughness: 0.9 }));
  fl.rotation.x = -Math.PI / 2;
  fl.receiveShadow = true;
  s.add(fl);
  BS.items = [
    buildStalker(), buildDoll('doll'), buildDoll('mannequin'), buildMobile(), buildColossus(), buildUnderstudy(),
    buildArchivist(), buildUnit07(),
  ];
  for (const m of BS.items) {
    m.visible = false;
    s.add(m);
  }
  const st = BS.items[0].userData;
  st.armL.rotation.x = st.armR.rotation.x = -0.15;
  BS.ready = true;
}

// ---- opening, entries, closing

function openBest() {
  quiet(initAudio);
  bsInit();
  BS.rot = 0.4;
  BS.auto = true;
  bsShow(0);
}

function bsRow(r) {
  return '<div class="brow"><span>' + r[0] + '</span><i><b style="width:' + r[1] * 10 + '%"></b></i><em>' + r[1] +
    '/10</em></div>';
}

function bsShow(i) {
  const e = BDATA[i];
  BS.sel = i;
  BS.items.forEach((m, k) => { m.visible = k === i && (k < 7 || NAMEOK); });
  let list = '';
  for (let k = 0; k < 8; k++) list += bt('bs' + k, esc(BDATA[k].name), null, k === i ? 'on' : '');
  screen('<div class="bsl"><h2>Bestiary</h2><div class="blist">' + list + '</div>' + bt('bsback', '← Back', null, 'bback') +
    '<div class="bhint">Drag to rotate</div></div>' +
    '<div class="bsr"><h3>' + esc(e.name) + '</h3><div class="brole">' + esc(e.role) + '</div>' +
    e.st.map(bsRow).join('') +
    '<h4>What it does</h4><p>' + e.info + '</p><h4>How to survive</h4><p>' + esc(e.tip) + '</p></div>', 'best');
  state = 'best';
}

function closeBest() {
  BS_DRAG.on = false;
  state = 'menu';
  mainMenu();
}

// ---- a frame of the stage

function updBest(dt, now) {
  if (!BS.ready) return;
  const m = BS.items[BS.sel];
  const u = m.userData;
  const t = now / 1000;
  if (BS.auto) BS.rot += 0.35 * dt;
  m.rotation.y = BS.rot;
  const c = BS.cam;
  const h = BS_CAM_H[BS.sel];
  c.position.set(0, h + 0.4, BS_CAM_R[BS.sel]);
  c.lookAt(0, h, 0);
  const asp = innerWidth / innerHeight;
  if (c.aspect !== asp) {
    c.aspect = asp;
    c.updateProjectionMatrix();
  }
  if (u.head) {
    u.head.rotation.z = 0.12 + 0.08 * Math.sin(0.7 * t);
    u.head.rotation.y = 0.3 * Math.sin(0.4 * t);
  }
  if (BS.sel === 0) {
    u.jaw.rotation.x = Math.random() < 0.03 ? 0.6 : 0;
    for (let i = 0; i < u.fingers.length; i++) u.fingers[i].rotation.x = 0.25 + 0.2 * Math.sin(5 * t + i);
    for (const g of u.gl) {
      const s = 0.45 - flick(Math.random() < 0.04 ? 0.35 : 0);
      g.scale.set(s, s, 1);
    }
  }
  BS.rim.intensity = 2.2 - flick(Math.random() < 0.05 ? 1.8 : 0);
  renderFrame(BS.sc, c);
}

// ---- turning by hand

function bsDragStart(e) {
  if (state !== 'best') return;
  if (e.currentTarget !== R.domElement && e.target.closest('button, .bsr')) return;
  BS_DRAG.on = true;
  BS_DRAG.x = e.clientX;
  BS.auto = false;
  clearTimeout(BS_DRAG.t);
}

function bsDragMove(e) {
  if (!BS_DRAG.on) return;
  BS.rot += 0.01 * (e.clientX - BS_DRAG.x);
  BS_DRAG.x = e.clientX;
}

function bsDragEnd() {
  if (!BS_DRAG.on) return;
  BS_DRAG.on = false;
  clearTimeout(BS_DRAG.t);
  BS_DRAG.t = setTimeout(() => { BS.auto = true; }, 2500);
}

R.domElement.addEventListener('pointerdown', bsDragStart);
$('#scr').addEventListener('pointerdown', bsDragStart);
addEventListener('pointermove', bsDragMove);
addEventListener('pointerup', bsDragEnd);
addEventListener('pointercancel', bsDragEnd);
