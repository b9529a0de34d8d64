// The spatial queries on the grid: walls, sliding movement, line of sight, distance fields, a unit's
// walk and the random cell pickers.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadWorld, reseed, plan, hall, unit } = require('./world-page');

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;
// The occlusion test as the page asks it: the viewer and the box through its scratch array.
function hidden(ctx, ...q) {
  ctx.get('HIDE_Q').set(q);
  return ctx.hiddenQ();
}

test('points outside the grid or inside a wall cell are solid', () => {
  const ctx = loadWorld();
  hall(ctx, [[5, 5]]);
  const cases = [
    [-0.01, 10, true], [10, -0.01, true], [84, 10, true], [10, 84, true], [83.9, 10, true],
    [6, 6, false], [4, 4, false], [79.99, 79.99, false],
    [20, 20, true], [23.99, 23.99, true], [24, 22, false],
  ];
  for (const [x, z, want] of cases) assert.equal(ctx.solid(x, z), want, `solid(${x}, ${z})`);
});

test('move slides along walls axis by axis and never creeps into them', () => {
  const ctx = loadWorld();
  hall(ctx, [[5, 5]]); // wall cell spans x 20..24, z 20..24
  const cases = [
    // [from, push, to]
    [[10, 10], [0.3, -0.2], [10.3, 9.8], 'open floor'],
    [[19.5, 22], [0.3, 0.2], [19.5, 22.2], 'x blocked, z still applied'],
    [[22, 19.5], [0.2, 0.3], [22.2, 19.5], 'z blocked, x kept'],
    [[19.5, 19.5], [0.3, 0.3], [19.8, 19.5], 'corner: x passes beside it, z blocked'],
    [[4.5, 10], [-0.2, 0], [4.5, 10], 'outer wall'],
    [[19.3, 22], [0.35, 0], [19.3, 22], 'no partial step up to a wall'],
    [[19.5, 25.5], [0.3, 0], [19.8, 25.5], 'probe misses the wall below the body'],
  ];
  for (const [[x, z], [dx, dz], [ex, ez], why] of cases) {
    const o = { x, z };
    ctx.move(o, dx, dz, 0.4);
    assert.ok(near(o.x, ex) && near(o.z, ez), `${why}: got (${o.x}, ${o.z})`);
  }
});

test('line of sight is blocked by walls between the points, never at 1.2 or less', () => {
  const ctx = loadWorld();
  hall(ctx, [[5, 5]]);
  const cases = [
    [[10, 22], [30, 22], false, 'through the wall cell'],
    [[10, 10], [30, 10], true, 'open hall'],
    [[19.5, 22], [24.5, 22], false, 'short but past a full cell of wall'],
    [[19.5, 22], [20.7, 22], true, '1.2 apart, end inside the wall'],
    [[22, 22], [22, 22], true, 'a point inside a wall and itself'],
    [[21, 21], [21.8, 21.8], true, 'both ends inside the wall, close'],
  ];
  for (const [[ax, az], [bx, bz], want, why] of cases) assert.equal(ctx.los(ax, az, bx, bz), want, why);
});

test('a box is hidden only when walls nearer than it cover all of it, seen from a point', () => {
  const ctx = loadWorld();
  const cases = [
    // [interior walls, viewer, box [x0, z0, x1, z1], hidden, why]; cell (5, 5) spans x 20..24, z 20..24
    [[[5, 5]], [10, 22], [26, 21, 27, 23], true, 'straight behind one wall'],
    [[[5, 5]], [10, 22], [24.5, 21, 25, 23], true, 'just past the wall\'s farthest corner'],
    [[[5, 5]], [10, 22], [23, 21, 25, 23], false, 'reaching into the wall cell'],
    [[[5, 5]], [10, 22], [26, 17, 27, 19], false, 'partly beside the wall'],
    [[[5, 5]], [10, 22], [14, 21, 15, 23], false, 'in front of the wall'],
    [[[5, 5]], [30, 22], [14, 21, 15, 23], true, 'the same box seen from the other side'],
    [[[5, 5]], [16, 22], [10, 21, 11, 23], false, 'behind the viewer, the wall ahead'],
    [[[5, 4], [5, 6]], [10, 22], [26, 21, 27, 23], false, 'through the gap between two walls'],
    [[[5, 4], [5, 5]], [10, 20], [26, 19, 27, 21], true, 'behind two walls meeting where the box is centred'],
    [[[5, 5]], [26.5, 22], [26, 21, 27, 23], false, 'the viewer inside the box'],
  ];
  for (const [walls, [px, pz], box, want, why] of cases) {
    hall(ctx, walls);
    assert.equal(hidden(ctx, px, pz, ...box), want, why);
  }
});

