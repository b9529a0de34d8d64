// Every surface of the 3D world, painted on a canvas from random layers the first time it is asked for.
// Writes TXC, the cache: a texture is never repainted or disposed while the page lives; and PR, the stream
// the painting draws from.

const TXC = {};
// Painting draws from a stream of its own, started afresh from the name of what is painted and this load's salt:
// a seeded night lays out the same whichever textures were painted before it, and a reload still paints new
// surfaces. The salt comes from the browser's generator, so taking it moves nothing a seeded night draws.
const PAINT_SALT = crypto.getRandomValues(new Uint32Array(1))[0];
let PR = mkRng(0);

// A new w x h canvas's 2D context (its canvas is x.canvas), to paint what name says: the painting stream
// starts afresh from the name. Painted once and uploaded once, a texture's canvas lives in main memory: an
// accelerated canvas would queue its raster work on the GPU ahead of the 3D engine's first calls and hold up
// the first frame.
function pen(name, w, h) {
  PR = mkRng(nameSeed(name) ^ PAINT_SALT);
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return c.getContext('2d', { willReadFrequently: true });
}

// The painting stream's rnd and rr.
function prnd(n) { return Math.floor(PR() * n); }
function prr(a, b) { return a + PR() * (b - a); }

// FNV-1a: a name as a 32-bit seed.
function nameSeed(name) {
  let h = 0x811c9dc5;
  for (let i = 0; i < name.length; i++) h = Math.imul(h ^ name.charCodeAt(i), 0x01000193);
  return h >>> 0;
}

function tex(c, rx, ry) {
  const t = new THREE.CanvasTexture(c);
  t.wrapS = t.wrapT = THREE.RepeatWrapping;
  t.repeat.set(rx || 1, ry || 1);
  t.encoding = THREE.sRGBEncoding;
  t.anisotropy = 4;
  return t;
}

// Looks the key up, else paints once with paint(ctx, w, h) and keeps the result.
function cached(key, w, h, paint, rx, ry) {
  if (TXC[key]) return TXC[key];
  const x = pen(key, w, h);
  paint(x, w, h);
  return (TXC[key] = fromPaint(() => tex(x.canvas, rx, ry)));
}

// What make() returns, with the uuids of the objects it makes drawn from the painting stream. The engine draws
// every new object's uuid from Math.random; a texture made on first need would shift what a seeded night draws
// next.
function fromPaint(make) {
  const game = Math.random;
  Math.random = PR;
  try {
    return make();
  } finally {
    Math.random = game;
  }
}

// White: an untextured material samples it and so shares the shader program of the textured ones, since
// every distinct program costs a long compile before the frame that first needs it.
function plainTex() {
  return cached('plain', 1, 1, (x) => {
    x.fillStyle = '#fff';
    x.fillRect(0, 0, 1, 1);
  });
}

// ---- Paint layers. Colours given as 'r,g,b' take their alpha per spot.

function speckle(x, w, h, n, a, dark) {
  x.fillStyle = dark ? '#000' : '#fff';
  for (let i = 0; i < n; i++) {
    x.globalAlpha = PR() * a;
    x.fillRect(prnd(w), prnd(h), prr(1, 3), prr(1, 3));
  }
  x.globalAlpha = 1;
}

function blotches(x, w, h, n, rgb, a0, a1, r0, r1) {
  for (let i = 0; i < n; i++) {
    const cx = prnd(w);
    const cy = prnd(h);
    const r = prr(r0, r1);
    const g = x.createRadialGradient(cx, cy, 1, cx, cy, r);
    g.addColorStop(0, 'rgba(' + rgb + ',' + prr(a0, a1) + ')');
    g.addColorStop(1, 'rgba(' + rgb + ',0)');
    x.fillStyle = g;
    x.fillRect(cx - r, cy - r, 2 * r, 2 * r);
  }
}

function streaks(x, w, h, n, rgb, a, len) {
  for (let i = 0; i < n; i++) {
    const sx = prnd(w);
    const sy = prnd(0.6 * h);
    const l = prr(0.3 * len, len);
    const g = x.createLinearGradient(0, sy, 0, sy + l);
    g.addColorStop(0, 'rgba(' + rgb + ',0)');
    g.addColorStop(0.3, 'rgba(' + rgb + ',' + prr(0.4 * a, a) + ')');
    g.addColorStop(1, 'rgba(' + rgb + ',0)');
    x.fillStyle = g;
    x.fillRect(sx, sy, prr(1, 4), l);
  }
}

