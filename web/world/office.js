// world/office.js: night 2's office in the corner of the nursery wing: its two shutters, the desk with
// the camera monitor, lamp, cabinet and posters, the six surveillance cameras, and the watch state.
// Writes DOORS, CAMS, OFF, OFFSCR, camIdx, camOn, pwr; what they do is the night watch's.

let DOORS = [];
let CAMS = [];
let OFF = { x: 9.5, z: 9.5 };
let OFFSCR = null;
let camIdx = 0;
let camOn = false;
let pwr = 100;

// The two doors: cell, the cell outside where a unit waits, and the step from the office through it.
const DOOR_DEF = [
  { x: 3, y: 2, out: { x: 4, y: 2 }, dir: { x: 1, y: 0 } },
  { x: 2, y: 3, out: { x: 2, y: 4 }, dir: { x: 0, y: 1 } },
];

// Cameras aimed at a point (the doors), or set in a room's corner looking at its middle.
const CAM_DEF = [
  { n: 'EAST DOOR', x: 18.6, z: 5.4, at: [14.6, 1.2, 9.6] },
  { n: 'SOUTH DOOR', x: 18.4, z: 18.6, at: [10.8, 1.2, 16.4] },
  { n: 'NURSERY HALL', room: [1, 0] },
  { n: 'CRIB ROOM', room: [1, 1] },
  { n: 'PLAY CORNER', room: [2, 0] },
  { n: 'STORAGE', room: [2, 2] },
];

// The world corner of room (rx, ry) of the wing's 4 × 4 rooms; each room spans 16 units from it.
function roomCorner(rx, ry) {
  return [(1 + 5 * rx) * 4, (1 + 5 * ry) * 4];
}

// A camera at (x, y, z) looking at (tx, ty, tz), in the player's view convention.
function aimCam(n, x, y, z, tx, ty, tz) {
  const dx = tx - x, dz = tz - z;
  return { n, x, y, z, yaw: Math.atan2(-dx, -dz), pitch: Math.atan2(ty - y, Math.hypot(dx, dz)) };
}

function mkCam(d) {
  if (d.at) return aimCam(d.n, d.x, 2.9, d.z, ...d.at);
  const [x0, z0] = roomCorner(...d.room);
  // 0.9 below the lens at the room's middle: the view dips by atan2(-2.1, 7·√2).
  return aimCam(d.n, x0 + 1, 3.0, z0 + 1, x0 + 8, 0.9, z0 + 8);
}

// ---- canvases ------------------------------------------------------------------------------

// A paper poster: faint dirt, a dark frame, a title and a few lines of text.
function posterTex(bg, fg, title, lines) {
  const x = pen('poster ' + title, 256, 340);
  x.fillStyle = bg;
  x.fillRect(0, 0, 256, 340);
  for (let i = 0; i < 300; i++) {
    x.fillStyle = 'rgba(0,0,0,' + prr(0, 0.06) + ')';
    x.fillRect(prnd(256), prnd(340), prnd(30) + 2, prnd(3) + 1);
  }
  x.strokeStyle = 'rgba(0,0,0,.45)';
  x.lineWidth = 5;
  x.strokeRect(3, 3, 250, 334);
  x.fillStyle = fg;
  x.textAlign = 'center';
  x.font = 'bold 30px Georgia';
  x.fillText(title, 128, 50);
  x.font = '19px Georgia';
  lines.forEach((s, i) => x.fillText(s, 128, 100 + 40 * i));
  return new THREE.CanvasTexture(x.canvas);
}

