// The unit models in the real page: each builder's named parts, the Mannequin's kinds and defects, and what
// each model looks like under the flashlight (pictures under docs/).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const { stageFn } = require('./models-stage');

let L;
let P;

test.before(async () => {
  L = await H.launch();
  P = await H.openPage(L, { manualClock: true, viewport: { width: 640, height: 480 } });
  await P.page.addScriptTag({ content: stageFn });
});

test.after(async () => {
  if (P) await P.close();
  if (L) await L.stop();
});

// Per model: the parts its record holds (and no others), list lengths, the light's colour, the model scale.
const PARTS = [
  { b: 'buildStalker()', keys: 'head jaw tor armL armR legL legR fingers gl rl', fingers: 16, gl: 2, rl: 0xff2010, scale: 0.88 },
  { b: 'buildHusk()', keys: 'head jaw tor armL armR gl rl', gl: 2, rl: 0xff2010, scale: 0.95 },
  { b: "buildDoll('doll')", keys: 'head jaw tor armL armR gl rl', gl: 2, rl: 0xff2010, scale: 0.95 },
  { b: "buildDoll('mannequin')", keys: 'head armL armR gl', gl: 0, scale: 1 },
  { b: 'buildMobile()', keys: 'head armL armR body legs mob fingers gl rl', fingers: 0, legs: 6, gl: 2, rl: 0xff2010, scale: 0.95 },
  { b: 'buildColossus()', keys: 'head jaw tor armL armR legL legR faL faR fingers gl rl', fingers: 6, gl: 2, rl: 0xff6a20, scale: 1 },
  { b: 'buildUnderstudy()', keys: 'head armL armR gl rl', gl: 2, rl: 0xc08a30, scale: 1 },
  { b: 'buildArchivist()', keys: 'head jaw tor armL armR legL legR fingers gl rl', fingers: 6, gl: 1, rl: 0xff9a2a, scale: 1 },
  { b: 'buildUnit07()', keys: 'head armL armR', scale: 1 },
];

test('every model names the parts that animation and the death scene pose', async () => {
  for (const want of PARTS) {
    const got = await P.page.evaluate((b) => {
      const g = eval(b);
      const u = g.userData;
      const inModel = (o) => { for (; o; o = o.parent) if (o === g) return true; return false; };
      const objs = Object.keys(u).flatMap((k) => (Array.isArray(u[k]) ? u[k] : [u[k]]));
      return {
        keys: Object.keys(u).sort().join(' '),
        allInside: objs.every((o) => o && o.isObject3D && o !== g && inModel(o)),
        fingers: u.fingers && u.fingers.length,
        legs: u.legs && u.legs.length,
        gl: u.gl && u.gl.length,
        glSprites: (u.gl || []).every((s) => s.isSprite),
        rl: u.rl ? { c: u.rl.color.getHex(), small: u.rl.isPointLight && u.rl.intensity < 0.7 } : null,
        scale: [g.scale.x, g.scale.y, g.scale.z],
        atOrigin: g.position.length() === 0 && g.parent === null,
      };
    }, want.b);
    const at = want.b;
    assert.equal(got.keys, want.keys.split(' ').sort().join(' '), at);
    assert.ok(got.allInside, `${at}: every part is a piece of the model`);
    assert.equal(got.fingers, want.fingers, `${at}: fingers`);
    assert.equal(got.legs, want.legs, `${at}: legs`);
    assert.equal(got.gl, want.gl, `${at}: glows`);
    assert.ok(got.glSprites, `${at}: glows are sprites`);
    // Under 0.7 so that the low graphics tiers may hide it.
    assert.deepEqual(got.rl, want.rl === undefined ? null : { c: want.rl, small: true }, `${at}: light`);
    assert.deepEqual(got.scale, [want.scale, want.scale, want.scale], `${at}: scale`);
    assert.ok(got.atOrigin, `${at}: a new group at the origin, not yet placed`);
  }
  assert.equal(await H.errors(P.page), '');
});