// Runs downward in jagged segments, now and then throwing a short side branch.
function crack(x, sx, sy, len, col, lw) {
  x.strokeStyle = col;
  x.lineWidth = lw;
  x.beginPath();
  x.moveTo(sx, sy);
  let px = sx;
  let py = sy;
  for (let i = 0; i < len; i++) {
    px += prr(-14, 14);
    py += prr(5, 18);
    x.lineTo(px, py);
    if (PR() < 0.2) {
      x.lineTo(px + prr(-30, 30), py + prr(5, 30));
      x.moveTo(px, py);
    }
  }
  x.stroke();
}

function scratches(x, w, n, rgb, a0, a1, dx, dy0, dy1, w0, w1) {
  for (let i = 0; i < n; i++) {
    const sx = prnd(w);
    const sy = prnd(w);
    x.strokeStyle = 'rgba(' + rgb + ',' + prr(a0, a1) + ')';
    x.lineWidth = prr(w0, w1);
    x.beginPath();
    x.moveTo(sx, sy);
    x.lineTo(sx + prr(-dx, dx), sy + prr(dy0, dy1));
    x.stroke();
  }
}

function vgrad(x, w, h, stops) {
  const g = x.createLinearGradient(0, 0, 0, h);
  for (const [at, col] of stops) g.addColorStop(at, col);
  x.fillStyle = g;
  x.fillRect(0, 0, w, h);
}

// ---- Makers

// Night 5 is the yellow archive with striped wallpaper; every other night a stained wall over a green panel.
function wallTex() {
  const n5 = level === 5;
  return cached(n5 ? 'wall5' : 'wall', 512, 512, (x, W, H) => {
    x.fillStyle = n5 ? '#9a9068' : '#4a4036';
    x.fillRect(0, 0, W, H);
    blotches(x, W, H, 40, n5 ? '70,64,40' : '25,18,12', 0.1, 0.3, 40, 140);
    blotches(x, W, H, 18, '200,190,170', 0.04, 0.1, 40, 120);
    if (n5) {
      for (let sx = 0; sx < W; sx += 48) {
        x.fillStyle = 'rgba(100,92,60,.45)';
        x.fillRect(sx, 0, 20, H);
        x.fillStyle = 'rgba(190,180,130,.15)';
        x.fillRect(sx + 22, 0, 3, H);
      }
    } else {
      const top = 0.42 * W;
      x.fillStyle = '#2e3832';
      x.fillRect(0, top, W, H - top);
      x.fillStyle = '#1c231f';
      x.fillRect(0, top - 3, W, 5);
      // Chips where the panel paint has flaked off to the wall colour beneath.
      x.fillStyle = '#4a4036';
      for (let i = 0; i < 60; i++) {
        const cx = prnd(W);
        const cy = top + prnd(0.58 * W);
        const r = prr(6, 26);
        x.beginPath();
        x.moveTo(cx, cy);
        for (let a = 0; a < 6; a++) {
          x.lineTo(cx + Math.cos(1.05 * a) * r * prr(0.4, 1.1), cy + Math.sin(1.05 * a) * r * prr(0.4, 1.1));
        }
        x.closePath();
        x.fill();
      }
      blotches(x, W, H, 26, '12,22,16', 0.18, 0.4, 10, 40);
    }
    streaks(x, W, H, 26, '14,10,6', 0.45, 260);
    streaks(x, W, H, 8, '110,52,20', 0.35, 200);
    for (let i = 0; i < 7; i++) blotches(x, W, H, 1, '8,10,6', 0.5, 0.7, 14, 34);
    speckle(x, W, H, 3500, 0.14, true);
    speckle(x, W, H, 900, 0.07, false);
    vgrad(x, W, H, [[0, 'rgba(0,0,0,.6)'], [0.2, 'rgba(0,0,0,0)'], [0.75, 'rgba(0,0,0,.05)'], [1, 'rgba(0,0,0,.78)']]);
    x.fillStyle = '#120d0a';
    x.fillRect(0, H - 44, W, 44);
    x.fillStyle = 'rgba(255,255,255,.07)';
    x.fillRect(0, H - 44, W, 3);
  });
}

