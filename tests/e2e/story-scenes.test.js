// The ending scenes on the real page: sprites drawn and darkened as cut-outs, sprites that never loaded
// skipped, the factory's sign and windows, and a contact sheet of every painter at several moments
// (docs/scenes-*.png).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const H = require('./harness');

const DOCS = path.join(__dirname, '..', '..', 'docs');

let L;
let P;
let page;

// Page side, once the game's own sprites have loaded: a figure fixture (a light capsule on a transparent 40 x 80 image) and the cinematic state the
// scenes read, with a fixed window order.
async function setup() {
  await Promise.all(Object.values(SPR).map((e) => e.img.decode()));
  const f = document.createElement('canvas');
  f.width = 40;
  f.height = 80;
  const g = f.getContext('2d');
  g.fillStyle = 'rgb(230,220,200)';
  g.beginPath();
  g.ellipse(20, 40, 12, 36, 0, 0, 2 * Math.PI);
  g.fill();
  const img = new Image();
  img.src = f.toDataURL();
  SPR.fx = { w: 40, h: 80, ax: 20, img };
  const broken = new Image();
  broken.src = 'data:image/webp;base64,AAAA';
  SPR.bad = { w: 40, h: 80, ax: 20, img: broken };
  SPR.none = { w: 40, h: 80, ax: 20, img: new Image() };
  let s = 7;
  const rnd = () => (s = (s * 16807) % 2147483647) / 2147483647;
  window.__F = {
    dust: Array.from({ length: 110 }, () => ({ x: rnd(), y: rnd(), vx: 0.01, vy: -0.02, r: 1 + rnd(), a: 0.5 })),
    stars: Array.from({ length: 90 }, () => ({ x: rnd(), y: 0.55 * rnd(), s: 1.2, ph: 6 * rnd() })),
    ord: Array.from({ length: 50 }, (_, i) => (i * 17) % 50),
  };
  await Promise.all([img, broken].map((im) => new Promise((r) => { im.onload = r; im.onerror = r; if (im.complete) r(); })));
}

test.before(async () => {
  L = await H.launch();
  P = await H.openPage(L, { manualClock: true, viewport: { width: 640, height: 360 } });
  page = P.page;
  await page.evaluate(setup);
  assert.equal(await H.errors(page), '');
});

test.after(async () => {
  if (P) await P.close();
  if (L) await L.stop();
});

test('a sprite darkened by 0.95 is a near-black cut-out: its transparent surround leaves the floor untouched', async () => {
  const r = await page.evaluate(() => {
    const cv = document.createElement('canvas');
    cv.width = 200;
    cv.height = 120;
    const c = cv.getContext('2d');
    const px = (x, y) => Array.from(c.getImageData(x, y, 1, 1).data);
    const out = {};
    for (const dk of [0, 0.95, 2]) {
      c.fillStyle = 'rgb(40,120,200)';
      c.fillRect(0, 0, 200, 120);
      // a large draw first, so that a smaller one after it would show anything the shared canvas kept
      dspr(c, 'fx', 150, 110, 1.25, dk);
      c.fillStyle = 'rgb(40,120,200)';
      c.fillRect(100, 0, 100, 120);
      out[dk] = { drew: dspr(c, 'fx', 50, 100, 1, dk), corner: px(32, 22), edge: px(60, 96), figure: px(50, 60), beside: px(75, 60), below: px(55, 106) };
    }
    return out;
  });
  const floor = [40, 120, 200, 255];
  for (const dk of ['0', '0.95', '2']) {
    assert.equal(r[dk].drew, true);
    assert.deepEqual(r[dk].corner, floor, `dk ${dk}: the image's transparent corner`);
    assert.deepEqual(r[dk].edge, floor, `dk ${dk}: beside the figure's foot`);
    assert.deepEqual(r[dk].beside, floor, `dk ${dk}: right of the image`);
    assert.deepEqual(r[dk].below, floor, `dk ${dk}: below the foot, where the larger sprite reached`);
  }
  assert.ok(r['0'].figure[0] > 200, `undarkened figure keeps its colour: ${r['0'].figure}`);
  for (const dk of ['0.95', '2']) {
    const [R, G, B] = r[dk].figure;
    assert.ok(Math.max(R, G, B) < 20, `dk ${dk}: figure near black, got ${r[dk].figure}`);
  }
});

test('a sprite that failed to load or has no width is skipped', async () => {
  const r = await page.evaluate(() => {
    const cv = document.createElement('canvas');
    cv.width = cv.height = 100;
    const c = cv.getContext('2d');
    const drew = ['bad', 'none', 'missing'].map((k) => dspr(c, k, 50, 90, 1, 0.5) || dspr(c, k, 50, 90, 1, 0));
    return { drew, ink: c.getImageData(0, 0, 100, 100).data.some((v) => v !== 0) };
  });
  assert.deepEqual(r.drew, [false, false, false]);
  assert.equal(r.ink, false);
});

