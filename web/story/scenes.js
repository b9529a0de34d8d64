// story/scenes.js: the painted ending scenes (drawScene and its painters), the cut-out sprites SPR drawn by dspr,
// and the finale score (finMusic, finMusicStop). Writes FM.

// Cut-out sprites: size in pixels and ax, the x of the figure's foot point within the image.
const SPR = {
  stalker: { w: 108, h: 398, ax: 54, src: '{{asset:spr-stalker.webp}}' },
  husk: { w: 116, h: 307, ax: 58, src: '{{asset:spr-husk.webp}}' },
  mannequin: { w: 70, h: 256, ax: 35, src: '{{asset:spr-mannequin.webp}}' },
  mobile: { w: 248, h: 339, ax: 124, src: '{{asset:spr-mobile.webp}}' },
  foreman: { w: 354, h: 491, ax: 177, src: '{{asset:spr-foreman.webp}}' },
  understudy: { w: 110, h: 367, ax: 55, src: '{{asset:spr-understudy.webp}}' },
  archivist: { w: 146, h: 432, ax: 73, src: '{{asset:spr-archivist.webp}}' },
  unit07: { w: 106, h: 249, ax: 53, src: '{{asset:spr-unit07.webp}}' },
  milaS: { w: 78, h: 210, ax: 39, src: '{{asset:spr-milaS.webp}}' },
  milaSw: { w: 138, h: 210, ax: 39, src: '{{asset:spr-milaSw.webp}}' },
  milaSd: { w: 116, h: 210, ax: 39, src: '{{asset:spr-milaSd.webp}}' },
  milaOut: { w: 137, h: 210, ax: 98, src: '{{asset:spr-milaOut.webp}}' },
  milaT: { w: 450, h: 292, ax: 239, src: '{{asset:spr-milaT.webp}}' },
  milaT0: { w: 450, h: 292, ax: 239, src: '{{asset:spr-milaT0.webp}}' },
  milaP1: { w: 489, h: 370, ax: 278, src: '{{asset:spr-milaP1.webp}}' },
  milaP2: { w: 422, h: 457, ax: 211, src: '{{asset:spr-milaP2.webp}}' },
  milaP3: { w: 422, h: 469, ax: 211, src: '{{asset:spr-milaP3.webp}}' },
  milaTE: { w: 422, h: 250, ax: 211, src: '{{asset:spr-milaTE.webp}}' },
};

// The workshop tableau: the seven units in drawing order, offsets from the stage centre in u (y below the floor).
const WS_U = [
  { k: 'foreman', x: -530, y: 0 },
  { k: 'archivist', x: -365, y: 10 },
  { k: 'stalker', x: -258, y: -6 },
  { k: 'husk', x: 262, y: -6 },
  { k: 'mannequin', x: 338, y: 12 },
  { k: 'understudy', x: 412, y: 0 },
  { k: 'mobile', x: 548, y: 14 },
];

let FM = null; // the finale score's master gain while it plays

// the sprites load with the page, so the finales never wait for them
for (const k in SPR) {
  const im = new Image();
  im.src = SPR[k].src;
  SPR[k].img = im;
}

function ez(k) {
  return k < 0.5 ? 2 * k * k : 1 - (2 - 2 * k) * (2 - 2 * k) / 2;
}

// Scene painters by id; any other id (the dust background) is the plain room.
const SCENES = { switch: paintSwitch, lights: paintLights, dawn: paintDawn, glitch: paintGlitch, workshop: paintWorkshop, choice: paintChoice };

// Colours as 'r,g,b' for rgba() strings.
const WARM = '255,190,110';
const EYE_RED = '255,90,50';

// The workshop: machine blocks [x offset, height] in u, the table stages [sprite, start], the strap cuts' x on
// the table, and the blows of the run.
const WS_BLOCKS = [[-640, 210], [-120, 160], [420, 190], [700, 140]];
const WS_STAGES = ['milaT', 'milaT0', 'milaP1', 'milaP2', 'milaP3', 'milaTE'];
const WS_CUTS = [-0.4, 0.05, 0.5];
const WS_BLOWS = [3300, 6600, 10000];

// The hand: [x, y, width, height, turn] of the palm, the four fingers and the thumb, in hand units; the
// fingers reach left over the knob.
const HAND = [
  [0, 0, 34, 26, 0.2],
  [-12, -18, 28, 7, 0.08],
  [-15, -6, 28, 7, 0.03],
  [-15, 6, 28, 7, -0.03],
  [-12, 18, 28, 7, -0.08],
  [4, -17, 20, 8, -0.9],
];

// Alex in profile, facing right, in u from the head's centre; the hair is ragged along the top.
const PROFILE = [
  [-340, 460], [-320, 280], [-230, 215], [-110, 170], [-85, 95], [-122, 30], [-134, -40],
  [-124, -98], [-108, -126], [-90, -138], [-82, -150], [-62, -156], [-50, -170], [-30, -164], [-12, -176],
  [6, -166], [26, -172], [44, -158], [64, -160], [80, -140], [96, -132], [100, -110], [112, -92], [118, -50],
  [124, -26], [156, 22], [126, 38], [132, 58], [121, 72], [124, 94], [104, 116], [70, 128], [44, 134],
  [46, 190], [150, 250], [300, 460],
];

// Dawn: sky colours (top, middle, horizon) at night and at dawn.
const DAWN_SKY = [[[6, 9, 20], [56, 78, 120]], [[18, 13, 18], [200, 120, 90]], [[40, 24, 26], [255, 184, 96]]];

let sprCv = null; // the one offscreen canvas darkened sprites are drawn through

