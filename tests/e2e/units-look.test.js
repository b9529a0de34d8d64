// Pictures of kills at their peak, in a real night at the default graphics: the killer fills the view
// under its own flash. Saved under docs/ and checked to show the unit, not a black or a white screen.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');

let L;
let P;
let pg;

test.before(async () => {
  L = await H.launch();
  P = await H.openPage(L, { manualClock: true, storage: { kw: '6', kw_max: '6', kw_j6: '2' } });
  pg = P.page;
  await H.step(pg, 3);
});

test.after(async () => {
  if (P) await P.close();
  if (L) await L.stop();
});

// [identity word of the roster, night, seconds into the kill]
const SHOTS = [
  ['stalker', 1, 0.3],
  ['colossus', 3, 0.3],
  ['doll', 5, 0.3],
  ['mannequin', 4, 0.4],
  ['mobile', 1, 0.3],
  ['understudy', 6, 0.3],
  ['archivist', 6, 0.3],
];

// In the page: night n as built, with only unit w, 0.9 m in front of the player at the start.
function stage([w, n]) {
  level = n;
  cyc = 1;
  startNight();
  nightT.forEach(clearTimeout);
  for (const e of enemies) world.remove(e.g);
  const k = UNIT[w];
  const e = mkEnemy(k.type, k.kind);
  const P = cam.position;
  e.g.position.set(P.x - Math.sin(yaw) * 0.9, 0, P.z - Math.cos(yaw) * 0.9);
  enemies = [e];
  for (const n of NETS) n.m.visible = false;
  NETS = [];
  // The night's title runs on the wall clock and would still cover the picture taken moments later.
  $('#intro').classList.remove('show');
  state = 'play';
}

// Mean brightness (0..255) of the canvas's pixels as the screenshot has them.
async function brightness(file) {
  return pg.evaluate(async (png) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    const d = x.getImageData(0, 0, c.width, c.height).data;
    let s = 0;
    for (let i = 0; i < d.length; i += 4) s += (d[i] + d[i + 1] + d[i + 2]) / 3;
    return s / (d.length / 4);
  }, require('fs').readFileSync(file).toString('base64'));
}

// In the page: the part of the view the killer covers, in normalised device coordinates.
function killerSpan() {
  const box = new THREE.Box3().setFromObject(dyingE.g);
  const p = [];
  for (const x of [box.min.x, box.max.x]) for (const y of [box.min.y, box.max.y]) for (const z of [box.min.z, box.max.z]) {
    p.push(new THREE.Vector3(x, y, z).project(cam));
  }
  return { x0: Math.min(...p.map((v) => v.x)), x1: Math.max(...p.map((v) => v.x)),
    y0: Math.min(...p.map((v) => v.y)), y1: Math.max(...p.map((v) => v.y)) };
}

test('each killer at the peak of its kill', async () => {
  for (const [w, n, t] of SHOTS) {
    await pg.evaluate(stage, [w, n]);
    await H.step(pg, 1);
    assert.equal(await pg.evaluate(() => state), 'dying', w);
    await H.step(pg, Math.round(t * 60));
    const v = await pg.evaluate(killerSpan);
    assert.ok(v.x0 < -0.2 && v.x1 > 0.2 && v.y0 < -0.2 && v.y1 > 0.2, `${w}: fills the middle of the view ${JSON.stringify(v)}`);
    const file = await H.shot(pg, `docs/units-kill-${w}.png`);
    const b = await brightness(file);
    assert.ok(b > 6 && b < 200, `${w}: mean brightness ${b.toFixed(1)}`);
    await H.step(pg, 120);
    assert.equal(await pg.evaluate(() => state), 'dead');
  }
  await H.shot(pg, 'docs/units-death-screen.png');
  assert.equal(await H.errors(pg), '');
});
