#!/usr/bin/env node
// World bench: how long build() takes for each night (the first build, which paints the night's textures,
// and the median of five more), the draw calls and triangles of one frame from each night's start and from
// the middle of its map with the flashlight's shadows on, and the shader programs linked by then, all in one
// run at 640x360 on the software rasteriser.
'use strict';
const { runBench } = require('./common');
const { censusFn } = require('../tests/e2e/world-scene');

const AGAIN = 5;

// In the page: builds each night, times it, and draws one frame of its start straight to the canvas.
function measure(again) {
  state = 'exited';
  const out = [];
  for (const n of [1, 2, 3, 4, 5, 6]) {
    level = n;
    let t0 = performance.now();
    build();
    const first = performance.now() - t0;
    const times = [];
    for (let i = 0; i < again; i++) {
      t0 = performance.now();
      build();
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    const start = sceneCalls();
    middleView();
    const mid = sceneCalls();
    out.push({ night: n, firstMs: first, buildMs: times[times.length >> 1], start, mid, programs: R.info.programs.length });
  }
  return out;
}

runBench({ storage: { kw: '1', kw_j6: '2' } }, async (page) => {
  await page.addScriptTag({ content: censusFn });
  const rows = await page.evaluate(measure, AGAIN);
  console.log('world: build() per night; draw calls and triangles of one frame from the start and from the middle (640x360, software WebGL)');
  console.log('night  first build ms  build ms (median)  start calls  start triangles  middle calls  middle triangles  programs');
  const col = (v, w) => String(v).padStart(w);
  for (const r of rows) {
    console.log(`${col(r.night, 5)}  ${col(r.firstMs.toFixed(1), 14)}  ${col(r.buildMs.toFixed(1), 17)}  ${col(r.start.calls, 11)}  ` +
      `${col(r.start.triangles, 15)}  ${col(r.mid.calls, 12)}  ${col(r.mid.triangles, 16)}  ${col(r.programs, 8)}`);
  }
});
