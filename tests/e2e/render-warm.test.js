// Nothing is compiled or uploaded once a night is in play: on every night at the automatic tier, through a walk,
// a turn, the flashlight, the monitor and its cameras, the blackout, night 6's webs laid in play, a tier step and
// a kill, the page links no WebGL program and uploads no texture after the first frame of play. Counted on the
// stepped clock, not timed; the browser's own shaders for the monitor's overlay are counted in a trace, on the
// real clock.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const { CHEAP } = require('./units-scene');

const { glCounter, cores, sceneFn, tour } = require('./warm-tour');

// A page whose automatic tier starts as on a machine of n processors, with the counter and the scene helpers.
async function withPage(n, fn) {
  const L = await H.launch();
  const P = await H.openPage(L, {
    manualClock: true, viewport: CHEAP.viewport, init: [glCounter, cores(n)],
    storage: { kw: '6', kw_max: '6', kw_j6: '2', kw_set: JSON.stringify({ gfx: 0 }) },
  });
  try {
    await P.page.addScriptTag({ content: sceneFn });
    await H.step(P.page, 3);
    await fn(P.page);
    assert.equal(await H.errors(P.page), '');
  } finally {
    await P.close();
    await L.stop();
  }
}

for (const n of [2, 16]) {
  test(`${n} cores: no program linked and no texture uploaded in play on any night, tier step and kill included`,
    () => withPage(n, async (pg) => {
      for (let night = 1; night <= 6; night++) {
        const r = await tour(pg, night);
        assert.equal(r.t0, n <= 4 ? 2 : 3, `night ${night} starts at the machine's tier`);
        assert.deepEqual(r.stepped, [r.t0 - 1, 'play'], `night ${night}: the tier stepped down in play`);
        if (night === 6) assert.equal(r.webs.drawn, r.webs.laid, `of ${r.webs.laid} webs laid in play, drawn`);
        assert.equal(r.state, 'dead', `night ${night}: the kill played to the death screen`);
        assert.deepEqual([r.links, r.uploads], [0, 0], `night ${night}: ${r.what.join(', ')}`);
      }
    }));
}

test('a material first made at the kill is caught', () => withPage(16, async (pg) => {
  await pg.addScriptTag({ content: `{
    const die0 = die;
    die = (e) => {
      die0(e);
      mesh(Bx(0.3, 0.3, 0.3), new THREE.MeshLambertMaterial({ color: 0x802020 }), 0, 1.5, 0, e.g);
    };
  }` });
  const r = await tour(pg, 1);
  assert.equal(r.state, 'dead');
  assert.ok(r.links >= 1, `the kill's new material linked ${r.links} programs`);
}));

// The browser draws the page's overlays with shader programs of its own, built the first time a look is drawn
// and kept for the browser's life: each case starts a browser of its own, so nothing drawn before counts.
async function monitorCompiles(fault) {
  await H.closeBrowser();
  const L = await H.launch();
  const P = await H.openPage(L, {
    viewport: CHEAP.viewport, storage: { kw: '6', kw_max: '6', kw_j6: '2', kw_set: JSON.stringify({ gfx: 0 }) },
  });
  const pg = P.page;
  const frames = (n) => pg.evaluate((n) => new Promise((done) => {
    const f = () => (--n ? requestAnimationFrame(f) : done());
    requestAnimationFrame(f);
  }), n);
  try {
    await pg.addScriptTag({ content: sceneFn + (fault ? 'warmOvl = () => {};' : '') });
    await pg.evaluate(() => warmScene(2));
    await H.until(pg, () => WV.warm === 0);
    await frames(5);
    assert.equal(await pg.evaluate(() => getComputedStyle(WV.ov).display), 'none', 'the warm-up leaves no overlay');
    await P.browser.startTracing(pg, { categories: ['disabled-by-default-skia.shaders'] });
    await pg.keyboard.press('Space');
    await H.until(pg, () => camOn);
    await frames(10);
    const trace = JSON.parse(String(await P.browser.stopTracing()));
    assert.equal(await H.errors(pg), '');
    return trace.traceEvents.filter((e) => e.name === 'shader_compile').length;
  } finally {
    await P.close();
    await L.stop();
    await H.closeBrowser();
  }
}

test('the night watch\'s first raising of the monitor builds no shader program for its overlay', async () => {
  assert.equal(await monitorCompiles(false), 0);
  assert.ok(await monitorCompiles(true) >= 1, 'an overlay first drawn with the monitor up is caught');
});
