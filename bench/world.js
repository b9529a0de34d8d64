#!/usr/bin/env node
// World bench: how long build() takes for each night (the first build, which paints the night's textures,
// and the median of five more), and the draw calls and triangles of one frame from each night's start
// with the flashlight's shadows on, all in one run at 640x360 on the software rasteriser.
'use strict';
const { runBench } = require('./common');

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
    R.render(sc, cam);
    const { calls, triangles } = R.info.render;
    out.push({ night: n, firstMs: first, buildMs: times[times.length >> 1], calls, triangles });
  }
  return out;
}

runBench({ storage: { kw: '1', kw_j6: '2' } }, async (page) => {
  const rows = await page.evaluate(measure, AGAIN);
  console.log('world: build() per night, one frame from the start (640x360, software WebGL)');
  console.log('night  first build ms  build ms (median)  draw calls  triangles');
  for (const r of rows) {
    console.log(`${String(r.night).padStart(5)}  ${r.firstMs.toFixed(1).padStart(14)}  ${r.buildMs.toFixed(1).padStart(17)}  ${String(r.calls).padStart(10)}  ${String(r.triangles).padStart(9)}`);
  }
});
