#!/usr/bin/env node
// Renders the bestiary portraits into web/assets/best-N.jpg: each unit's own model, head and upper body, against
// near-black and lit by its own glow, in the page's renderer; Unit 07's bust is painted with Canvas 2D.
// Run after `make build`:  node scripts/render_portraits.js [folder, default web/assets]
'use strict';
const fs = require('fs');
const path = require('path');
const H = require('../tests/e2e/harness');

const OUT = process.argv[2] || path.join(__dirname, '..', 'web', 'assets');

// Per portrait: the glow colour that lights it, how much of the model's height the frame shows from its top,
// where in that span (from the top) the frame centres, the model's turn, and the JPEG quality when not 0.6.
const SHOTS = [
  { glow: 0xff2a14, span: 0.42, at: 0.5, ry: 0.3 },   // Stalker
  { glow: 0xff2a10, span: 0.55, at: 0.5, ry: 0.25 },  // Husk
  { glow: 0x8890a0, span: 0.5, at: 0.5, ry: 0.3, q: 0.5 }, // Mannequin
  { glow: 0xff3a20, span: 0.6, at: 0.45, ry: 0.2 },   // Mobile
  { glow: 0xff6a20, span: 0.5, at: 0.5, ry: 0.3, q: 0.45 }, // Foreman
  { glow: 0xd09a40, span: 0.3, at: 1.33, ry: 0.25 },  // Understudy
  { glow: 0xffa030, span: 0.5, at: 0.5, ry: 0.3 },    // Archivist
];

function renderModels(shots) {
  const builders = [
    () => buildStalker(), () => buildDoll('doll'), () => buildDoll('mannequin'), () => buildMobile(),
    () => buildColossus(), () => buildUnderstudy(), () => buildArchivist(),
  ];
  for (const el of document.body.children) if (el !== R.domElement) el.style.visibility = 'hidden';
  const out = [];
  shots.forEach((p, i) => {
    const s = new THREE.Scene();
    s.background = new THREE.Color(0x050403);
    s.add(new THREE.AmbientLight(0x2a2220, 0.35));
    const m = builders[i]();
    m.rotation.y = p.ry;
    s.add(m);
    const u = m.userData;
    if (u.armL && i === 0) u.armL.rotation.x = u.armR.rotation.x = -0.15;
    m.updateMatrixWorld(true);
    const b = new THREE.Box3().setFromObject(m);
    const h = b.max.y - b.min.y;
    const view = h * p.span;
    const cy = b.max.y - view * p.at;
    const cam = new THREE.PerspectiveCamera(30, 560 / 700, 0.1, 100);
    const d = view / 2 / Math.tan((15 * Math.PI) / 180) + b.max.z;
    cam.position.set(0.15 * d, cy + 0.1 * view, d);
    cam.lookAt(0, cy, 0);
    // its own glow from the front and below, a cold edge from behind
    const g = new THREE.PointLight(p.glow, 2.4, 4 * view + 3, 1.2);
    g.position.set(0.3 * view, cy - 0.25 * view, 0.9 * view + b.max.z);
    s.add(g);
    const rim = new THREE.SpotLight(0xffe2b8, 1.6, 30, 0.5, 0.8, 1);
    rim.position.set(-2, cy + 3, -3);
    rim.target.position.set(0, cy, 0);
    s.add(rim, rim.target);
    R.setSize(560, 700);
    R.render(s, cam);
    out.push(R.domElement.toDataURL('image/jpeg', p.q || 0.6));
  });
  return out;
}

