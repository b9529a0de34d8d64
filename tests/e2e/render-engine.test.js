// The page keeps its own lists of what to draw (sorted in place) and sets float, vector and matrix uniforms
// through setters of its own, so a frame leaves less garbage. Neither may change a pixel: every night, from its
// start and from the middle of its map, the play renderer draws exactly what a renderer of the engine's own, with
// the same settings, draws of the same scene.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const { openWorld } = require('./world-scene');

// In the page: night n built, then for each view the bytes that differ between R and a plain engine renderer.
function twinViews() {
  build();
  const gl = R.getContext();
  const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
  const T = new THREE.WebGLRenderer({ antialias: true, stencil: false });
  T.setPixelRatio(1);
  T.setSize(w, h, false);
  for (const k of ['outputEncoding', 'toneMapping', 'toneMappingExposure', 'physicallyCorrectLights']) T[k] = R[k];
  T.shadowMap.enabled = R.shadowMap.enabled;
  T.shadowMap.type = R.shadowMap.type;
  const tg = T.getContext();
  const pixels = (r, c) => {
    // the page's setters take over a program once it is made, as a frame of play does
    if (r === R) {
      r.render(sc, cam);
      unboxUniforms();
    }
    r.render(sc, cam);
    const px = new Uint8Array(w * h * 4);
    c.readPixels(0, 0, w, h, c.RGBA, c.UNSIGNED_BYTE, px);
    return px;
  };
  const view = () => {
    sc.updateMatrixWorld();
    const a = pixels(R, gl), b = pixels(T, tg);
    let off = 0;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) off++;
    return { off, lit: a.some((v) => v > 0) };
  };
  const start = view();
  middleView();
  const mid = view();
  T.dispose();
  T.forceContextLoss();
  return { start, mid };
}

test('every night draws the same pixels through the page\'s lists and uniforms as through the engine\'s', async () => {
  const L = await H.launch();
  const P = await openWorld(L);
  try {
    for (const n of [1, 2, 3, 4, 5, 6]) {
      const r = await P.page.evaluate(`(${H.seedInit})(${4000 + n}); level = ${n}; (${twinViews})()`);
      for (const v of ['start', 'mid']) {
        assert.ok(r[v].lit, `night ${n} ${v}: nothing drawn`);
        assert.equal(r[v].off, 0, `night ${n} ${v}: ${r[v].off} bytes differ from the engine's own drawing`);
      }
    }
    assert.equal(await H.errors(P.page), '');
  } finally {
    await P.close();
    await L.stop();
  }
});