// The camera monitor's idle picture: a green grid, the first camera's label and the power.
function monitorTex() {
  const x = pen('monitor', 320, 200);
  x.fillStyle = '#0a140d';
  x.fillRect(0, 0, 320, 200);
  x.fillStyle = 'rgba(120,220,150,.25)';
  for (let i = 0; i <= 320; i += 32) x.fillRect(i, 0, 1, 200);
  for (let j = 0; j <= 200; j += 25) x.fillRect(0, j, 320, 1);
  x.font = 'bold 18px monospace';
  x.fillStyle = 'rgba(140,255,170,.8)';
  x.fillText('CAM 01  EAST DOOR', 14, 28);
  x.fillText('POWER 100%', 14, 186);
  for (let i = 0; i < 500; i++) {
    x.fillStyle = 'rgba(160,255,190,' + prr(0, 0.12) + ')';
    x.fillRect(prnd(320), prnd(200), prnd(20) + 2, 1);
  }
  return new THREE.CanvasTexture(x.canvas);
}

// ---- the office ----------------------------------------------------------------------------

// A shutter hidden above the ceiling (its lower edge at 3.4), with hazard stripes that face both ways (joined into
// one mesh that moves with it, with the units' parts).
function mkShutter(d, w, dp) {
  const m = mesh(Bx(w, 3.2, dp), M(0x3a3a3e, { metalness: 0.6, roughness: 0.5 }), d.x * 4 + 2, 5.0, d.y * 4 + 2, world);
  const haz = M(0xc8a020, { emissive: 0x302400, roughness: 0.6 });
  const sw = w > dp ? [3.84, 0.54] : [0.54, 3.84];
  mesh(Bx(sw[0], 0.22, sw[1]), haz, 0, -1.45, 0, m);
  mesh(Bx(sw[0], 0.1, sw[1]), haz, 0, -0.9, 0, m);
  return m;
}

function mkDesk() {
  const g = new THREE.Group();
  g.position.set(OFF.x + 1.05, 0, OFF.z + 1.05);
  g.rotation.y = (-3 * Math.PI) / 4;
  const wood = M(0x5a4030, { roughness: 0.55, metalness: 0.05 });
  const dark = M(0x18181a, { roughness: 0.45, metalness: 0.35 });
  const paper = M(0xe8e2d0, { roughness: 1 });
  mesh(Bx(2.0, 0.06, 0.9), wood, 0, 0.76, 0, g);
  for (const [x, z] of [[-0.93, -0.38], [0.93, -0.38], [-0.93, 0.38]]) mesh(Bx(0.06, 0.76, 0.06), wood, x, 0.38, z, g);
  mesh(Bx(0.5, 0.7, 0.82), wood, 0.68, 0.4, 0, g);
  for (const y of [0.18, 0.4, 0.62]) mesh(Bx(0.02, 0.012, 0.14), dark, 0.68, y, 0.42, g).rotation.y = Math.PI / 2;
  // The monitor, its screen (tinted by the watch), stand and foot.
  mesh(Bx(0.82, 0.54, 0.07), dark, 0, 1.12, -0.15, g);
  const scr = new THREE.Mesh(new THREE.PlaneGeometry(0.72, 0.44), new THREE.MeshBasicMaterial({ map: monitorTex(), color: 0x99bb99 }));
  scr.position.set(0, 1.12, -0.113);
  g.add(scr);
  OFFSCR = scr;
  mesh(Cy(0.04, 0.06, 0.1, 8), dark, 0, 0.84, -0.15, g);
  mesh(Bx(0.32, 0.02, 0.2), dark, 0, 0.795, -0.15, g);
  mesh(Bx(0.5, 0.025, 0.17), dark, 0, 0.805, 0.2, g);
  mesh(Bx(0.46, 0.008, 0.13), M(0x2c2c31, { roughness: 0.8 }), 0, 0.82, 0.2, g);
  mesh(Sp(0.035, 8, 6), dark, 0.42, 0.8, 0.2, g).scale.set(1, 0.6, 1.4);
  mesh(Cy(0.04, 0.035, 0.09, 10), M(0xe8e8e0, { roughness: 0.4 }), -0.65, 0.83, 0.12, g);
  mesh(Bx(0.3, 0.005, 0.21), paper, -0.55, 0.795, -0.12, g).rotation.y = 0.2;
  mesh(Bx(0.22, 0.005, 0.3), paper, -0.25, 0.797, 0.12, g).rotation.y = -0.3;
  // The desk lamp; its light is a separate point light over the desk.
  mesh(Cy(0.07, 0.08, 0.03, 10), dark, 0.78, 0.79, -0.25, g);
  mesh(Cy(0.008, 0.008, 0.42, 5), dark, 0.78, 1.0, -0.25, g);
  mesh(Co(0.11, 0.16, 12), M(0x2a4a30, { roughness: 0.6 }), 0.78, 1.22, -0.2, g).rotation.x = 0.5;
  world.add(g);
  return g;
}

