// The six floor plans: fixed cells, the rules for their random cells, and that the exit can be reached.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadWorld, reseed, plan } = require('./world-page');

// The fixed parts of the plans: X wall, . floor (D an office door, still floor here), ? p cells the
// random steps decide.
const DRAWN = {
  2: [
    'XXXXXXXXXXXXXXXXXXXXX', 'X..X.?....?....?....X', 'X..D.?....?....?....X', 'XXDX.?....?....?....X',
    'X....?....?....?....X', 'X????X????X????X????X', 'X....?....?....?....X', 'X....?....?....?....X',
    'X....?....?....?....X', 'X....?....?....?....X', 'X????X????X????X????X', 'X....?....?....?....X',
    'X....?....?....?....X', 'X....?....?....?....X', 'X....?....?....?....X', 'X????X????X????X????X',
    'X....?....?....?....X', 'X....?....?....?....X', 'X....?....?....?....X', 'X....?....?....?....X',
    'XXXXXXXXXXXXXXXXXXXXX',
  ],
  3: [
    'XXXXXXXXXXXXXXXXXXXXX', 'X...................X', 'X.....p.....p....p..X', 'X...................X',
    'X...XXX???????XXXXXXX', 'X...................X', 'X.....p.....p....p..X', 'X...................X',
    'XXXXXXX???????XXX...X', 'X...................X', 'X.....p.....p....p..X', 'X...................X',
    'X...XXX???????XXXXXXX', 'X...................X', 'X.....p.....p....p..X', 'X...................X',
    'XXXXXXX???????XXX...X', 'X...................X', 'X.....p.....p....p..X', 'X...................X',
    'XXXXXXXXXXXXXXXXXXXXX',
  ],
  4: [
    'XXXXXXXXXXXXXXXXXXXXX', 'X...................X', 'X...........X.......X', 'X...........X.......X',
    'X...........X.......X', 'X....X....X.X..X....X', 'X...........X.......X', 'X...................X',
    'X.XXXXX.............X', 'X...................X', 'X....X....X....X....X', 'X...................X',
    'X.............XXXXX.X', 'X.......X...........X', 'X.......X...........X', 'X....X..X.X....X....X',
    'X.......X...........X', 'X.......X...........X', 'X...................X', 'X...................X',
    'XXXXXXXXXXXXXXXXXXXXX',
  ],
  5: [
    'XXXXXXXXXXXXXXXXXXXXX', 'X...................X', 'X...................X', 'X...X...X...X...X...X',
    'X...?...?...?...?...X', 'X...?...?...?...?...X', 'X...?...?...?...?...X', 'X...?...?...?...?...X',
    'X...?...?...?...?...X', 'X...?...?...?...?...X', 'X...?...?...?...?...X', 'X...?...?...?...?...X',
    'X...?...?...?...?...X', 'X...?...?...?...?...X', 'X...?...?...?...?...X', 'X...?...?...?...?...X',
    'X...?...?...?...?...X', 'X...X...X...X...X...X', 'X...................X', 'X...................X',
    'XXXXXXXXXXXXXXXXXXXXX',
  ],
  6: [
    'XXXXXXXXXXXXXXXXXXXXX', 'X...................X', 'X.........X.........X', 'X.........X.........X',
    'X.........X.........X', 'X....X....X....X....X', 'X.........X.........X', 'X...................X',
    'X..XXXXX.....XXXXX..X', 'X...................X', 'X...................X', 'X...................X',
    'X..XXXXX.....XXXXX..X', 'X...................X', 'X.........X.........X', 'X....X....X....X....X',
    'X.........X.........X', 'X.........X.........X', 'X.........X.........X', 'X...................X',
    'XXXXXXXXXXXXXXXXXXXXX',
  ],
};

const SEEDS = Array.from({ length: 40 }, (_, i) => i + 1);