// The office's doors: cells that stop a walker but were drawn open, so nothing behind them is hidden.
test('a doorway drawn open hides nothing, and still stops walkers and sight lines', () => {
  const ctx = loadWorld();
  // Column 5 walled from end to end but for its doorway at (5, 5), which spans x 20..24, z 20..24.
  const wall = [];
  for (let y = 1; y < 20; y++) if (y !== 5) wall.push([5, y]);
  hall(ctx, wall, [[5, 5]]);
  const cases = [
    // [viewer, box [x0, z0, x1, z1], why]
    [[10, 22], [26, 21, 27, 23], 'straight through the doorway'],
    [[10, 22], [24.2, 21.5, 24.8, 22.5], 'just past the doorway'],
    [[10, 18], [26, 23, 27, 25], 'slanting through it'],
  ];
  for (const [[px, pz], box, why] of cases) assert.equal(hidden(ctx, px, pz, ...box), false, why);
  assert.equal(hidden(ctx, 10, 14, 26, 13, 27, 15), true, 'the drawn wall beside it still hides');
  assert.equal(ctx.solid(22, 22), true);
  assert.equal(ctx.los(10, 22, 30, 22), false);
  assert.equal(ctx.flood(1, 1)[5][6], 1e9, 'nothing walks through the doorway');
});

test('flood counts steps over floor; a wall target gets 0 and its floor neighbours 1', () => {
  const ctx = loadWorld();
  hall(ctx, [[5, 5], [6, 5], [4, 5]]);
  const d = ctx.flood(5, 5);
  assert.equal(d[5][5], 0);
  assert.equal(d[4][5], 1);
  assert.equal(d[6][5], 1);
  assert.equal(d[5][6], 1e9, 'wall neighbour');
  assert.equal(d[0][0], 1e9, 'outer ring');
  const open = ctx.flood(1, 1);
  assert.equal(open[1][19], 18);
  assert.equal(open[19][19], 36);
  assert.equal(open[6][5], 9, 'round the end of the wall row');
  assert.equal(open[5][5], 1e9, 'walls are never reached');
});

// A field by hand: the unit's cell (10, 10) at 9 and its neighbours as given, stored under the key of
// target (1, 1) so that step walks on it instead of flooding.
function walkOnField(ctx, around) {
  const f = Array.from({ length: 21 }, () => new Array(21).fill(50));
  f[10][10] = 9;
  const [px, mx, py, my] = around;
  f[10][11] = px;
  f[10][9] = mx;
  f[11][10] = py;
  f[9][10] = my;
  const e = unit(42, 42);
  e.d = f;
  e.dt = '1,1';
  ctx.step(e, 1, 1, 0.05, 1);
  const p = e.g.position;
  return [Math.sign(Math.round((p.x - 42) * 1e6)), Math.sign(Math.round((p.z - 42) * 1e6))];
}

test('step goes strictly downhill; ties go +x, then -x, then +y, then -y', () => {
  const ctx = loadWorld();
  hall(ctx);
  const cases = [
    [[5, 5, 5, 5], [1, 0]],
    [[50, 5, 5, 5], [-1, 0]],
    [[50, 50, 5, 5], [0, 1]],
    [[50, 50, 50, 5], [0, -1]],
    [[5, 4, 5, 5], [-1, 0]],
    [[6, 6, 6, 3], [0, -1]],
    [[50, 50, 50, 50], [0, 0]],
  ];
  for (const [around, dir] of cases) assert.deepEqual(walkOnField(ctx, around), dir, `neighbours ${around}`);
});