// 4 x 4 tiles of 128 px: one tile per world unit at one texture per cell.
function floorTex() {
  const n5 = level === 5;
  return cached(n5 ? 'floor5' : 'floor', 512, 512, (x, W, H) => {
    for (let i = 0; i < 4; i++) {
      for (let j = 0; j < 4; j++) {
        const v = prnd(16);
        if (n5) x.fillStyle = 'rgb(' + (96 + v) + ',' + (90 + v) + ',' + (62 + v / 2) + ')';
        else if ((i + j) % 2) x.fillStyle = 'rgb(' + (44 + v) + ',' + (40 + v) + ',' + (34 + v) + ')';
        else x.fillStyle = 'rgb(' + (34 + v) + ',' + (30 + v) + ',' + (26 + v) + ')';
        x.fillRect(i * 128, j * 128, 128, 128);
      }
    }
    x.strokeStyle = 'rgba(0,0,0,.7)';
    x.lineWidth = 3;
    x.beginPath();
    for (let p = 0; p <= W; p += 128) {
      x.moveTo(p, 0);
      x.lineTo(p, H);
      x.moveTo(0, p);
      x.lineTo(W, p);
    }
    x.stroke();
    blotches(x, W, H, 26, '4,3,2', 0.3, 0.6, 30, 100);
    blotches(x, W, H, 6, '70,10,8', 0.15, 0.3, 20, 50);
    scratches(x, W, 90, '200,190,170', 0.02, 0.09, 40, -40, 40, 0.5, 1.6);
    crack(x, prnd(W), prnd(100), 9, 'rgba(0,0,0,.7)', 1.4);
    speckle(x, W, H, 4000, 0.16, true);
    speckle(x, W, H, 600, 0.06, false);
  }, 21, 21);
}

function ceilTex() {
  return cached('ceil', 256, 256, (x, W, H) => {
    x.fillStyle = '#2a2520';
    x.fillRect(0, 0, W, H);
    blotches(x, W, H, 14, '60,40,16', 0.1, 0.3, 20, 70);
    x.fillStyle = '#000';
    for (let i = 0; i < 500; i++) {
      x.globalAlpha = prr(0.2, 0.6);
      x.fillRect(prnd(W), prnd(H), 1.5, 1.5);
    }
    x.globalAlpha = 1;
    // Seams between ceiling panels.
    x.strokeStyle = '#0c0907';
    x.lineWidth = 5;
    x.strokeRect(2.5, 2.5, W - 5, H - 5);
    x.strokeStyle = 'rgba(255,255,255,.05)';
    x.lineWidth = 1;
    x.strokeRect(4.5, 4.5, W - 9, H - 9);
  }, 21, 21);
}

function bloodTex() {
  return cached('blood', 128, 128, (x, W, H) => {
    for (let i = 0; i < 9; i++) {
      const cx = 64 + prr(-30, 30);
      const cy = 64 + prr(-30, 30);
      const r = prr(6, 26);
      const g = x.createRadialGradient(cx, cy, 0, cx, cy, r);
      g.addColorStop(0, 'rgba(95,8,6,.95)');
      g.addColorStop(0.7, 'rgba(70,5,4,.7)');
      g.addColorStop(1, 'rgba(60,4,3,0)');
      x.fillStyle = g;
      x.beginPath();
      x.arc(cx, cy, r, 0, Math.PI * 2);
      x.fill();
    }
    x.fillStyle = 'rgba(80,6,5,.8)';
    for (let i = 0; i < 14; i++) {
      x.beginPath();
      x.arc(prnd(W), prnd(H), prr(1, 3.5), 0, Math.PI * 2);
      x.fill();
    }
  });
}

function glowTex() {
  return cached('glow', 64, 64, (x) => {
    const g = x.createRadialGradient(32, 32, 1, 32, 32, 32);
    g.addColorStop(0, 'rgba(255,255,255,1)');
    g.addColorStop(0.35, 'rgba(255,255,255,.35)');
    g.addColorStop(1, 'rgba(255,255,255,0)');
    x.fillStyle = g;
    x.fillRect(0, 0, 64, 64);
  });
}

function signTex(open) {
  return cached(open ? 'sign1' : 'sign0', 256, 96, (x, W, H) => {
    const col = open ? '#5ee08a' : '#b02a20';
    x.fillStyle = '#0a0605';
    x.fillRect(0, 0, W, H);
    x.strokeStyle = col;
    x.lineWidth = 4;
    x.strokeRect(4, 4, 248, 88);
    x.fillStyle = col;
    x.font = 'bold 56px Georgia, serif';
    x.textAlign = 'center';
    x.textBaseline = 'middle';
    x.fillText('EXIT', 128, 50);
  });
}

function rustTex() {
  return cached('rust', 256, 256, (x, W, H) => {
    x.fillStyle = '#37322f';
    x.fillRect(0, 0, W, H);
    blotches(x, W, H, 26, '20,18,16', 0.2, 0.5, 10, 50);
    blotches(x, W, H, 22, '126,58,22', 0.2, 0.55, 6, 36);
    blotches(x, W, H, 10, '160,160,160', 0.06, 0.15, 10, 40);
    scratches(x, W, 70, '210,200,190', 0.04, 0.15, 30, -6, 6, 0.5, 1.2);
    speckle(x, W, H, 2500, 0.2, true);
  });
}

