// What the player sees of each night: the start view with the flashlight on and the whole plan from above.
// The pictures go to docs/ for people to look at; the checks catch a night that draws black or empty.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const { openWorld } = require('./world-scene');

test('each night shows its start in the flashlight and its plan from above', async () => {
  const L = await H.launch();
  const P = await openWorld(L, { viewport: { width: 960, height: 540 } });
  try {
    for (const n of [1, 2, 3, 4, 5, 6]) {
      const start = await P.page.evaluate((n) => {
        level = n;
        build();
        worldOnly();
        // The same view with the flashlight off, then on: whatever else lights the start, the beam adds to it.
        spot.intensity = 0;
        renderFrame(sc, cam);
        const off = brightness(0.3, 0.2, 0.7, 0.8);
        spot.intensity = 4.2;
        renderFrame(sc, cam);
        return { on: brightness(0.3, 0.2, 0.7, 0.8), off };
      }, n);
      await H.shot(P.page, `docs/world-n${n}-start.png`);
      assert.ok(start.on > start.off + 2, `night ${n}: the beam lights the view (${start.on} on vs ${start.off} off)`);
      const top = await P.page.evaluate(() => {
        const k = overview();
        const b = brightness(0.25, 0.1, 0.75, 0.9);
        window.__view = k;
        return b;
      });
      await H.shot(P.page, `docs/world-n${n}-plan.png`);
      await P.page.evaluate(() => restoreView(window.__view));
      assert.ok(top > 20, `night ${n}: the plan from above is lit (${top})`);
    }
    assert.equal(await H.errors(P.page), '');
  } finally {
    await P.close();
    await L.stop();
  }
});