// Cells that differ from the drawing, ignoring the cells it leaves to chance.
function offDrawing(grid, rows) {
  const bad = [];
  rows.forEach((r, y) => [...r].forEach((ch, x) => {
    if (ch === 'X' && grid[y][x] !== 1) bad.push(`(${x},${y}) should be wall`);
    if ((ch === '.' || ch === 'D') && grid[y][x] !== 0) bad.push(`(${x},${y}) should be floor`);
  }));
  return bad;
}

test('nights 2 to 6 match their drawn plans on every seed, and unknown nights get the archive', () => {
  for (const seed of SEEDS) {
    const ctx = loadWorld(seed);
    for (const night of [2, 3, 4, 5, 6]) {
      assert.deepEqual(offDrawing(plan(ctx, night), DRAWN[night]), [], `night ${night}, seed ${seed}`);
    }
    for (const night of [0, 7, 99]) {
      assert.deepEqual(offDrawing(plan(ctx, night), DRAWN[5]), [], `night ${night} as archive, seed ${seed}`);
    }
  }
});

test('random cells follow their night\'s rule', () => {
  const walls = (g, cells) => cells.filter(([x, y]) => g[y][x] === 1).length;
  const span = (n, f) => Array.from({ length: n }, (_, i) => f(i));
  for (const seed of SEEDS) {
    const ctx = loadWorld(seed);
    // Night 2: each four-cell stretch of a wall line between two rooms has at least one doorway.
    const g2 = plan(ctx, 2);
    for (const k of [5, 10, 15]) {
      for (const s0 of [1, 6, 11, 16]) {
        assert.ok(walls(g2, span(4, (i) => [k, s0 + i])) < 4, `column ${k} rows ${s0}+, seed ${seed}`);
        assert.ok(walls(g2, span(4, (i) => [s0 + i, k])) < 4, `row ${k} columns ${s0}+, seed ${seed}`);
      }
    }
    // Night 3: the middle of every wall row is wall but for one gap of two neighbouring cells.
    const g3 = plan(ctx, 3);
    for (const y of [4, 8, 12, 16]) {
      const open = span(7, (i) => 7 + i).filter((x) => g3[y][x] === 0);
      assert.equal(open.length, 2, `row ${y}, seed ${seed}`);
      assert.equal(open[1] - open[0], 1, `row ${y} gap, seed ${seed}`);
    }
    // Night 5: every shelf has one to three gaps, all in rows 4..16.
    const g5 = plan(ctx, 5);
    for (const x of [4, 8, 12, 16]) {
      const gaps = span(15, (i) => 3 + i).filter((y) => g5[y][x] === 0);
      assert.ok(gaps.length >= 1 && gaps.length <= 3, `shelf ${x}, seed ${seed}`);
      assert.ok(gaps.every((y) => y >= 4 && y <= 16), `shelf ${x}, seed ${seed}`);
    }
  }
});

test('night 1 is a maze of every odd cell with pillars and at most 40 shortcuts', () => {
  for (const seed of SEEDS) {
    const g = plan(loadWorld(seed), 1);
    let odd = 0;
    let pillars = 0;
    let links = 0;
    for (let y = 1; y < 20; y++) {
      for (let x = 1; x < 20; x++) {
        if (g[y][x] !== 0) continue;
        if (x % 2 && y % 2) odd++;
        else if (x % 2 === 0 && y % 2 === 0) pillars++;
        else links++;
      }
    }
    assert.equal(odd, 100, `seed ${seed}`);
    assert.equal(pillars, 0, `seed ${seed}`);
    // A tree over 100 cells has 99 links; the rest are shortcuts.
    assert.ok(links >= 99 && links <= 99 + 40, `links ${links}, seed ${seed}`);
  }
});

test('the exit cell can be walked to from the start on every night', () => {
  const ctx = loadWorld();
  for (let seed = 1; seed <= 300; seed++) {
    reseed(ctx, seed);
    for (const night of [1, 2, 3, 4, 5, 6]) {
      const g = plan(ctx, night);
      assert.equal(g[1][1], 0);
      assert.equal(g[19][19], 0);
      const d = ctx.run('flood(1, 1)');
      assert.ok(d[19][19] < 1e9, `night ${night}, seed ${seed}`);
    }
  }
});
