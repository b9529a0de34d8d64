// What the page benchmarks share: the launcher and one page around a measurement, percentiles, and a
// page-side frame timer.
'use strict';
const H = require('../tests/e2e/harness');

function pct(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

// Page-side, added with addScriptTag: stops the game's loop, sets tier t, runs setup, then times `frames`
// animation frames (each: step(), the dust, drawing) after `warm` unmeasured ones, waiting each draw out
// with a one-pixel read-back.
const framesFn = String.raw`
function benchFrames(t, frames, warm, setup, step) {
  state = 'exited';
  GFX.tier = t;
  GFX.auto = false;
  gfxApply(true);
  setup();
  const gl = R.getContext();
  const px = new Uint8Array(4);
  const times = [];
  return new Promise((done) => {
    let k = 0;
    function frame(now) {
      const t0 = performance.now();
      if (step) step();
      dustTick(now);
      renderFrame(sc, cam);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
      if (k++ >= warm) times.push(performance.now() - t0);
      if (times.length < frames) requestAnimationFrame(frame);
      else done({ times, chain: POST.ok, pr: R.getPixelRatio(), label: GT[t].n });
    }
    requestAnimationFrame(frame);
  });
}
`;

// Starts the launcher and a page with `opts`, runs body(page), fails on any page error, and always cleans up.
// A failure sets the exit code, so `make bench` reports it.
function runBench(opts, body) {
  (async () => {
    const L = await H.launch();
    try {
      const P = await H.openPage(L, opts);
      try {
        await body(P.page);
        const err = await H.errors(P.page);
        if (err) throw new Error(`page error: ${err}`);
      } finally {
        await P.close();
      }
    } finally {
      await L.stop();
    }
  })().catch((e) => {
    console.error(e);
    process.exitCode = 1;
  });
}

module.exports = { pct, framesFn, runBench };
