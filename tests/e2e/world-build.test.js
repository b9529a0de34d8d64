// World assembly in the real page: every night and difficulty builds, places what it must where it must,
// throws the previous night away completely, and puts the player at the start.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const { openWorld } = require('./world-scene');

let L;
let P;

test.before(async () => {
  L = await H.launch();
  P = await openWorld(L);
});

test.after(async () => {
  if (P) await P.close();
  if (L) await L.stop();
});

// Builds night n at difficulty d a few times and returns what each build made.
function census(n, d, runs = 3) {
  return P.page.evaluate(([n, d, runs]) => Array.from({ length: runs }, () => worldCensus(n, d)), [n, d, runs]);
}

const NEED = { 1: 3, 2: 0, 3: 3, 4: 4, 5: 5, 6: 1 };
const BATS = [2, 2, 2, 1, 1];

test('every night at every difficulty builds with its items, exit and walls', async () => {
  for (const n of [1, 2, 3, 4, 5, 6]) {
    for (const d of [0, 1, 2, 3, 4]) {
      for (const c of await census(n, d, 2)) {
        const at = `night ${n}, difficulty ${d}`;
        const want = n === 2 ? {} : { f: NEED[n], b: BATS[d], n: 1, ...(n === 3 ? { x: 2 } : {}) };
        assert.deepEqual(c.types, want, at);
        assert.equal(c.exit, n !== 2, `${at}: exit`);
        // The office's two door cells turn to wall after the walls are raised.
        assert.equal(c.wallInstances, c.wallCells - (n === 2 ? 2 : 0), `${at}: wall instances`);
        assert.deepEqual(c.badProps, [], `${at}: props off the walls`);
        assert.ok(c.props > 0, `${at}: some props`);
      }
    }
  }
  assert.equal(await H.errors(P.page), '');
});

// Where fuseCell falls back after its random tries: the left-most cell in the window of the lowest row
// that has one, skipping taken cells.
function fallbackCell(grid, pd, minD, maxD, used) {
  let pick = [1, 1];
  for (let y = 1; y < 20; y++) {
    for (let x = 1; x < 20; x++) {
      const v = pd[y][x];
      if (grid[y][x] === 0 && v >= minD && v <= maxD && !used.some((u) => u[0] === x && u[1] === y)) {
        pick = [x, y];
        break;
      }
    }
  }
  return pick;
}

test('items keep their distances from the start and from each other', async () => {
  for (const n of [1, 3, 4, 5, 6]) {
    for (const c of await census(n, 1, 4)) {
      const placed = [[1, 1]];
      for (const it of c.items) {
        const at = `night ${n}: ${it.t} at (${it.cell})`;
        const [lo, hi] = it.t === 'n' ? [10, c.fmax] : it.t === 'b' ? [5, Math.min(24, c.fmax)] : [8, c.fmax];
        assert.ok(it.d >= lo && it.d <= hi, `${at}, ${it.d} steps from the start`);
        const crowded = placed.some((u) => Math.abs(u[0] - it.cell[0]) + Math.abs(u[1] - it.cell[1]) < 4);
        // Crowding is allowed only where the random tries ran out.
        if (crowded) assert.deepEqual(it.cell, fallbackCell(c.grid, c.pd, lo, hi, placed), `${at} crowds another item`);
        if (it.t !== 'n') placed.push(it.cell);
      }
    }
  }
});

test('night 3 valves hang against a wall facing into their cell; night 5 has one key of each colour', async () => {
  for (const c of await census(3, 1, 4)) {
    const valves = c.items.filter((i) => i.t === 'f' || i.t === 'x');
    assert.deepEqual(valves.map((v) => v.t), ['f', 'f', 'f', 'x', 'x']);
    for (const v of valves) {
      assert.ok(v.fixed && Math.abs(v.y - 1.25) < 1e-9, 'fixed at 1.25');
      assert.ok(v.wallBehind, `valve at (${v.cell}) has a wall behind it`);
    }
    assert.equal(c.valvePipes, 5);
  }
  for (const c of await census(5, 1, 2)) {
    assert.deepEqual(c.items.filter((i) => i.t === 'f').map((i) => i.kid), [0, 1, 2, 3, 4]);
    assert.equal(new Set(c.keyColours).size, 5);
  }
  const [mila] = (await census(6, 1, 1))[0].items.filter((i) => i.t === 'f');
  assert.ok(mila.fixed && Math.abs(mila.y - 0.9) < 1e-9);
});

