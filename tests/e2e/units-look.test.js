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

// Grey levels (0..255) of a screenshot's pixels, with its width and height.
async function grey(file) {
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
    const g = [];
    for (let i = 0; i < d.length; i += 4) g.push((d[i] + d[i + 1] + d[i + 2]) / 3);
    return { w: c.width, h: c.height, g };
  }, require('fs').readFileSync(file).toString('base64'));
}

const mean = (a) => a.reduce((s, v) => s + v, 0) / a.length;

// Mean absolute difference of two pictures over the middle fifth of the view, where the killer stands.
function middleDiff(a, b) {
  let s = 0;
  let n = 0;
  for (let y = Math.floor(a.h * 0.4); y < a.h * 0.6; y++) {
    for (let x = Math.floor(a.w * 0.4); x < a.w * 0.6; x++) {
      s += Math.abs(a.g[y * a.w + x] - b.g[y * a.w + x]);
      n++;
    }
  }
  return s / n;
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
    const b = mean((await grey(file)).g);
    assert.ok(b > 6 && b < 200, `${w}: mean brightness ${b.toFixed(1)}`);
    // The flash alone would pass the brightness check: the same frame without the flash layer, with the
    // killer and then without it, must differ where it stands.
    const tmp = require('path').join(require('os').tmpdir(), `kw-kill-${process.pid}.png`);
    await pg.evaluate(() => { $('#flash').style.visibility = 'hidden'; renderFrame(sc, cam); });
    const withUnit = await grey(await H.shot(pg, tmp));
    await pg.evaluate(() => { dyingE.g.visible = false; renderFrame(sc, cam); });
    const without = await grey(await H.shot(pg, tmp));
    await pg.evaluate(() => { dyingE.g.visible = true; $('#flash').style.visibility = ''; });
    require('fs').rmSync(tmp, { force: true });
    const d = middleDiff(withUnit, without);
    assert.ok(d > 10, `${w}: the killer is drawn where it stands (middle differs by ${d.toFixed(1)} without it)`);
    await H.step(pg, 120);
    assert.equal(await pg.evaluate(() => state), 'dead');
  }
  await H.shot(pg, 'docs/units-death-screen.png');
  assert.equal(await H.errors(pg), '');
});
