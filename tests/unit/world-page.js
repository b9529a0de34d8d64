// Loads the grid and the layouts with the core files they read, under a seeded Math, and builds
// small grids for the tests of the spatial queries.
'use strict';
const { loadPage, seededMath } = require('./load');

const FILES = ['core/util.js', 'core/tables.js', 'core/state.js', 'core/options.js', 'world/grid.js', 'world/layouts.js'];

function loadWorld(seed = 1) {
  return loadPage(FILES, { Math: seededMath(seed) });
}

// Starts the context's random sequence again from another seed.
function reseed(ctx, seed) {
  ctx.Math = seededMath(seed);
}

// The plan genGrid makes for `night`.
function plan(ctx, night) {
  ctx.run(`level = ${night}; genGrid()`);
  return ctx.get('grid');
}

// Puts a grid made from 21 strings in place, drawn as buildWalls draws it, and clears the start field: 'X' a
// wall, 'D' a doorway that is wall to walkers but drawn open (the office's door cells), anything else floor.
function setMap(ctx, rows) {
  ctx.grid_ = rows.map((r) => [...r].map((ch) => (ch === 'X' || ch === 'D' ? 1 : 0)));
  ctx.drawn_ = rows.flatMap((r) => [...r].map((ch) => (ch === 'X' ? 1 : 0)));
  ctx.run('grid = grid_; PD = null; DRAWN_WALL.set(drawn_)');
}

// An open hall with the outer ring of wall, the given interior wall cells [[x, y], ...] and doorways.
function hall(ctx, walls = [], doors = []) {
  const has = (cells, x, y) => cells.some(([cx, cy]) => cx === x && cy === y);
  const rows = [];
  for (let y = 0; y < 21; y++) {
    let r = '';
    for (let x = 0; x < 21; x++) {
      const ring = x === 0 || y === 0 || x === 20 || y === 20;
      r += ring || has(walls, x, y) ? 'X' : has(doors, x, y) ? 'D' : '.';
    }
    rows.push(r);
  }
  setMap(ctx, rows);
}

// A unit record as step sees it: a model group with a position and a heading.
function unit(x, z, yaw = 0) {
  return { g: { position: { x, z }, rotation: { y: yaw } }, d: null, dt: '' };
}

module.exports = { loadWorld, reseed, plan, setMap, hall, unit };