test('the player starts at the start cell facing open floor, or in the office on night 2', async () => {
  for (const n of [1, 1, 1, 1, 2, 3, 4, 5, 6]) {
    const [c] = await census(n, 1, 1);
    const at = `night ${n}`;
    if (n === 2) {
      assert.deepEqual(c.cam, [9.5, 1.6, 9.5], at);
      assert.ok(Math.abs(c.yaw + (3 * Math.PI) / 4) < 1e-9, at);
    } else {
      assert.deepEqual(c.cam, [6, 1.6, 6], at);
      assert.equal(c.yaw, c.eastOpen ? -Math.PI / 2 : Math.PI, at);
    }
    assert.equal(c.bat, n === 1 ? 1 : 0.75, at);
    assert.equal(c.pitch, 0, at);
  }
});

test('building night after night disposes the old world and leaks no geometry or texture', async () => {
  const r = await P.page.evaluate(() => {
    const cycle = [1, 2, 3, 4, 5, 6, 6, 2];
    const out = [];
    // The first round paints the cached textures and makes the post chain's targets; then two rounds to compare.
    for (const round of [0, 1, 2]) {
      for (const n of cycle) {
        const old = world;
        level = n;
        build();
        // As a night starts: the warm-up uploads what the night may show later, such as night 6's spare webs.
        warmNight();
        renderFrame(sc, cam);
        const geos = new Set();
        sc.traverse((o) => { if (o.geometry) geos.add(o.geometry); });
        out.push({ round, n, stale: sc.children.includes(old), worlds: sc.children.filter((o) => o === world).length,
          mem: { ...R.info.memory }, geos: geos.size });
      }
    }
    return out;
  });
  const rounds = [1, 2].map((k) => r.filter((s) => s.round === k));
  for (const s of r) {
    assert.equal(s.stale, false, `night ${s.n}: the old world left the scene`);
    assert.equal(s.worlds, 1);
    // Nothing beyond what the scene holds now (plus the post chain's own quads) stays on the GPU.
    assert.ok(s.mem.geometries <= s.geos + 4, `night ${s.n}: ${s.mem.geometries} geometries for ${s.geos} in the scene`);
  }
  // Night 6's random furniture and units use a varying number of textures, so rounds are compared where each
  // ends, on the same night: a texture left behind by any night shows there as growth.
  const ends = rounds.map((k) => k[k.length - 1].mem.textures);
  assert.equal(ends[1], ends[0], `textures after each round: ${ends}`);
  assert.equal(await H.errors(P.page), '');
});

test('building the same night again reuses its shader programs: nothing is compiled anew', async () => {
  const r = await P.page.evaluate(() => {
    const gl = R.getContext();
    const link = gl.linkProgram.bind(gl);
    const random = Math.random;
    let links = 0;
    let seed = 0;
    // The same seed for both builds, so both worlds are made of the same materials.
    const build6 = () => {
      seed = 12345;
      level = 6;
      build();
      renderFrame(sc, cam);
    };
    Math.random = () => ((seed = (seed * 16807) % 2147483647) - 1) / 2147483646;
    gl.linkProgram = (p) => { links++; link(p); };
    try {
      build6();
      const first = links;
      links = 0;
      build6();
      return { first, again: links };
    } finally {
      Math.random = random;
      gl.linkProgram = link;
    }
  });
  // A long stall on a slow GPU when every program of the night was dropped and compiled again.
  assert.equal(r.again, 0, `programs linked on the second build (the first build linked ${r.first})`);
});

// The passage cells of a grid as the rule reads them: inside 2..18, column + row >= 14, floor, with
// walls on two opposite sides and floor on the other two.
function passages(grid) {
  const wall = (x, y) => grid[y][x] === 1;
  const out = new Set();
  for (let y = 2; y <= 18; y++) {
    for (let x = 2; x <= 18; x++) {
      if (wall(x, y) || x + y < 14) continue;
      const lr = wall(x - 1, y) && wall(x + 1, y) && !wall(x, y - 1) && !wall(x, y + 1);
      const ud = wall(x, y - 1) && wall(x, y + 1) && !wall(x - 1, y) && !wall(x + 1, y);
      if (lr || ud) out.add(`${x},${y}`);
    }
  }
  return out;
}

