// Props, the night-3 valve pipes and the night-2 office in the real page: where things stand and lie, the
// office's doors and cameras, the wing's furniture, and pictures of them under docs/.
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

const MAKERS = ['mkTeddy', 'mkBigTeddy', 'mkCrate', 'mkBarrel', 'mkBlocks', 'mkCrib', 'mkToyShelf', 'mkPipeCol',
  'mkPedestal', 'mkShelfBox', 'mkPuddle', 'mkRockingHorse', 'mkBallPit', 'mkTable', 'mkHang'];

test('every prop stands on the floor and under the ceiling, each with materials of its own', async () => {
  const rows = await P.page.evaluate((names) => names.map((n) => {
    const a = window[n](), b = window[n]();
    const box = new THREE.Box3().setFromObject(a);
    const mats = (o) => { const s = new Set(); o.traverse((m) => m.isMesh && s.add(m.material)); return s; };
    const mb = mats(b);
    return { n, lo: box.min.y, hi: box.max.y, shared: [...mats(a)].some((m) => mb.has(m)) };
  }), MAKERS);
  for (const r of rows) {
    if (r.n === 'mkHang') {
      // The crib mobile hangs on its cord from the ceiling.
      assert.ok(Math.abs(r.hi - 3.4) < 1e-6, `${r.n}: top ${r.hi}`);
    } else {
      // The rocking horse's rockers dip under the floor, and a slumped (big) teddy sags a little into it.
      assert.ok(r.lo > -0.3 && r.lo < 0.1, `${r.n}: lowest point ${r.lo}`);
      assert.ok(r.hi <= 3.4 + 1e-6, `${r.n}: highest point ${r.hi}`);
    }
    assert.ok(!r.shared, `${r.n}: two props share a material, so disposing one night would break another`);
  }
  assert.equal(await H.errors(P.page), '');
});

test('a rug or puddle turned about the vertical stays flat on the floor', async () => {
  const rows = await P.page.evaluate(() => [
    () => mkRug(0x2e3a48, 10, 5),
    () => mkRug(0x7a2a2a, 9, 9, true),
    () => mkPuddle(),
  ].map((mk) => {
    const r = mk();
    r.rotation.y = 0.2;
    r.updateMatrixWorld(true);
    const box = new THREE.Box3().setFromObject(r);
    return { lo: box.min.y, hi: box.max.y, casts: r.castShadow };
  }));
  for (const r of rows) {
    assert.ok(r.hi - r.lo < 1e-6, `tilted: ${r.lo}..${r.hi}`);
    assert.ok(r.lo > 0.01 && r.lo < 0.021, `height ${r.lo}`);
    assert.equal(r.casts, false);
  }
});

test('whichever wall a valve pipe stands against, its stem and gauge face the cell', async () => {
  const rows = await P.page.evaluate(() => [[1, 0], [-1, 0], [0, 1], [0, -1]].map(([x, z]) => {
    const g = mkValvePipe(42, 42, { x, z });
    g.updateMatrixWorld(true);
    const toCell = (m) => {
      const p = new THREE.Vector3();
      m.getWorldPosition(p);
      return (p.x - g.position.x) * -x + (p.z - g.position.z) * -z;
    };
    const stem = g.children.find((m) => m.geometry.parameters.radiusTop === 0.06);
    const gauge = g.children.find((m) => m.geometry.type === 'SphereGeometry');
    // The stem lies along the wall direction, reaching toward the handwheel 1.38 from the cell centre.
    const sb = new THREE.Box3().setFromObject(stem);
    const reach = x ? sb.max.x - sb.min.x : sb.max.z - sb.min.z;
    const flat = x ? gauge.scale.x : gauge.scale.z;
    world.remove(g);
    return { pipe: [g.position.x - 42, g.position.z - 42], stem: toCell(stem), gauge: toCell(gauge), reach, flat };
  }));
  const W = [[1, 0], [-1, 0], [0, 1], [0, -1]];
  rows.forEach((r, i) => {
    assert.deepEqual(r.pipe.map((v) => +v.toFixed(6) + 0), W[i].map((v) => v * 1.75), `wall ${W[i]}: pipe`);
    assert.ok(Math.abs(r.stem - 0.2) < 1e-6, `wall ${W[i]}: stem ${r.stem}`);
    assert.ok(Math.abs(r.gauge - 0.22) < 1e-6, `wall ${W[i]}: gauge ${r.gauge}`);
    assert.ok(Math.abs(r.reach - 0.5) < 1e-3, `wall ${W[i]}: stem along the wall direction`);
    assert.equal(r.flat, 0.5, `wall ${W[i]}: gauge face turned to the cell`);
  });
});