test("the Foreman's rear lamp glows but is not among the glows that animation dims", async () => {
  const r = await P.page.evaluate(() => {
    const g = buildColossus();
    const sprites = [];
    g.traverse((o) => o.isSprite && sprites.push(o));
    return { sprites: sprites.length, outside: sprites.filter((s) => !g.userData.gl.includes(s)).map((s) => s.material.color.getHex()) };
  });
  assert.equal(r.sprites, 3);
  assert.deepEqual(r.outside, [0xff2010]);
});

// rnd(3) draws the defect from Math.random: 0 a torn-off right forearm, 1 a hole in the head, 2 none.
test('a Mannequin draws one defect, and a torn-off forearm leaves a shoulder that can still be posed', async () => {
  const rows = await P.page.evaluate(() => {
    buildDoll('mannequin'); // paints the cached textures before Math.random is pinned
    const real = Math.random;
    try {
      return [0.1, 0.5, 0.9].map((v) => {
        Math.random = () => v;
        const u = buildDoll('mannequin').userData;
        const forearm = (arm) => arm.children.some((c) => c.isGroup);
        const hole = u.head.children.some((c) => c.isMesh && c.material.color.getHex() === 0x0a0707);
        u.armR.rotation.set(-1.1, 0, -0.4);
        return { left: forearm(u.armL), right: forearm(u.armR), hole };
      });
    } finally {
      Math.random = real;
    }
  });
  assert.deepEqual(rows, [
    { left: true, right: false, hole: false },
    { left: true, right: true, hole: true },
    { left: true, right: true, hole: false },
  ]);
});

test('every Mannequin wears the one shared face', async () => {
  const same = await P.page.evaluate(() => {
    const face = (g) => {
      let t = null;
      g.traverse((o) => { if (o.isMesh && o.material.map && o.geometry.parameters.phiLength === 1.9) t = o.material.map; });
      return t;
    };
    const a = face(buildDoll('mannequin')), b = face(buildDoll('mannequin')), w = face(mkWorkTable());
    return !!a && a === b && a === w && a === faceTex('mannequin');
  });
  assert.ok(same);
});

// Each model from the player's eye height under the flashlight; the picture goes to docs/.
const LOOKS = [
  ['stalker', 'buildStalker()', [0.6, 1.6, 2.6], [0, 1.9, 0], 0.25],
  ['husk', 'buildHusk()', [0.5, 1.5, 2.5], [0, 1.35, 0.3], 0.25],
  ['mannequin', "buildDoll('mannequin')", [0.5, 1.6, 2.0], [0, 1.5, 0], 0.2],
  ['mobile', 'buildMobile()', [0.6, 1.6, 2.3], [0, 1.3, 0], 0.3],
  ['foreman', 'buildColossus()', [1.0, 1.6, 3.6], [0, 2.2, 0], 0.3],
  ['understudy', 'buildUnderstudy()', [0.5, 1.6, 2.2], [0, 1.9, 0], 0.25],
  ['archivist', 'buildArchivist()', [0.6, 1.6, 2.4], [0, 2.0, 0], 0.3],
  ['unit07', 'buildUnit07()', [0.4, 1.6, 2.0], [0, 1.3, 0], 0.2],
];

test('every model stands out of the dark under the flashlight', async () => {
  for (const [name, b, eye, at, ry] of LOOKS) {
    const r = await P.page.evaluate(([b, eye, at, ry]) => stageLook(eval(b), eye, at, ry), [b, eye, at, ry]);
    await H.shot(P.page, `docs/models-${name}.png`);
    assert.ok(r.changed > 0.03, `${name}: covers ${(r.changed * 100).toFixed(1)} % of the view`);
    assert.ok(r.bright > 0.01, `${name}: ${(r.bright * 100).toFixed(1)} % of the view is lit`);
  }
  await P.page.evaluate(() => stageOff());
  assert.equal(await H.errors(P.page), '');
});