function grimeTex() {
  return cached('grime', 256, 256, (x, W, H) => {
    x.fillStyle = '#a79b83';
    x.fillRect(0, 0, W, H);
    blotches(x, W, H, 30, '60,44,24', 0.15, 0.5, 10, 60);
    blotches(x, W, H, 10, '20,12,8', 0.2, 0.5, 8, 30);
    crack(x, prnd(W), 0, 12, 'rgba(20,12,8,.6)', 1.2);
    crack(x, prnd(W), 0, 10, 'rgba(20,12,8,.5)', 1);
    speckle(x, W, H, 2000, 0.15, true);
  });
}

// Torn cloth on a transparent ground; the holes are cut fully clear so an alpha test shows gaps.
function ragTex() {
  return cached('rag', 128, 256, (x, W, H) => {
    x.fillStyle = '#241a15';
    x.beginPath();
    x.moveTo(0, 0);
    x.lineTo(W, 0);
    let px = W;
    for (let y = 0; y < 236; y += 18) {
      x.lineTo(px, y);
      px = clamp(px + prr(-14, 6), 0.5 * W, W);
    }
    for (let i = W; i > 0; i -= 10) x.lineTo(i, H - prr(4, 70));
    let qx = 0;
    for (let y = 226; y > 0; y -= 18) {
      x.lineTo(qx, y);
      qx = clamp(qx + prr(-6, 14), 0, 0.4 * W);
    }
    x.closePath();
    x.fill();
    blotches(x, W, H, 16, '60,10,8', 0.2, 0.5, 6, 26);
    blotches(x, W, H, 12, '0,0,0', 0.3, 0.6, 8, 24);
    x.globalCompositeOperation = 'destination-out';
    x.fillStyle = '#000';
    for (let i = 0; i < 6; i++) {
      x.beginPath();
      x.ellipse(prnd(W), prnd(H), prr(3, 10), prr(5, 16), prr(0, 3), 0, Math.PI * 2);
      x.fill();
    }
    x.globalCompositeOperation = 'source-over';
    speckle(x, W, H, 500, 0.2, true);
  });
}

function plateTex() {
  return cached('plate', 256, 256, (x, W, H) => {
    x.fillStyle = '#262321';
    x.fillRect(0, 0, W, H);
    blotches(x, W, H, 20, '110,52,20', 0.15, 0.4, 8, 40);
    blotches(x, W, H, 14, '0,0,0', 0.3, 0.6, 10, 40);
    crack(x, prnd(W), 0, 14, 'rgba(0,0,0,.9)', 2);
    crack(x, prnd(W), prnd(60), 9, 'rgba(0,0,0,.8)', 1.4);
    for (let i = 0; i < 5; i++) crack(x, prnd(W), prnd(W), 4, 'rgba(200,190,180,.12)', 1);
    speckle(x, W, H, 2000, 0.2, true);
  });
}

// The Mannequin's blank porcelain face: hollow eye sockets, a seam and a slot of a mouth.
function faceTex(kind) {
  return cached('face_' + kind, 512, 512, (x, W, H) => {
    const g = x.createRadialGradient(256, 230, 20, 256, 256, 300);
    g.addColorStop(0, '#c9c5bc');
    g.addColorStop(1, '#8d8981');
    x.fillStyle = g;
    x.fillRect(0, 0, W, H);
    blotches(x, W, H, 30, '60,44,24', 0.1, 0.35, 14, 70);
    blotches(x, W, H, 8, '30,12,8', 0.12, 0.3, 14, 40);
    crack(x, 310, 0, 18, 'rgba(25,16,12,.8)', 2.4);
    crack(x, 150, 10, 10, 'rgba(25,16,12,.6)', 1.6);
    crack(x, 400, 150, 8, 'rgba(25,16,12,.5)', 1.3);
    for (const [ex, tilt] of [[168, -0.1], [344, 0.1]]) {
      const s = x.createRadialGradient(ex, 236, 6, ex, 236, 70);
      s.addColorStop(0, '#000');
      s.addColorStop(0.7, 'rgba(4,2,2,.95)');
      s.addColorStop(1, 'rgba(10,6,4,0)');
      x.fillStyle = s;
      x.beginPath();
      x.ellipse(ex, 236, 48, 54, tilt, 0, Math.PI * 2);
      x.fill();
    }
    x.fillStyle = 'rgba(30,26,22,.6)';
    x.fillRect(254.5, 0, 3, H);
    x.fillStyle = 'rgba(8,6,5,.85)';
    x.beginPath();
    x.ellipse(256, 390, 34, 16, 0, 0, Math.PI * 2);
    x.fill();
    speckle(x, W, H, 1500, 0.15, true);
  });
}