// Builds night 2 after the watch state was left dirty by an earlier night 2.
function buildNight2() {
  return P.page.evaluate(() => {
    camIdx = 4;
    camOn = true;
    pwr = 7;
    level = 2;
    build();
    return {
      doors: DOORS.map((d) => ({ x: d.x, y: d.y, out: d.out, dir: d.dir, closed: d.closed, p: d.p, solid: grid[d.y][d.x],
        lower: +(d.mesh.position.y - d.mesh.geometry.parameters.height / 2).toFixed(6), inWorld: d.mesh.parent === world })),
      cams: CAMS.map((c) => [c.n, c.x, c.y, c.z, +c.yaw.toFixed(4), +c.pitch.toFixed(4)]),
      watch: [camIdx, camOn, pwr],
      off: OFF,
      screen: !!OFFSCR && OFFSCR.isMesh && OFFSCR.material.map !== null,
    };
  });
}

test('the office: two open shutters hidden above the ceiling in solid door cells, six cameras, fresh power', async () => {
  const o = await buildNight2();
  assert.deepEqual(o.doors, [
    { x: 3, y: 2, out: { x: 4, y: 2 }, dir: { x: 1, y: 0 }, closed: false, p: 0, solid: 1, lower: 3.4, inWorld: true },
    { x: 2, y: 3, out: { x: 2, y: 4 }, dir: { x: 0, y: 1 }, closed: false, p: 0, solid: 1, lower: 3.4, inWorld: true },
  ]);
  const room = -0.209;
  assert.deepEqual(o.cams, [
    ['EAST DOOR', 18.6, 2.9, 5.4, 2.3806, -0.2851],
    ['SOUTH DOOR', 18.4, 2.9, 18.6, 1.289, -0.2116],
    ['NURSERY HALL', 25, 3, 5, -2.3562, room],
    ['CRIB ROOM', 25, 3, 25, -2.3562, room],
    ['PLAY CORNER', 45, 3, 5, -2.3562, room],
    ['STORAGE', 45, 3, 45, -2.3562, room],
  ]);
  assert.deepEqual(o.watch, [0, false, 100]);
  assert.deepEqual(o.off, { x: 9.5, z: 9.5 });
  assert.ok(o.screen);
  assert.equal(await H.errors(P.page), '');
});

test("the child's drawing hides the name until it is revealed", async () => {
  const lines = await P.page.evaluate(() => {
    const real = CanvasRenderingContext2D.prototype.fillText;
    const keep = NAMEOK;
    const seen = [];
    CanvasRenderingContext2D.prototype.fillText = function (s, ...a) { seen.push(s); return real.call(this, s, ...a); };
    try {
      return [false, true].map((ok) => {
        NAMEOK = ok;
        seen.length = 0;
        level = 2;
        build();
        return seen.filter((s) => /7 yrs/.test(s));
      });
    } finally {
      CanvasRenderingContext2D.prototype.fillText = real;
      NAMEOK = keep;
    }
  });
  assert.deepEqual(lines, [['???, 7 yrs'], ['Alex, 7 yrs']]);
});