test('the factory sign burns for the first half of the lights scene; every window is lit at first and dark at the end', async () => {
  const r = await page.evaluate(() => {
    const cv = document.createElement('canvas');
    cv.width = 640;
    cv.height = 360;
    const c = cv.getContext('2d');
    // the warmest pixel in the sign's band above the roof (red over blue: white stars do not count),
    // and the window centres
    const signRed = () => {
      const d = c.getImageData(200, 60, 240, 40).data;
      let m = 0;
      for (let i = 0; i < d.length; i += 4) m = Math.max(m, d[i] - d[i + 2]);
      return m;
    };
    const windows = () => {
      const v = [];
      for (let i = 0; i < 50; i++) {
        const x = 0.14 * 640 + (0.06 + 0.092 * (i % 10) + 0.029) * 0.72 * 640;
        const y = 0.3 * 360 + (0.1 + 0.17 * Math.floor(i / 10) + 0.055) * 0.55 * 360;
        v.push(c.getImageData(Math.round(x), Math.round(y), 1, 1).data[0]);
      }
      return v;
    };
    const at = (p) => {
      drawScene(c, 640, 360, { id: 'lights', p: {} }, 1000, p, __F, 0);
      return { sign: signRed(), win: windows() };
    };
    // the push-in zoom moves the windows: measure at p 0 and 1 through an unzoomed painter
    const first = at(0);
    const late = at(0.45);
    const dark = at(0.55);
    c.setTransform(1, 0, 0, 1, 0, 0);
    paintLights(c, 640, 360, {}, 1000, 1, __F);
    const end = windows();
    return { first, late, dark, end };
  });
  assert.ok(r.first.sign > 90 && r.late.sign > 90, `lit sign: ${r.first.sign}, ${r.late.sign}`);
  assert.ok(r.dark.sign < 40, `dark sign: ${r.dark.sign}`);
  // windows whose threshold is within 0.035 of the start flicker from the first frame
  const ord = Array.from({ length: 50 }, (_, i) => (i * 17) % 50);
  assert.ok(r.first.win.every((v, i) => ord[i] < 2 || v > 180), `lit windows at the start: ${r.first.win}`);
  assert.ok(r.end.every((v) => v < 40), `dark windows at the end: ${r.end}`);
});

// A contact sheet: one scene drawn at each [t, p] into a 2 x 3 grid of 480 x 270 frames.
async function sheet(name, id, q, moments) {
  const url = await page.evaluate(([id, q, moments]) => {
    const W = 480;
    const Hh = 270;
    const out = document.createElement('canvas');
    out.width = 2 * W;
    out.height = 3 * Hh;
    const o = out.getContext('2d');
    const cv = document.createElement('canvas');
    cv.width = W;
    cv.height = Hh;
    const c = cv.getContext('2d');
    moments.forEach(([t, p], i) => {
      drawScene(c, W, Hh, { id, p: q }, t, p, __F, 1 / 60);
      o.drawImage(cv, (i % 2) * W, Math.floor(i / 2) * Hh);
      o.fillStyle = 'rgba(255,255,255,0.7)';
      o.font = '12px monospace';
      o.fillText(`t ${t} p ${p}`, (i % 2) * W + 6, Math.floor(i / 2) * Hh + 16);
    });
    return out.toDataURL('image/png');
  }, [id, q, moments]);
  fs.mkdirSync(DOCS, { recursive: true });
  fs.writeFileSync(path.join(DOCS, `scenes-${name}.png`), Buffer.from(url.split(',')[1], 'base64'));
}

test('every painter draws at several moments without a page error', async () => {
  const sw = { mila: true, pt: 13300 };
  await sheet('workshop', 'workshop', { mode: 'wait', mila: true }, [[0, 0], [3000, 0.2], [6000, 0.4], [9000, 0.6], [12000, 0.8], [14000, 1]]);
  await sheet('press', 'workshop', { mode: 'press', ...sw }, [[13000, 0.5], [13700, 0.55], [14500, 0.6], [15500, 0.7], [16500, 0.8], [17500, 0.9]]);
  await sheet('off', 'workshop', { mode: 'off' }, [[0, 0], [2000, 0.2], [4000, 0.4], [6000, 0.6], [8000, 0.75], [10000, 1]]);
  await sheet('close', 'workshop', { mode: 'close', mila: 'out' }, [[0, 0], [7000, 0.2], [14000, 0.4], [24000, 0.6], [32000, 0.8], [38000, 1]]);
  await sheet('table', 'workshop', { mode: 'wait', table: true, tc: 2000, tu: 6000 }, [[1000, 0.1], [2300, 0.2], [3200, 0.3], [6700, 0.5], [8600, 0.7], [10000, 0.9]]);
  await sheet('run', 'workshop', { mode: 'wait', run: true, door: true }, [[600, 0], [2500, 0.1], [3400, 0.2], [5600, 0.4], [6700, 0.5], [10100, 0.8]]);
  await sheet('switch', 'switch', { from: 1, to: 0, hand: 'leave' }, [[0, 0], [800, 0.2], [1600, 0.4], [2400, 0.6], [3200, 0.8], [4000, 1]]);
  await sheet('lights', 'lights', {}, [[0, 0], [2000, 0.2], [4000, 0.4], [6000, 0.6], [8000, 0.8], [10000, 1]]);
  await sheet('dawn', 'dawn', { who: 'out', two: true }, [[0, 0], [2000, 0.2], [4000, 0.4], [6000, 0.6], [8000, 0.8], [10000, 1]]);
  await sheet('dawn-away', 'dawn', { who: 'away' }, [[0, 0], [2000, 0.2], [4000, 0.4], [6000, 0.6], [8000, 0.8], [10000, 1]]);
  await sheet('glitch', 'glitch', {}, [[0, 0], [1000, 0.2], [2000, 0.4], [3000, 0.6], [4000, 0.85], [5000, 0.95]]);
  await sheet('choice', 'choice', {}, [[0, 0], [500, 0], [1200, 0], [2500, 0], [4000, 0], [8000, 0]]);
  await sheet('room', 'dust', {}, [[0, 0], [1000, 0], [2000, 0], [3000, 0], [4000, 0], [5000, 0]]);
  assert.equal(await H.errors(page), '');
});