function mkCabinet() {
  const g = new THREE.Group();
  g.position.set(4.5, 0, 6);
  mesh(Bx(0.5, 1.4, 0.6), M(0x4a5058, { metalness: 0.5, roughness: 0.5 }), 0, 0.7, 0, g);
  const front = M(0x30363c, { metalness: 0.6 });
  const handle = M(0xb8b8b8, { metalness: 0.9 });
  for (const y of [0.25, 0.7, 1.15]) {
    mesh(Bx(0.02, 0.34, 0.5), front, 0.26, y, 0, g);
    mesh(Bx(0.03, 0.02, 0.16), handle, 0.28, y + 0.1, 0, g);
  }
  world.add(g);
  return g;
}

// A poster plane of w × h on a wall at (x, y, z), turned ry about the vertical.
function mkPoster(t, w, h, x, y, z, ry) {
  const m = new THREE.Mesh(new THREE.PlaneGeometry(w, h), M(0xffffff, { map: t, roughness: 1 }));
  m.position.set(x, y, z);
  m.rotation.y = ry;
  world.add(m);
  return m;
}

function buildOffice() {
  DOORS = DOOR_DEF.map((d) => ({ x: d.x, y: d.y, out: d.out, dir: d.dir, closed: false, p: 0, mesh: null }));
  DOORS[0].mesh = mkShutter(DOORS[0], 0.5, 4);
  DOORS[1].mesh = mkShutter(DOORS[1], 4, 0.5);
  for (const d of DOORS) doorY(d);
  // A door cell is never walked through: the shutter only decides whether a unit at it gets in. The walls
  // are drawn already, so the doorway stays open on screen and hides nothing behind it.
  for (const d of DOORS) grid[d.y][d.x] = 1;
  OFF = { x: 9.5, z: 9.5 };

  const rug = mkRug(0x3a2a26, 5.2, 5.2);
  rug.position.set(OFF.x, 0.012, OFF.z);
  world.add(rug);
  mkDesk();
  const lamp = new THREE.PointLight(0xffd8a0, 1.0, 10);
  lamp.position.set(9.9, 1.9, 9.9);
  world.add(lamp);
  // Under 0.7, so the graphics tiers may hide it.
  const fill = new THREE.PointLight(0xcfd8ff, 0.25, 12);
  fill.position.set(8, 2.8, 8);
  world.add(fill);
  mkCabinet();

  const rules = ['1. Watch the cameras', '2. Close the doors', '3. Save the power', '4. Never trust the music'];
  mkPoster(posterTex('#d8cfae', '#2a2018', 'NIGHT SHIFT', rules), 0.8, 1.05, 4.03, 1.9, 8.6, Math.PI / 2);
  const drawing = [MX('Alex, 7 yrs'), '\u201cDaddy and the', 'robots\u201d'];
  mkPoster(posterTex('#cdbf96', '#3a2a1c', 'MY DRAWING', drawing), 0.7, 0.9, 7.2, 1.8, 4.03, 0);

  CAMS = CAM_DEF.map(mkCam);
  furnishRooms();
  camIdx = 0;
  camOn = false;
  pwr = 100;
}