// Unit 07: a painted bust of the boy, one brown and one amber eye, stitched cheek, the cross and its 07 tag.
function paintUnit07() {
  const c = document.createElement('canvas');
  c.width = 460;
  c.height = 575;
  const x = c.getContext('2d');
  const rg = (x0, y0, r, stops) => {
    const g = x.createRadialGradient(x0, y0, 0, x0, y0, r);
    stops.forEach(([o, col]) => g.addColorStop(o, col));
    return g;
  };
  x.fillStyle = rg(230, 250, 360, [[0, '#1c1410'], [1, '#050403']]);
  x.fillRect(0, 0, 460, 575);
  // sweater shoulders and collar
  x.fillStyle = rg(230, 470, 260, [[0, '#5a3c26'], [1, '#2a1a10']]);
  x.beginPath();
  x.moveTo(20, 575);
  x.bezierCurveTo(30, 440, 120, 410, 180, 395);
  x.lineTo(280, 395);
  x.bezierCurveTo(340, 410, 430, 440, 440, 575);
  x.fill();
  x.strokeStyle = 'rgba(30, 18, 10, .6)';
  x.lineWidth = 2;
  for (let i = 0; i < 26; i++) {
    x.beginPath();
    x.moveTo(40 + i * 15, 575);
    x.lineTo(60 + i * 13, 430 + Math.abs(i - 13) * 3);
    x.stroke();
  }
  // neck
  x.fillStyle = '#b08a70';
  x.fillRect(195, 330, 70, 80);
  x.fillStyle = '#3a2416';
  x.beginPath();
  x.ellipse(230, 402, 62, 16, 0, 0, Math.PI);
  x.fill();
  // spiky pale hair behind the face; the fringe goes over it below
  const hair = ['#e8d8a0', '#d4c38e', '#b9a674'];
  for (let k = 0; k < 22; k++) {
    const a = Math.PI * (1.05 + (k / 21) * 0.9);
    const bx = 230 + 96 * Math.cos(a), by = 215 + 110 * Math.sin(a);
    const tx = 230 + 150 * Math.cos(a + 0.08 * Math.sin(k * 3)), ty = 200 + 165 * Math.sin(a);
    x.fillStyle = hair[k % 3];
    x.beginPath();
    x.moveTo(bx - 22 * Math.sin(a), by + 22 * Math.cos(a));
    x.lineTo(tx, ty);
    x.lineTo(bx + 22 * Math.sin(a), by - 22 * Math.cos(a));
    x.lineTo(230, 210);
    x.fill();
  }
  // face
  x.fillStyle = rg(215, 220, 130, [[0, '#e2c4a8'], [0.7, '#c49a7c'], [1, '#8a6650']]);
  x.beginPath();
  x.ellipse(230, 240, 92, 118, 0, 0, Math.PI * 2);
  x.fill();
  // eyes: brown on the left, amber with its glow on the right
  const eye = (ex, iris, glow) => {
    x.fillStyle = '#efe6d8';
    x.beginPath();
    x.ellipse(ex, 232, 19, 10, 0, 0, Math.PI * 2);
    x.fill();
    if (glow) {
      x.fillStyle = rg(ex, 232, 46, [[0, 'rgba(255, 170, 40, .75)'], [1, 'rgba(255, 140, 20, 0)']]);
      x.fillRect(ex - 50, 182, 100, 100);
    }
    x.fillStyle = iris;
    x.beginPath();
    x.arc(ex, 232, 9, 0, Math.PI * 2);
    x.fill();
    x.fillStyle = '#0c0806';
    x.beginPath();
    x.arc(ex, 232, 4, 0, Math.PI * 2);
    x.fill();
    x.strokeStyle = '#5a3a28';
    x.lineWidth = 3;
    x.beginPath();
    x.moveTo(ex - 22, 212);
    x.quadraticCurveTo(ex, 204, ex + 22, 212);
    x.stroke();
  };
  eye(195, '#5a3418', false);
  eye(265, '#ffb030', true);
  // nose and mouth
  x.strokeStyle = '#8a6048';
  x.lineWidth = 2;
  x.beginPath();
  x.moveTo(230, 245);
  x.lineTo(224, 282);
  x.lineTo(236, 286);
  x.stroke();
  x.beginPath();
  x.moveTo(205, 315);
  x.quadraticCurveTo(230, 322, 255, 313);
  x.stroke();
  // the stitched seam on the right cheek
  x.strokeStyle = '#6a3a2c';
  x.lineWidth = 3;
  x.beginPath();
  x.moveTo(262, 262);
  x.lineTo(300, 318);
  x.stroke();
  x.lineWidth = 2;
  for (let k = 0; k < 6; k++) {
    const px = 266 + k * 6.5, py = 268 + k * 9.5;
    x.beginPath();
    x.moveTo(px - 7, py + 4);
    x.lineTo(px + 7, py - 4);
    x.stroke();
  }
  x.fillStyle = hair[1];
  for (let k = 0; k < 7; k++) {
    x.beginPath();
    x.moveTo(150 + k * 27, 140);
    x.lineTo(163 + k * 27, 180 + (k % 2) * 10);
    x.lineTo(178 + k * 27, 150);
    x.fill();
  }
  // the chain, the cross and its tag
  x.strokeStyle = '#c3c9d0';
  x.lineWidth = 2;
  x.setLineDash([4, 3]);
  x.beginPath();
  x.moveTo(192, 398);
  x.quadraticCurveTo(230, 480, 268, 398);
  x.stroke();
  x.setLineDash([]);
  x.fillStyle = '#d8dde2';
  x.fillRect(226, 452, 8, 44);
  x.fillRect(214, 462, 32, 8);
  x.save();
  x.translate(256, 452);
  x.rotate(0.25);
  x.fillStyle = '#cdbd96';
  x.fillRect(-14, -9, 28, 18);
  x.fillStyle = '#2a2016';
  x.font = 'bold 12px monospace';
  x.textAlign = 'center';
  x.textBaseline = 'middle';
  x.fillText('07', 0, 1);
  x.restore();
  // shadow over the left side, the way the key light falls
  const sh = x.createLinearGradient(0, 0, 260, 0);
  sh.addColorStop(0, 'rgba(4, 3, 2, .55)');
  sh.addColorStop(1, 'rgba(4, 3, 2, 0)');
  x.fillStyle = sh;
  x.fillRect(0, 0, 460, 575);
  return c.toDataURL('image/jpeg', 0.8);
}

async function main() {
  const L = await H.launch();
  try {
    const { page, close } = await H.openPage(L, { manualClock: true, viewport: { width: 560, height: 700 } });
    await page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
    await page.evaluate(() => { state = 'exited'; });
    const urls = await page.evaluate(`(${renderModels})(${JSON.stringify(SHOTS)})`);
    urls.push(await page.evaluate(`(${paintUnit07})()`));
    urls.forEach((u, i) => {
      const buf = Buffer.from(u.split(',')[1], 'base64');
      fs.writeFileSync(path.join(OUT, `best-${i}.jpg`), buf);
      console.log(`best-${i}.jpg ${buf.length} bytes`);
    });
    await close();
  } finally {
    await L.stop();
  }
}

module.exports = { SHOTS, renderModels, paintUnit07 };

if (require.main === module) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
