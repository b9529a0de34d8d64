// The renderer in the real page: a lit scene shows, with and without the post chain, and the chain falls back
// to direct rendering when its modules are missing or it fails while drawing.
'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const { litScene, textureWall, drawAndMeasure } = require('./render-scene');

const SCENE = `${litScene}\n${textureWall}\n${drawAndMeasure}`;

async function open(L, opts = {}) {
  const P = await H.openPage(L, { manualClock: true, ...opts });
  await P.page.addScriptTag({ content: SCENE });
  return P;
}

// Fixes tier t and measures the test corridor with the flashlight on and off.
function measureAt(page, t) {
  return page.evaluate((tier) => {
    GFX.tier = tier;
    GFX.auto = false;
    gfxApply(true);
    litScene();
    spot.intensity = 0;
    const dark = drawAndMeasure();
    spot.intensity = 2.3;
    const lit = drawAndMeasure();
    return { dark, lit, chain: POST.ok };
  }, t);
}

// One launcher serves the pages of these tests; the missing-module test below needs a cache of its own.
describe('with every engine module', () => {
  let L;
  before(async () => { L = await H.launch(); });
  after(async () => { await L.stop(); });

  test('the lit corridor shows through the flashlight, with the chain and without it', async () => {
    const P = await open(L);
    try {
      for (const [tier, chain] of [[0, false], [1, false], [2, true], [3, true]]) {
        const m = await measureAt(P.page, tier);
        assert.equal(m.chain, chain, `tier ${tier} chain`);
        assert.ok(m.lit.lit > 0.01, `tier ${tier}: lit share ${m.lit.lit}`);
        assert.ok(m.lit.mean > 1.5 * m.dark.mean + 0.5, `tier ${tier}: ${m.lit.mean} vs dark ${m.dark.mean}`);
      }
      await H.shot(P.page, 'docs/render-scene.png');
      await P.page.setViewportSize({ width: 1280, height: 720 });
      await P.page.evaluate(() => { resize(); textureWall(); return drawAndMeasure(); });
      await H.shot(P.page, 'docs/render-textures.png');
      assert.equal(await H.errors(P.page), '');
    } finally {
      await P.close();
    }
  });

  test('the automatic tier follows the processor count the browser reports: Medium on 2, High on 16', async () => {
    for (const [cores, label, map] of [[2, 'Auto (Medium)', 512], [16, 'Auto (High)', 1024]]) {
      const P = await open(L, { cores });
      try {
        const got = await P.page.evaluate(() => {
          renderFrame(sc, cam);
          return { label: gfxLabel(), map: spot.shadow.mapSize.x, chain: POST.ok };
        });
        assert.deepEqual(got, { label, map, chain: true }, `${cores} cores`);
        assert.equal(await H.errors(P.page), '');
      } finally {
        await P.close();
      }
    }
  });

  test('the dust stays in its box around the player and wraps along x', async () => {
    const P = await open(L);
    try {
      const m = await P.page.evaluate(() => {
        const x0 = Array.from({ length: 360 }, (_, k) => dpos[k * 3]);
        cam.position.set(30, 1.6, 50);
        // 30000 drawn frames move every mote 18 units along x, more than the box: each passes the edge.
        for (let i = 0; i < 30000; i++) dustTick(i * 16);
        let out = 0;
        let wrapped = 0;
        for (let k = 0; k < 360; k++) {
          const x = dpos[k * 3];
          if (x < -8 || x > 8 || Math.abs(dpos[k * 3 + 2]) > 8) out++;
          if (x < x0[k] + 17.9) wrapped++;
        }
        return { at: [dust.position.x, dust.position.z], out, wrapped, parent: dust.parent === sc };
      });
      assert.deepEqual(m, { at: [30, 50], out: 0, wrapped: 360, parent: true });
    } finally {
      await P.close();
    }
  });

  test('a chain that fails while drawing gives way to direct rendering in the same frame', async () => {
    const P = await open(L);
    try {
      const m = await P.page.evaluate(() => {
        GFX.tier = 3;
        GFX.auto = false;
        gfxApply(true);
        litScene();
        const before = POST.ok;
        POST.c.render = () => { throw new Error('lost context'); };
        const shown = drawAndMeasure();
        return { before, after: POST.ok, shown };
      });
      assert.deepEqual([m.before, m.after], [true, false]);
      assert.ok(m.shown.lit > 0.01, `direct frame drawn: ${m.shown.lit}`);
      assert.equal(await H.errors(P.page), '');
    } finally {
      await P.close();
    }
  });
});

test('without the bloom module the page draws directly and brightness moves to the exposure', async () => {
  const L = await H.launch();
  try {
    // The launcher would answer from its built-in copy: the module fails as if that were missing too.
    const P = await open(L, { fail: /\/UnrealBloomPass\.js$/, storage: { kw_set: JSON.stringify({ gfx: 3, bright: 1.5 }) } });
    try {
      const m = await P.page.evaluate(() => {
        const boot = { ok: POST.ok, filter: R.domElement.style.filter, ex: R.toneMappingExposure };
        litScene();
        return { boot, shown: drawAndMeasure() };
      });
      assert.equal(m.boot.ok, false);
      assert.equal(m.boot.filter, '');
      assert.ok(Math.abs(m.boot.ex - 1.15 * 1.5 * 1.06) < 1e-6, `exposure ${m.boot.ex}`);
      assert.ok(m.shown.lit > 0.01, `direct frame drawn: ${m.shown.lit}`);
      assert.equal(await H.errors(P.page), '');
    } finally {
      await P.close();
    }
  } finally {
    await L.stop();
  }
});