test('a unit inside a wall is put on the nearest floor cell first, ties in row order', () => {
  const ctx = loadWorld();
  const block = [];
  for (let y = 4; y <= 6; y++) for (let x = 4; x <= 6; x++) block.push([x, y]);
  hall(ctx, block);
  const e = unit(5 * 4 + 1.3, 5 * 4 + 2.9); // inside cell (5, 5)
  ctx.step(e, 10, 10, 0.05, 0);
  // (5, 3), (3, 5), (7, 5) and (5, 7) are all 2 away; (5, 3) comes first.
  assert.deepEqual([e.g.position.x, e.g.position.z], [22, 14]);
});

test('a unit with an unreachable target settles on its own cell centre and never arrives', () => {
  const ctx = loadWorld();
  hall(ctx, [[14, 15], [16, 15], [15, 14], [15, 16]]);
  const e = unit(9.1, 10.7);
  for (let i = 0; i < 200; i++) assert.equal(ctx.step(e, 15, 15, 0.05, 3), false);
  assert.ok(near(e.g.position.x, 10) && near(e.g.position.z, 10));
});

test('step caps the frame at 0.12 s and never overshoots its goal', () => {
  const ctx = loadWorld();
  hall(ctx);
  const e = unit(42, 42);
  ctx.step(e, 15, 10, 1, 2);
  assert.ok(near(e.g.position.x, 42.24) && near(e.g.position.z, 42), `moved to ${e.g.position.x}`);
  const f = unit(42, 42);
  ctx.step(f, 11, 10, 1, 100); // the goal is the next cell's centre, 4 away
  assert.ok(near(f.g.position.x, 46));
});

test('arrival: within 0.4 of the target centre, never while chasing a world point', () => {
  const ctx = loadWorld();
  hall(ctx);
  const cases = [
    // [unit x, z, world point or null, arrived]
    [42.35, 42, null, true],
    [42, 42, null, true],
    [42.45, 42, null, false],
    [42, 42, [43, 43], false],
    [43, 43, [43, 43], false],
  ];
  for (const [x, z, wp, want] of cases) {
    const e = unit(x, z);
    const got = wp ? ctx.step(e, 10, 10, 0.01, 1, wp[0], wp[1]) : ctx.step(e, 10, 10, 0.01, 1);
    assert.equal(got, want, `from (${x}, ${z}) ${wp ? 'chasing' : ''}`);
  }
  // A chase heads for the world point once the next cell is the target.
  const e = unit(42, 42);
  ctx.step(e, 10, 10, 0.1, 1, 44, 42);
  assert.ok(e.g.position.x > 42 && near(e.g.position.z, 42));
});

test('step turns toward its goal at 12 per second, the short way round', () => {
  const ctx = loadWorld();
  hall(ctx);
  const e = unit(42, 42, 3);
  ctx.step(e, 10, 11, 0.05, 1); // goal straight down +z: heading 0
  assert.ok(near(e.g.rotation.y, 3 - 3 * 0.6, 1e-6), `heading ${e.g.rotation.y}`);
  const w = unit(42, 42, 3);
  ctx.step(w, 10, 9, 0.05, 1); // goal toward -z: heading pi, 0.14 away across the wrap
  assert.ok(near(w.g.rotation.y, 3 + (Math.PI - 3) * 0.6, 1e-6), `heading ${w.g.rotation.y}`);
  const r = unit(42, 42, -3);
  ctx.step(r, 10, 9, 0.05, 1); // from -3 the short way to pi is downward through -pi
  assert.ok(r.g.rotation.y < -3, `heading ${r.g.rotation.y}`);
  const s = unit(42, 42, 1);
  ctx.step(s, 10, 10, 0.05, 1); // already on the goal
  assert.equal(s.g.rotation.y, 1);
});