function clamp01(v) {
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

function glowAt(c, x, y, r, col, a) {
  if (r <= 0 || a <= 0) return;
  const g = c.createRadialGradient(x, y, 0, x, y, r);
  g.addColorStop(0, `rgba(${col},${a})`);
  g.addColorStop(1, `rgba(${col},0)`);
  c.fillStyle = g;
  c.fillRect(x - r, y - r, 2 * r, 2 * r);
}

// A glow, added to the light beneath it.
function glowAdd(c, x, y, r, col, a) {
  const op = c.globalCompositeOperation;
  c.globalCompositeOperation = 'lighter';
  glowAt(c, x, y, r, col, a);
  c.globalCompositeOperation = op;
}

function sprReady(k) {
  const e = SPR[k];
  return !!(e && e.img && e.img.complete && e.img.naturalWidth > 0);
}

function dspr(c, k, x, fy, s, dk, al) {
  if (!sprReady(k)) return false;
  const e = SPR[k];
  const w = e.w * s;
  const h = e.h * s;
  const a0 = c.globalAlpha;
  c.globalAlpha = a0 * (al === undefined ? 1 : al);
  if (dk > 0.01) {
    const cw = Math.max(1, Math.ceil(w));
    const ch = Math.max(1, Math.ceil(h));
    if (!sprCv) {
      sprCv = document.createElement('canvas');
      // kept in memory, not on the GPU: drawing a GPU canvas into another waits on the GPU for every sprite
      sprCv.getContext('2d', { willReadFrequently: true });
    }
    // grown, never shrunk: one canvas serves every sprite of every frame
    if (sprCv.width < cw || sprCv.height < ch) {
      sprCv.width = Math.max(sprCv.width, cw);
      sprCv.height = Math.max(sprCv.height, ch);
    }
    const o = sprCv.getContext('2d');
    o.globalCompositeOperation = 'source-over';
    o.clearRect(0, 0, cw, ch);
    o.drawImage(e.img, 0, 0, w, h);
    // source-atop: only the figure's own pixels darken, its transparent surround stays clear
    o.globalCompositeOperation = 'source-atop';
    o.fillStyle = `rgba(4,3,3,${Math.min(0.95, dk)})`;
    o.fillRect(0, 0, cw, ch);
    c.drawImage(sprCv, 0, 0, cw, ch, x - e.ax * s, fy - h, cw, ch);
  } else {
    c.drawImage(e.img, x - e.ax * s, fy - h, w, h);
  }
  c.globalAlpha = a0;
  return true;
}

// ---- the common frame ----

function zoomAt(p) {
  return 1 + 0.07 * p;
}

function drawScene(c, W, H, S, t, p, F, dt) {
  c.save();
  c.globalCompositeOperation = 'source-over';
  c.globalAlpha = 1;
  c.fillStyle = '#030203';
  c.fillRect(0, 0, W, H);
  const z = zoomAt(p);
  c.save();
  c.translate(W / 2, H / 2);
  c.scale(z, z);
  c.translate(-W / 2, -H / 2);
  const paint = SCENES[S.id];
  if (paint) paint(c, W, H, S.p || {}, t, p, F);
  else plainRoom(c, W, H, 0.3);
  c.restore();
  drawDust(c, W, H, F.dust, dt);
  vignette(c, W, H);
  filmGrain(c, W, H);
  c.restore();
}

function drawDust(c, W, H, dust, dt) {
  c.globalCompositeOperation = 'lighter';
  c.fillStyle = 'rgb(255,214,150)';
  for (const d of dust) {
    d.x += d.vx * dt;
    d.y += d.vy * dt;
    if (d.y < 0) d.y += 1;
    if (d.x < 0) d.x += 1;
    else if (d.x > 1) d.x -= 1;
    c.globalAlpha = 0.35 * d.a;
    c.beginPath();
    c.arc(d.x * W, d.y * H, d.r, 0, 2 * Math.PI);
    c.fill();
  }
  c.globalAlpha = 1;
  c.globalCompositeOperation = 'source-over';
}

function vignette(c, W, H) {
  const g = c.createRadialGradient(W / 2, H / 2, 0.25 * Math.min(W, H), W / 2, H / 2, 0.75 * Math.max(W, H));
  g.addColorStop(0, 'rgba(0,0,0,0)');
  g.addColorStop(1, 'rgba(0,0,0,0.78)');
  c.fillStyle = g;
  c.fillRect(0, 0, W, H);
}

function filmGrain(c, W, H) {
  c.fillStyle = '#fff';
  for (let i = 0; i < 70; i++) {
    c.globalAlpha = Math.random() * 0.05;
    c.fillRect(Math.random() * W, Math.random() * H, 1 + Math.random() * 2, 1);
  }
  c.globalAlpha = 1;
}

function plainRoom(c, W, H, l) {
  const g = c.createLinearGradient(0, 0, 0, H);
  g.addColorStop(0, '#0e0908');
  g.addColorStop(1, '#1d1310');
  c.fillStyle = g;
  c.fillRect(0, 0, W, H);
  glowAdd(c, W / 2, 0.25 * H, 0.9 * H, WARM, 0.16 * l);
}

// ---- workshop: the units, Mila and Alex ----

// Light level of the workshop.
function wsLight(q, t, p) {
  return q.mode === 'off' ? Math.max(0, 1 - 1.3 * p) : 0.55 + 0.25 * Math.sin(t / 900);
}

// How far the units have drawn in (mode close).
function wsClose(q, t) {
  return q.mode === 'close' ? Math.min(1, t / (q.cs || 38000)) : 0;
}

// Power of unit i: 1 running, 0 dark; they die in tableau order.
function wsOn(q, i, t, p) {
  if (q.mode === 'off') return 7 * p > i + 0.5 ? 0 : 1;
  if (q.mode === 'press') return clamp01(1 - (t - (q.pt + 300 + 450 * i)) / 800);
  return 1;
}

function paintWorkshop(c, W, H, q, t, p) {
  const u = Math.min(W, H) / 700;
  const fy = 0.78 * H;
  const cx = W / 2;
  const L = wsLight(q, t, p);
  wsRoom(c, W, H, u, fy, cx);
  wsLamp(c, H, u, cx, t);
  wsCone(c, W, H, u, fy, cx, q, L);
  wsUnits(c, W, u, fy, cx, q, t, p);
  wsPeople(c, u, fy, cx, q, t);
  if (q.run) {
    for (const b of WS_BLOWS) {
      if (t >= b && t < b + 700) {
        c.fillStyle = `rgba(190,20,10,${0.45 * (1 - (t - b) / 700)})`;
        c.fillRect(0, 0, W, H);
      }
    }
  }
  c.fillStyle = `rgba(0,0,0,${0.45 * (1 - L)})`;
  c.fillRect(0, 0, W, H);
  if (q.door && t < 5200) wsDoor(c, W, H, u, t);
}

function wsRoom(c, W, H, u, fy, cx) {
  const g = c.createLinearGradient(0, 0, 0, H);
  g.addColorStop(0, '#07050a');
  g.addColorStop(1, '#16100e');
  c.fillStyle = g;
  c.fillRect(0, 0, W, H);
  c.fillStyle = '#0c0907';
  c.fillRect(0, fy - 6 * u, W, H - fy + 6 * u);
  c.fillStyle = '#0b0908';
  for (const [x, h] of WS_BLOCKS) c.fillRect(cx + (x - 30) * u, fy - h * u, 60 * u, h * u);
}

function wsLamp(c, H, u, cx, t) {
  c.save();
  c.translate(cx, 0);
  c.rotate(0.04 * Math.sin(t / 1400));
  c.fillStyle = '#2a2420';
  c.fillRect(-u, 0, 2 * u, 0.1 * H);
  c.fillStyle = '#b99a5a';
  c.beginPath();
  c.moveTo(-10 * u, 0.1 * H);
  c.lineTo(10 * u, 0.1 * H);
  c.lineTo(22 * u, 0.1 * H + 16 * u);
  c.lineTo(-22 * u, 0.1 * H + 16 * u);
  c.closePath();
  c.fill();
  c.restore();
}

function wsCone(c, W, H, u, fy, cx, q, L) {
  const dip = flick(q.mode !== 'press' && Math.random() < 0.04 ? 0.5 : 0);
  const a = 0.35 * (1 - dip) * (q.mode === 'off' ? 0.4 + 0.6 * L : 1);
  const y0 = 0.1 * H;
  const g = c.createRadialGradient(cx, y0, 0, cx, y0, 0.55 * H);
  g.addColorStop(0, `rgba(255,200,130,${a})`);
  g.addColorStop(1, 'rgba(255,200,130,0)');
  c.globalCompositeOperation = 'lighter';
  c.fillStyle = g;
  c.beginPath();
  c.moveTo(cx - 20 * u, y0);
  c.lineTo(cx + 20 * u, y0);
  c.lineTo(cx + 0.28 * W, fy + 30 * u);
  c.lineTo(cx - 0.28 * W, fy + 30 * u);
  c.closePath();
  c.fill();
  c.globalCompositeOperation = 'source-over';
}

function wsUnits(c, W, u, fy, cx, q, t, p) {
  const cl = wsClose(q, t);
  for (let i = 0; i < WS_U.length; i++) {
    const e = WS_U[i];
    const x = cx + e.x * u * (1 - 0.5 * cl) + 3 * u * Math.sin(t / 1700 + 1.7 * i);
    const y = fy + e.y * u - 18 * u * cl;
    const s = 0.74 * u * (1 + 0.22 * cl) * (e.y > 8 ? 0.93 : 1);
    const on = wsOn(q, i, t, p);
    let dk = 0.26 + 0.34 * Math.min(1, Math.abs(x - cx) / (W / 2));
    if (q.mode === 'close') dk *= 1 - 0.5 * cl;
    dk += 0.6 * (1 - on);
    dspr(c, e.k, x, y, s, dk);
    if (on > 0.4) {
      const a = 0.22 * on * (0.6 + 0.4 * Math.sin(t / 300 + i));
      glowAdd(c, x, y - 0.82 * SPR[e.k].h * s, 50 * u, e.k === 'mobile' ? WARM : EYE_RED, a);
    }
  }
}

function wsPeople(c, u, fy, cx, q, t) {
  const sA = 1.02 * u;
  const mx = cx + 40 * u;
  const ay = fy + 26 * u;
  const bob = 2 * u * Math.sin(t / 900);
  const my = ay + bob / 2;
  if (q.table && t < q.tu + 9000) wsTable(c, u, fy, mx, my, sA, q, t);
  if (q.mila === true) wsSwitch(c, u, mx, my, sA, q, t);
  else if (q.mila === 'out') dspr(c, 'milaOut', mx, my, sA, 0.12);
  let ax = cx - 125 * u;
  if (q.run) ax += 270 * u * ez(clamp01((t - (q.rs === undefined ? 3000 : q.rs)) / (q.rd || 2600)));
  if (q.run && t > 3300) ax += 5 * u * Math.sin(t / 38) * Math.max(0, 1 - (t % 3300) / 1500);
  dspr(c, 'unit07', ax, ay + bob, sA, 0.1, q.door ? clamp01((t - 5000) / 1200) : 1);
}

// The table stage showing at t: its index and its start.
function tableStage(q, t) {
  const at = [0, q.tc + 1300, q.tu, q.tu + 600, q.tu + 1200, q.tu + 2400];
  let s = 0;
  while (s < 5 && t >= at[s + 1]) s++;
  return { s, t0: at[s] };
}

function wsTable(c, u, fy, mx, my, sA, q, t) {
  const tx = mx + 80 * u;
  const ty = fy + 10 * u;
  const ts = 0.66 * sA;
  const st = tableStage(q, t);
  dspr(c, WS_STAGES[st.s], tx, ty, ts, 0.12);
  if (st.s > 0 && t - st.t0 < 450) dspr(c, WS_STAGES[st.s - 1], tx, ty, ts, 0.12, 1 - (t - st.t0) / 450);
  for (let j = 0; j < 3; j++) {
    const e = (t - q.tc - 500 * j) / 800;
    if (e >= 0 && e < 1) strapCut(c, u, tx + WS_CUTS[j] * 216 * ts, fy - 70 * u, e);
  }
  if (t >= q.tu + 2400) {
    const k = ez(clamp01((t - q.tu - 2400) / 900));
    dspr(c, 'milaS', mx - 30 * u, my + 30 * u * (1 - k), sA, 0.12, k);
  }
}

// One strap cut at (x, y), e from 0 to 1: a flash and two strap ends flying apart.
function strapCut(c, u, x, y, e) {
  glowAdd(c, x, y, (60 - 24 * e) * u, '255,230,190', 0.9 * (1 - e));
  c.fillStyle = '#3a2a1a';
  for (const side of [-1, 1]) {
    c.save();
    c.translate(x + side * 50 * u * e, y + (-40 * e + 90 * e * e) * u);
    c.rotate(side * 7 * e);
    c.fillRect(-9 * u, -3 * u, 18 * u, 6 * u);
    c.restore();
  }
}

function wsSwitch(c, u, mx, my, sA, q, t) {
  const pk = q.pt === undefined ? 0 : ez(clamp01((t - q.pt) / 900));
  dspr(c, 'milaSw', mx, my, sA, 0.12, 1 - pk);
  dspr(c, 'milaSd', mx, my, sA, 0.12, pk);
  const S = 110 * sA;
  const px = mx + 0.98 * S;
  const py = my - 0.5 * S;
  glowAdd(c, px, py - 60 * u, 150 * u, WARM, 0.18);
  c.fillStyle = '#2f2a25';
  c.fillRect(px - 24 * u, py - 40 * u, 48 * u, 80 * u);
  c.fillStyle = '#0d0b0a';
  c.fillRect(px - 13 * u, py - 27 * u, 26 * u, 54 * u);
  const hx = mx + (0.849 + (0.653 - 0.849) * pk) * S;
  const hy = my - (1.163 + (0.902 - 1.163) * pk) * S;
  c.strokeStyle = '#c9bfa8';
  c.lineWidth = 6 * u;
  c.lineCap = 'round';
  c.beginPath();
  c.moveTo(px, py);
  c.lineTo(hx, hy);
  c.stroke();
  disc(c, px, py, 7 * u, '#4a3a2c');
  disc(c, hx, hy, 5 * u, '#e03a2a');
  if (q.pt !== undefined && t >= q.pt + 700 && t < q.pt + 2600) {
    glowAdd(c, px, py, 120 * u, '255,230,200', 0.3 * (1 - (t - q.pt - 700) / 1900));
  }
}

function disc(c, x, y, r, col) {
  c.fillStyle = col;
  c.beginPath();
  c.arc(x, y, r, 0, 2 * Math.PI);
  c.fill();
}

function wsDoor(c, W, H, u, t) {
  const k = ez(clamp01((t - 500) / 4000));
  const lw = (W / 2) * (1 - k);
  const g = c.createLinearGradient(lw, 0, W - lw, 0);
  const a = 0.55 * (1 - 0.6 * k);
  g.addColorStop(0, 'rgba(255,210,150,0)');
  g.addColorStop(0.5, `rgba(255,210,150,${a})`);
  g.addColorStop(1, 'rgba(255,210,150,0)');
  c.globalCompositeOperation = 'lighter';
  c.fillStyle = g;
  c.fillRect(lw, 0, W - 2 * lw, H);
  c.globalCompositeOperation = 'source-over';
  c.fillStyle = '#050404';
  c.fillRect(0, 0, lw, H);
  c.fillRect(W - lw, 0, lw, H);
  c.fillStyle = '#1c1511';
  c.fillRect(lw - 6 * u, 0, 6 * u, H);
  c.fillRect(W - lw, 0, 6 * u, H);
  if (t < 4500) {
    c.fillStyle = `rgba(0,0,0,${0.35 * (1 - k)})`;
    c.fillRect(0, 0, W, H);
  }
}

// ---- switch: the main switch close up ----

function switchLight(q, p) {
  return q.from + (q.to - q.from) * ez(Math.min(1, 1.15 * p));
}

function paintSwitch(c, W, H, q, t, p) {
  const u = Math.min(W, H) / 700;
  const L = switchLight(q, p);
  const x = W / 2;
  const y = H / 2;
  plainRoom(c, W, H, 0.25 + 0.75 * L);
  glowAdd(c, x, y, 380 * u, WARM, 0.22 * L);
  c.fillStyle = '#15110e';
  c.fillRect(x - 86 * u, y - 156 * u, 172 * u, 312 * u);
  c.fillStyle = '#2f2a25';
  c.fillRect(x - 80 * u, y - 150 * u, 160 * u, 300 * u);
  disc(c, x, y - 128 * u, 6 * u, '#6b5f50');
  disc(c, x, y + 128 * u, 6 * u, '#6b5f50');
  c.fillStyle = '#0b0908';
  c.fillRect(x - 16 * u, y - 88 * u, 32 * u, 176 * u);
  // the lever tilts out of the plate, so from the front its knob travels up to ON and down to OFF
  const a = 1 - L - 0.5;
  const kx = x;
  const ky = y + 84 * u * Math.sin(a);
  c.strokeStyle = '#c9bfa8';
  c.lineWidth = 14 * u;
  c.lineCap = 'round';
  c.beginPath();
  c.moveTo(x, y);
  c.lineTo(kx, ky);
  c.stroke();
  disc(c, kx, ky, 15 * u, '#e8dcc2');
  c.fillStyle = 'rgba(232,220,194,0.5)';
  c.font = `${14 * u}px monospace`;
  c.textAlign = 'center';
  c.textBaseline = 'middle';
  c.fillText('ON', x, y - 110 * u);
  c.fillText('OFF', x, y + 110 * u);
  if (q.hand === 'leave') {
    const e = ez(p);
    c.globalAlpha = 1 - 0.6 * e;
    drawHand(c, kx + 22 * u + 500 * u * e, ky + 6 * u - 60 * u * e, 1.2 * u);
    c.globalAlpha = 1;
  }
}

function drawHand(c, x, y, s) {
  c.fillStyle = '#d9bba3';
  for (const [hx, hy, w, h, r] of HAND) {
    c.beginPath();
    c.ellipse(x + hx * s, y + hy * s, (w / 2) * s, (h / 2) * s, r, 0, 2 * Math.PI);
    c.fill();
  }
}

// ---- lights: the factory at night going dark ----

function signLit(p) {
  return p < 0.5;
}

// Whether window i is lit at p: 1 lit, 0 dark, -1 flickering.
function windowState(ord, i, p) {
  const th = ord[i] / 50;
  const k = 1.12 * p;
  if (Math.abs(k - th) < 0.035) return -1;
  return k <= th ? 1 : 0;
}

function paintLights(c, W, H, q, t, p, F) {
  const u = Math.min(W, H) / 700;
  const g = c.createLinearGradient(0, 0, 0, H);
  g.addColorStop(0, '#04060c');
  g.addColorStop(0.7, '#0d1220');
  g.addColorStop(1, '#14111a');
  c.fillStyle = g;
  c.fillRect(0, 0, W, H);
  stars(c, W, H, F.stars, t, 1);
  const bx = 0.14 * W;
  const bw = 0.72 * W;
  const by = 0.3 * H;
  const bh = 0.55 * H;
  c.fillStyle = '#09080b';
  c.fillRect(bx, by, bw, bh);
  c.fillRect(bx + 0.07 * bw, by - 0.17 * H, 0.045 * bw, 0.17 * H);
  c.beginPath();
  c.moveTo(bx + 0.62 * bw, by);
  c.lineTo(bx + 0.62 * bw, by - 0.06 * H);
  c.lineTo(bx + 0.78 * bw, by - 0.14 * H);
  c.lineTo(bx + 0.94 * bw, by - 0.06 * H);
  c.lineTo(bx + 0.94 * bw, by);
  c.closePath();
  c.fill();
  const ww = 0.058 * bw;
  const wh = 0.11 * bh;
  const gr = Math.min(70 * u, 0.07 * bw);
  for (let i = 0; i < 50; i++) {
    const x = bx + (0.06 + 0.092 * (i % 10)) * bw;
    const y = by + (0.1 + 0.17 * Math.floor(i / 10)) * bh;
    const st = windowState(F.ord, i, p);
    // a window at its moment flickers; with flashing reduced it stays lit until the moment has passed
    if (st === 1 || (st === -1 && (reduceFlash() || Math.random() < 0.5))) {
      c.fillStyle = 'rgba(255,208,120,0.92)';
      c.fillRect(x, y, ww, wh);
      glowAdd(c, x + ww / 2, y + wh / 2, gr, '255,180,80', 0.35);
    } else {
      c.fillStyle = '#14121a';
      c.fillRect(x, y, ww, wh);
    }
  }
  c.font = `bold ${34 * u}px serif`;
  c.textAlign = 'center';
  c.textBaseline = 'alphabetic';
  if (signLit(p)) {
    c.shadowColor = '#ff9a30';
    c.shadowBlur = 18 * u;
    c.fillStyle = '#ffcf86';
  } else {
    c.fillStyle = '#2a1a14';
  }
  c.fillText('KARROWEN TOYS', W / 2, by - 14 * u);
  c.shadowBlur = 0;
  c.shadowColor = 'rgba(0,0,0,0)';
  mist(c, W, H, u, t);
}

function stars(c, W, H, list, t, a) {
  c.fillStyle = '#fff';
  for (const s of list) {
    c.globalAlpha = a * Math.max(0, 0.35 + 0.35 * Math.sin(t / 500 + s.ph));
    c.fillRect(s.x * W, s.y * H, s.s, s.s);
  }
  c.globalAlpha = 1;
}

function mist(c, W, H, u, t) {
  c.fillStyle = 'rgba(150,150,175,0.05)';
  for (let i = 0; i < 5; i++) {
    const y = 0.82 * H + i * 0.034 * H + 5 * u * Math.sin(t / 1900 + 1.3 * i);
    c.beginPath();
    c.moveTo(0, y);
    for (let x = 0; x <= W; x += W / 8) c.lineTo(x, y + 4 * u * Math.sin(x / (90 * u) + t / 1300 + i));
    c.lineTo(W, y + 0.03 * H);
    c.lineTo(0, y + 0.03 * H);
    c.closePath();
    c.fill();
  }
}

// ---- dawn: walking away at sunrise ----

function mixRGB(a, b, k) {
  return `rgb(${Math.round(a[0] + (b[0] - a[0]) * k)},${Math.round(a[1] + (b[1] - a[1]) * k)},${Math.round(a[2] + (b[2] - a[2]) * k)})`;
}

function paintDawn(c, W, H, q, t, p, F) {
  const u = Math.min(W, H) / 700;
  const k = ez(Math.min(1, 1.05 * p));
  const gy = 0.7 * H;
  const g = c.createLinearGradient(0, 0, 0, gy);
  g.addColorStop(0, mixRGB(DAWN_SKY[0][0], DAWN_SKY[0][1], k));
  g.addColorStop(0.55, mixRGB(DAWN_SKY[1][0], DAWN_SKY[1][1], k));
  g.addColorStop(1, mixRGB(DAWN_SKY[2][0], DAWN_SKY[2][1], k));
  c.fillStyle = g;
  c.fillRect(0, 0, W, gy);
  if (k < 0.5) stars(c, W, H, F.stars, t, 1 - 2 * k);
  const sx = 0.68 * W;
  const sy = (0.64 - 0.14 * k) * H;
  glowAdd(c, sx, sy, 420 * u, '255,170,90', 0.55 * k);
  glowAdd(c, sx, sy, 90 * u, '255,220,160', 0.9 * k);
  c.globalAlpha = k;
  c.globalCompositeOperation = 'lighter'; // over its own glow the disc may only brighten
  disc(c, sx, sy, 46 * u, 'rgb(255,236,190)');
  c.globalCompositeOperation = 'source-over';
  c.globalAlpha = 1;
  const gg = c.createLinearGradient(0, gy, 0, H);
  gg.addColorStop(0, '#14101a');
  gg.addColorStop(1, '#050407');
  c.fillStyle = gg;
  c.fillRect(0, gy, W, H - gy);
  const dx = dawnFactory(c, W, H, u, gy, q.who === 'out');
  if (q.who === 'away') silhouette(c, dx - 60 * u, gy, 2.2 * u, true, 0);
  dawnWalkers(c, W, u, dx, gy, q, t, p);
  if (q.who === 'out' && p > 0.45) birds(c, W, H, u, t, (p - 0.45) / 0.55);
}

// The factory on the left; returns the x of its door.
function dawnFactory(c, W, H, u, gy, lit) {
  const bx = 0.04 * W;
  const bw = 0.42 * W;
  const bh = 0.26 * H;
  const top = gy - bh;
  c.fillStyle = '#07060a';
  c.fillRect(bx, top, bw, bh);
  c.fillRect(bx + 0.1 * bw, top - 0.16 * H, 0.06 * bw, 0.16 * H);
  c.fillRect(bx + 0.55 * bw, top - 0.07 * H, 0.35 * bw, 0.07 * H);
  const dx = bx + bw / 2;
  for (let r = 0; r < 3; r++) {
    for (let col = 0; col < 6; col++) {
      const on = lit && (r + col) % 2 === 0;
      c.fillStyle = on ? 'rgba(255,206,130,0.9)' : '#100e14';
      const x = bx + (0.06 + 0.155 * col) * bw;
      const y = top + (0.12 + 0.22 * r) * bh;
      if (Math.abs(x + 0.05 * bw - dx) < 0.11 * bw && r === 2) continue; // the door stands here
      c.fillRect(x, y, 0.09 * bw, 0.13 * bh);
    }
  }
  c.fillStyle = lit ? 'rgb(255,200,120)' : '#100e14';
  c.fillRect(dx - 16 * u, gy - 70 * u, 32 * u, 70 * u);
  if (lit) {
    glowAdd(c, dx, gy - 35 * u, 110 * u, '255,190,110', 0.4);
    silhouette(c, dx, gy, 0.9 * u, false, 0);
  }
  return dx;
}

function dawnWalkers(c, W, u, dx, gy, q, t, p) {
  const w = clamp01((p - 0.12) / 0.8);
  const x = dx + 0.3 * W * w;
  const y = gy + 18 * u * w;
  const s = 1 - 0.35 * w;
  const ph = t / 260;
  if (q.two && sprReady('unit07') && sprReady('milaS')) {
    const b = Math.abs(Math.sin(ph)) * 2 * u * s;
    dspr(c, 'unit07', x - 14 * u * s, y - b, 0.3 * u * s, 0.55);
    dspr(c, 'milaS', x + 18 * u * s, y - Math.abs(Math.sin(ph + 1.3)) * 2 * u * s, 0.3 * u * s, 0.55);
  } else if (q.two) {
    silhouette(c, x - 12 * u * s, y, 1.05 * u * s, true, ph);
    silhouette(c, x + 16 * u * s, y, 0.85 * u * s, false, ph + 1.3);
  } else {
    silhouette(c, x, y, 1.05 * u * s, true, ph);
  }
}

// A standing or walking figure, feet at (x, y): head, body (longer and wider in a coat) and two legs.
function silhouette(c, x, y, s, coat, ph) {
  const leg = 24 * s;
  const body = (coat ? 30 : 24) * s;
  const top = y - leg - body;
  c.fillStyle = '#050407';
  c.strokeStyle = '#050407';
  c.lineWidth = 4 * s;
  c.lineCap = 'round';
  const sw = Math.sin(ph) * 7 * s;
  c.beginPath();
  c.moveTo(x, y - leg);
  c.lineTo(x + sw, y);
  c.moveTo(x, y - leg);
  c.lineTo(x - sw, y);
  c.stroke();
  const bw = (coat ? 11 : 8) * s;
  c.beginPath();
  c.moveTo(x - 0.7 * bw, top);
  c.lineTo(x + 0.7 * bw, top);
  c.lineTo(x + bw, top + body + (coat ? 6 * s : 0));
  c.lineTo(x - bw, top + body + (coat ? 6 * s : 0));
  c.closePath();
  c.fill();
  disc(c, x, top - 8 * s, 7 * s, '#050407');
}

function birds(c, W, H, u, t, e) {
  c.strokeStyle = 'rgba(20,14,20,0.85)';
  c.lineWidth = 1.6 * u;
  for (let i = 0; i < 4; i++) {
    const x = (0.1 + 0.9 * e) * W - i * 34 * u;
    const y = (0.18 + 0.03 * i) * H - 40 * u * e;
    const f = 5 * u * Math.sin(t / 120 + 2 * i);
    c.beginPath();
    c.moveTo(x - 9 * u, y - f);
    c.lineTo(x, y);
    c.lineTo(x + 9 * u, y - f);
    c.stroke();
  }
}

// ---- glitch: Cycle 13 ----

// The glitch's random draws: fresh every frame, or, with flashing reduced, the same draws for FLASH_GAP at a
// time, so the noise jumps no more than three times a second.
const GLR = { a: 0 };

function glitchSeed(t) {
  GLR.a = reduceFlash() ? (Math.floor(t / FLASH_GAP) * 2654435761) >>> 0 || 1 : 0;
}

function grnd() {
  if (!GLR.a) return Math.random();
  GLR.a = (GLR.a + 0x6d2b79f5) >>> 0;
  let x = Math.imul(GLR.a ^ (GLR.a >>> 15), GLR.a | 1);
  x ^= x + Math.imul(x ^ (x >>> 7), x | 61);
  return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
}

function paintGlitch(c, W, H, q, t, p) {
  const u = Math.min(W, H) / 700;
  c.fillStyle = '#090203';
  c.fillRect(0, 0, W, H);
  if (p >= 0.92) {
    c.fillStyle = '#000';
    c.fillRect(-W, -H, 3 * W, 3 * H);
    return;
  }
  glitchSeed(t);
  const n = 40 + 220 * p;
  for (let i = 0; i < n; i++) {
    c.fillStyle = `rgba(${70 + grnd() * 50},${40 + grnd() * 20},${40 + grnd() * 20},${0.1 + grnd() * 0.3})`;
    c.fillRect(grnd() * W - 0.2 * W, grnd() * H, grnd() * 0.6 * W, 1 + grnd() * 3 * u);
  }
  const jx = (grnd() * 2 - 1) * 7 * p * u;
  const jy = (grnd() * 2 - 1) * 3 * p * u;
  c.font = `bold ${120 * u}px serif`;
  c.textAlign = 'center';
  c.textBaseline = 'middle';
  c.globalCompositeOperation = 'lighter';
  c.fillStyle = 'rgba(255,40,40,0.9)';
  c.fillText('CYCLE 13', W / 2 + jx - 5 * u, H / 2 + jy);
  c.fillStyle = 'rgba(40,230,230,0.9)';
  c.fillText('CYCLE 13', W / 2 + jx + 5 * u, H / 2 + jy);
  c.fillStyle = 'rgba(255,255,255,0.9)';
  c.fillText('CYCLE 13', W / 2 + jx, H / 2 + jy);
  c.globalCompositeOperation = 'source-over';
  glitchSlices(c, u, p);
}

// Three bands of the frame drawn back shifted sideways, in the canvas's own pixels.
function glitchSlices(c, u, p) {
  const cv = c.canvas;
  try {
    c.save();
    c.setTransform(1, 0, 0, 1, 0, 0);
    for (let i = 0; i < 3; i++) {
      const h = Math.max(1, Math.round((0.02 + grnd() * 0.08) * cv.height));
      const y = Math.floor(grnd() * (cv.height - h));
      const dx = (grnd() * 2 - 1) * 40 * u * (0.4 + p);
      c.drawImage(cv, 0, y, cv.width, h, dx, y, cv.width, h);
    }
  } catch (e) {
    // a frame without its slices is still a glitch
  } finally {
    c.restore();
  }
}

// ---- choice: Alex in profile ----

function paintChoice(c, W, H, q, t) {
  const u = Math.min(W, H) / 700;
  const g = c.createLinearGradient(0, 0, W, 0);
  g.addColorStop(0, '#040308');
  g.addColorStop(0.42, '#0b0a12');
  g.addColorStop(0.62, '#b9b6c4');
  g.addColorStop(1, '#e6e3ec');
  c.fillStyle = g;
  c.fillRect(0, 0, W, H);
  const hx = 0.43 * W + 3 * u * Math.sin(t / 2100);
  const hy = 0.42 * H + 3 * u * Math.sin(t / 2900 + 1);
  c.fillStyle = '#08070d';
  c.beginPath();
  for (const [x, y] of PROFILE) c.lineTo(hx + x * u, hy + y * u);
  c.closePath();
  c.fill();
  disc(c, hx + 82 * u, hy - 34 * u, 8 * u, '#f2f0f6');
  disc(c, hx + 86 * u, hy - 34 * u, 3.5 * u, '#000');
  const k = Math.min(1, t / 2500);
  c.strokeStyle = `rgba(255,255,255,${0.5 * k})`;
  c.lineWidth = 1.5 * u;
  c.beginPath();
  c.moveTo(W, 0);
  c.lineTo(W - 0.62 * W * k, H * k);
  c.stroke();
  c.fillStyle = 'rgba(0,0,0,0.18)';
  c.fillRect(0, 0, W, H);
}

// ---- the finale score ----

const FM_B = 4.2; // one bar, in seconds
const FM_BARS = 26;
// Per bar mod 4: the bass and the four chord notes (A minor, F, C, E), in Hz.
/** @type {[number, number[]][]} */
const FM_CH = [
  [110, [220, 261.63, 329.63, 440]],
  [87.31, [174.61, 220, 261.63, 349.23]],
  [130.81, [196, 261.63, 329.63, 392]],
  [82.41, [164.81, 207.65, 246.94, 329.63]],
];
const FM_ARP = [0, 1, 2, 3, 2, 1, 3, 2]; // the piano's eight notes, by chord index
const FM_MEL = [[0, 3, 2], [1, 2, 0], [2, 3, 1], [3, 1, 2]]; // the melody's three notes, by bar mod 4

// One voice: near silence at t, linear to lvl over att, linear back to near silence at t + len.
function fmVoice(C, dest, type, f, t, len, att, lvl, detune) {
  const o = C.createOscillator();
  const g = C.createGain();
  o.type = type;
  o.frequency.value = f;
  if (detune) o.detune.value = detune;
  g.gain.setValueAtTime(0.0001, t);
  g.gain.linearRampToValueAtTime(lvl, t + att);
  g.gain.linearRampToValueAtTime(0.0001, t + len);
  o.connect(g);
  g.connect(dest);
  o.start(t);
  o.stop(t + len + 0.05);
}

function fmBar(C, out, k, t) {
  const sw = Math.min(1, 0.45 + 0.12 * k);
  const [bass, ch] = FM_CH[k % 4];
  ch.forEach((f, i) => {
    for (const det of [-9 + 2 * i, 8 + 2 * i]) {
      const lp = auFilter(C, 'lowpass', 900 + 60 * k, undefined, out);
      fmVoice(C, lp, 'sawtooth', f, t, FM_B + 1.4, 1.6, 0.028 * sw, det);
    }
  });
  fmVoice(C, out, 'sine', bass, t, 4.8, 0.5, 0.22 * sw);
  fmVoice(C, out, 'sine', 2 * bass, t, 4.2, 0.8, 0.06 * sw);
  if (k >= 1) {
    FM_ARP.forEach((n, j) => {
      const f = ch[n] * (k >= 4 && j % 4 === 0 ? 2 : 1);
      const tj = t + (j * FM_B) / 8;
      fmVoice(C, out, 'triangle', f, tj, 1.1, 0.01, 0.07 * sw);
      fmVoice(C, out, 'sine', 2 * f, tj, 0.6, 0.01, 0.02);
    });
  }
  if (k >= 3) {
    FM_MEL[k % 4].forEach((n, j) => fmVoice(C, out, 'sine', 2 * ch[n], t + (j * FM_B) / 3 + 0.2, FM_B / 3 + 0.7, 0.25, 0.05, 6));
  }
  fmTimp(C, out, sw, t);
  fmTimp(C, out, sw, t + FM_B / 2);
  if (k % 4 === 0) fmWash(C, out, t);
}

function fmTimp(C, out, sw, t) {
  const o = C.createOscillator();
  const g = C.createGain();
  o.frequency.setValueAtTime(95, t);
  o.frequency.exponentialRampToValueAtTime(38, t + 0.35);
  g.gain.setValueAtTime(0.0001, t);
  g.gain.exponentialRampToValueAtTime(0.55 * sw, t + 0.01);
  g.gain.exponentialRampToValueAtTime(0.0001, t + 0.9);
  o.connect(g);
  g.connect(out);
  o.start(t);
  o.stop(t + 1);
  const n = auNz(C, AU.nb, 'lowpass', 260, undefined, out);
  n.g.gain.setValueAtTime(0.0001, t);
  n.g.gain.exponentialRampToValueAtTime(0.3 * sw, t + 0.02);
  n.g.gain.exponentialRampToValueAtTime(0.0001, t + 0.7);
  n.s.start(t);
  n.s.stop(t + 0.8);
}

// A rising wash of noise over the whole bar, leading into the next four.
function fmWash(C, out, t) {
  const n = auNz(C, AU.nb, 'bandpass', 400, 0.8, out);
  n.s.loop = true;
  n.f.frequency.setValueAtTime(400, t);
  n.f.frequency.exponentialRampToValueAtTime(3500, t + FM_B);
  n.g.gain.setValueAtTime(0.0001, t);
  n.g.gain.linearRampToValueAtTime(0.05, t + 0.9 * FM_B);
  n.g.gain.linearRampToValueAtTime(0.0001, t + 1.02 * FM_B);
  n.s.start(t);
  n.s.stop(t + FM_B + 0.2);
}

// The whole score is scheduled now, so its timing never hangs on frames or timers.
function finMusic() {
  const C = AU.ctx;
  if (!C || FM) return;
  // The score is music, so the Music slider sets it; it was mixed at full level, which the bus gives back
  // at the slider's default.
  FM = auGain(C, 1 / SET_DEF.music, AU.mus);
  const t0 = C.currentTime + 0.1;
  for (let k = 0; k < FM_BARS; k++) fmBar(C, FM, k, t0 + k * FM_B);
}

// The voices run on silently to their own ends; only the master fades.
function finMusicStop() {
  if (!FM) return;
  const g = FM;
  const now = AU.ctx.currentTime;
  FM = null;
  g.gain.cancelScheduledValues(now);
  g.gain.setValueAtTime(g.gain.value, now);
  g.gain.linearRampToValueAtTime(0, now + 1.6);
  setTimeout(() => g.disconnect(), 1900);
}