// The wing's rooms: 4 x 4 rooms of 16 units from corners (1 + 5 rx) * 4; (0, 0) is the office.
test('the fifteen rooms around the office are furnished and nothing lands in the office or between rooms', async () => {
  const r = await P.page.evaluate(() => {
    const before = world.children.length;
    furnishRooms();
    const added = world.children.slice(before);
    const rooms = {};
    const stray = [];
    for (const o of added) {
      const rx = Math.floor((o.position.x / 4 - 1) / 5), ry = Math.floor((o.position.z / 4 - 1) / 5);
      const lx = o.position.x - (1 + 5 * rx) * 4, lz = o.position.z - (1 + 5 * ry) * 4;
      if (rx < 0 || ry < 0 || rx > 3 || ry > 3 || lx < 0 || lz < 0 || lx > 16 || lz > 16 || (rx === 0 && ry === 0)) stray.push([o.position.x, o.position.z]);
      else rooms[rx + ',' + ry] = (rooms[rx + ',' + ry] || 0) + 1;
    }
    // The play corner's big teddy: the room's yaw, and its body still slumped.
    const big = added.find((o) => Math.abs(o.scale.x - 2.3) < 1e-9);
    return { rooms: Object.keys(rooms).length, stray, bigYaw: big.rotation.y, bigTilt: Math.abs(big.children[0].rotation.x) + Math.abs(big.children[0].rotation.z) };
  });
  assert.equal(r.rooms, 15);
  assert.deepEqual(r.stray, []);
  assert.equal(r.bigYaw, 3.6);
  assert.ok(r.bigTilt > 0);
});

const PROP_LOOKS = [
  ['crib-shelf', () => { const g = new THREE.Group(); const a = mkCrib(); a.rotation.y = 0.3; a.position.x = -0.9; const b = mkToyShelf(); b.position.set(1, 0, -0.6); g.add(a, b); return g; }, [0.4, 1.5, 2.8], [0, 0.7, 0]],
  ['nursery', () => { const g = new THREE.Group(); const t = mkTeddy(); t.position.set(-0.8, 0, 0.4); const h = mkRockingHorse(); h.position.set(0.7, 0, 0); h.rotation.y = -0.6; const b = mkBlocks(); b.position.set(-0.2, 0, 1); g.add(t, h, b); return g; }, [0.2, 1.5, 2.8], [0, 0.5, 0]],
  ['mila', () => { const g = new THREE.Group(); mkMilaTable(g); g.position.y = 0.9; return g; }, [0.9, 1.6, 1.9], [0, 0.9, 0]],
  ['worktable', () => { const t = mkWorkTable(); t.position.set(0, 0, 0); return t; }, [1.2, 1.7, 3.2], [0, 1.0, 0]],
  ['archive', () => { const g = new THREE.Group(); const s = mkShelfBox(); s.position.x = -0.8; const c = mkCrate(); c.position.set(1, 0, 0.6); const b = mkBarrel(); b.position.set(1.6, 0, -0.4); g.add(s, c, b); return g; }, [0.3, 1.6, 3.4], [0, 1.1, 0]],
];

test('props stand out of the dark under the flashlight', async () => {
  for (const [name, mk, eye, at] of PROP_LOOKS) {
    const r = await P.page.evaluate(([mk, eye, at]) => stageLook(eval('(' + mk + ')')(), eye, at, 0), [mk.toString(), eye, at]);
    await H.shot(P.page, `docs/props-${name}.png`);
    assert.ok(r.changed > 0.03 && r.bright > 0.01, `${name}: ${JSON.stringify(r)}`);
  }
  await P.page.evaluate(() => stageOff());
  assert.equal(await H.errors(P.page), '');
});

test('the office from the night-watch seat is lit by its desk lamp alone', async () => {
  const r = await P.page.evaluate(() => {
    stageOff();
    level = 2;
    build();
    for (const el of document.body.children) if (el !== R.domElement) el.style.visibility = 'hidden';
    cam.position.set(OFF.x, 1.6, OFF.z);
    cam.rotation.set(-0.2, (-3 * Math.PI) / 4, 0);
    cam.updateMatrixWorld(true);
    // The watch as the player has it with the monitor down and power left: the game's own office lighting.
    pwr = 100;
    officeLook();
    renderFrame(sc, cam);
    const lum = framePixels();
    let lit = 0;
    for (const v of lum) if (v > 40) lit++;
    return lit / lum.length;
  });
  await H.shot(P.page, 'docs/props-office.png');
  await P.page.evaluate(() => stageOff());
  assert.ok(r > 0.1, `lit share ${r}`);
  assert.equal(await H.errors(P.page), '');
});