test('the field is kept per target and filled again when the target changes or is cleared', () => {
  const ctx = loadWorld();
  hall(ctx);
  const e = unit(10, 10);
  ctx.step(e, 7, 12, 0.01, 1);
  const first = e.d;
  assert.equal(e.dt, '7,12');
  ctx.step(e, 7, 12, 0.01, 1);
  assert.equal(e.d, first);
  ctx.step(e, 12, 7, 0.01, 1);
  // refilled in place as the target moves: nothing of the old target's field may stay
  assert.deepEqual(e.d, ctx.flood(12, 7));
  assert.equal(e.d[7][12], 0);
  assert.equal(e.dt, '12,7');
  e.d = null;
  ctx.step(e, 12, 7, 0.01, 1);
  assert.ok(e.d);
});

test('far, freeCell and roamCell keep to their cells', () => {
  const ctx = loadWorld();
  for (let seed = 1; seed <= 30; seed++) {
    reseed(ctx, seed);
    for (const night of [1, 2, 3, 4, 5, 6]) {
      const g = plan(ctx, night);
      for (let i = 0; i < 20; i++) {
        const [x, y] = ctx.far();
        assert.ok(g[y][x] === 0 && x + y >= 22, `far (${x}, ${y})`);
        const [fx, fy] = ctx.freeCell();
        assert.ok(g[fy][fx] === 0 && fx + fy >= 14, `freeCell (${fx}, ${fy})`);
        const [bx, by] = ctx.freeCell(8, 12);
        assert.ok(g[by][bx] === 0 && bx + by >= 8 && bx + by <= 12, `freeCell(8, 12) (${bx}, ${by})`);
      }
    }
    const g = plan(ctx, 2);
    for (let i = 0; i < 50; i++) {
      const [x, y] = ctx.roamCell();
      const inRoom = (x - 1) % 5 < 4 && (y - 1) % 5 < 4;
      assert.ok(g[y][x] === 0 && inRoom && !(x < 5 && y < 5), `roamCell (${x}, ${y})`);
    }
  }
  // Only the exit cell qualifies for far.
  const rows = [];
  for (let y = 0; y < 21; y++) rows.push([...Array(21)].map((_, x) => x === 0 || y === 0 || x === 20 || y === 20 || x + y >= 22).map((w) => (w ? 'X' : '.')).join(''));
  rows[19] = rows[19].slice(0, 19) + '.' + rows[19].slice(20);
  require('./world-page').setMap(ctx, rows);
  assert.deepEqual([...ctx.far()], [19, 19]);
});

test('fuseCell keeps its window, spacing and test, and falls back to the lowest row', () => {
  const ctx = loadWorld();
  for (let seed = 1; seed <= 30; seed++) {
    reseed(ctx, seed);
    const g = plan(ctx, 3);
    const d = ctx.pdist();
    const byWall = (x, y) => g[y][x + 1] + g[y][x - 1] + g[y + 1][x] + g[y - 1][x] > 0;
    const used = [[1, 1]];
    for (let i = 0; i < 6; i++) {
      const c = ctx.fuseCell(8, 40, used, byWall);
      const [x, y] = c;
      assert.ok(d[y][x] >= 8 && d[y][x] <= 40 && byWall(x, y), `seed ${seed}: (${x}, ${y}) at ${d[y][x]}`);
      assert.ok(used.every((u) => Math.abs(u[0] - x) + Math.abs(u[1] - y) >= 4), `seed ${seed}: spacing`);
      used.push(c);
    }
  }
  hall(ctx);
  // Nothing lies 99 steps from the start.
  assert.deepEqual([...ctx.fuseCell(99, 120, [])], [1, 1]);
  // Two steps from the start: (3, 1), (2, 2), (1, 3), all too close to the taken (2, 2); the fallback skips
  // the taken cell itself and takes the left-most cell of the lowest row.
  assert.deepEqual([...ctx.fuseCell(2, 2, [[2, 2]])], [1, 3]);
  assert.deepEqual([...ctx.fuseCell(2, 2, [[1, 3], [3, 1]])], [2, 2]);
});