// Webs in the order laid: first passages at least 5 cells apart until no passage is left that far from
// them (or n are laid), then free cells (column + row >= 12) at least 4 cells from every web before.
function checkWebs(at, n, nets, grid) {
  const cand = passages(grid);
  const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);
  assert.equal(nets.length, n, at);
  let k = 0;
  while (k < nets.length && cand.has(`${nets[k][0]},${nets[k][1]}`) &&
    nets.slice(0, k).every((w) => dist(w, nets[k]) >= 5)) k++;
  if (k < n) {
    const left = [...cand].map((c) => c.split(',').map(Number)).filter((c) => nets.slice(0, k).every((w) => dist(w, c) >= 5));
    assert.deepEqual(left, [], `${at}: a passage was left for a free cell (webs ${JSON.stringify(nets)})`);
  }
  nets.forEach(([x, y, inWorld, fade], i) => {
    assert.ok(grid[y][x] === 0 && x + y >= 12 && inWorld && fade === 1, `${at}: web at (${x}, ${y})`);
    for (let j = 0; j < i; j++) assert.ok(dist(nets[i], nets[j]) >= 4, `${at}: webs ${j} and ${i} closer than 4 cells`);
  });
  return k;
}

test('preNets lays its webs across passages first, 5 cells apart, then on free cells', async () => {
  // Real layouts, and a hall split by a wall with gaps at columns 6, 9 and 14 of row 10: the webs must
  // take the gap at 14 and one of 6 and 9 (3 cells apart), then three free cells.
  const r = await P.page.evaluate(() => {
    const laid = () => NETS.map((w) => [Math.floor(w.x / S), Math.floor(w.z / S), w.m.parent === world, w.fade]);
    const runs = [];
    for (let i = 0; i < 6; i++) {
      level = 6;
      build();
      NETS.length = 0;
      preNets(i % 2 ? 4 : 5);
      runs.push({ at: `layout ${i}`, n: i % 2 ? 4 : 5, nets: laid(), grid: grid.map((row) => row.slice()) });
    }
    for (let i = 0; i < 4; i++) {
      for (let y = 0; y < N; y++) {
        for (let x = 0; x < N; x++) grid[y][x] = x === 0 || y === 0 || x === N - 1 || y === N - 1 || (y === 10 && ![6, 9, 14].includes(x)) ? 1 : 0;
      }
      NETS.length = 0;
      preNets(5);
      runs.push({ at: `split hall ${i}`, n: 5, nets: laid(), grid: grid.map((row) => row.slice()) });
    }
    return runs;
  });
  for (const { at, n, nets, grid } of r) {
    const k = checkWebs(at, n, nets, grid);
    if (at.startsWith('split')) {
      assert.equal(k, 2, `${at}: ${JSON.stringify(nets)}`);
      assert.deepEqual(nets.slice(0, 2).map((w) => w[1]), [10, 10], at);
      assert.ok(nets.slice(0, 2).some((w) => w[0] === 14), at);
    }
  }
});

// In the page: everything a build placed, as text: each object's kind, place and turn, the sum of its
// geometry's points (joined furniture keeps its places only there) and of its instances' matrices.
function layoutPrint() {
  const f = (v) => v.toFixed(4);
  const sum = (a) => { let s = 0; for (let i = 0; i < a.length; i++) s += a[i]; return f(s); };
  const out = [JSON.stringify(grid)];
  world.traverse((o) => {
    const p = o.position, r = o.rotation;
    let line = `${o.type} ${[p.x, p.y, p.z, r.x, r.y, r.z].map(f).join(' ')}`;
    if (o.geometry && o.geometry.attributes.position) line += ` geo ${sum(o.geometry.attributes.position.array)}`;
    if (o.isInstancedMesh) line += ` inst ${o.count} ${sum(o.instanceMatrix.array)}`;
    out.push(line);
  });
  return out;
}

test('a seeded night lays out the same whether or not its textures were painted before', async () => {
  // A fresh page paints a night's walls, floor and unit surfaces inside its first build; the menu's rotation
  // may have painted them already. Either way the same seed must give the same night.
  for (const n of [1, 2, 3, 4, 5, 6]) {
    const r = await P.page.evaluate(`(() => {
      const print = ${layoutPrint};
      const seeded = (unpainted) => {
        (${H.seedInit})(${4000 + n});
        level = ${n};
        if (unpainted) for (const k in TXC) delete TXC[k];
        build();
        return print();
      };
      return { fresh: seeded(true), again: seeded(false) };
    })()`);
    const at = r.fresh.findIndex((line, i) => line !== r.again[i]);
    assert.ok(at < 0 && r.fresh.length === r.again.length,
      `night ${n}: ${r.fresh.length} and ${r.again.length} objects, first differing: ${r.fresh[at]} | ${r.again[at]}`);
  }
  assert.equal(await H.errors(P.page), '');
});
