// A first start without a network: nothing cached, every CDN unreachable. The launcher answers from the
// engine and fonts it carries, so the page reaches the main menu with bloom and its own fonts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const H = require('./harness');
const { cdnFiles } = require('../../scripts/cdn-files');

test.describe('first start offline', () => {
  let L;
  test.before(async () => { L = await H.launch({ seed: false }); });
  test.after(async () => { if (L) await L.stop(); });

  test('the relay serves the package bytes and keeps none of them', async () => {
    for (const f of cdnFiles()) {
      const path = f.url.replace('https://', 'cdn/');
      const r = await fetch(L.url + path);
      assert.equal(r.status, 200, path);
      assert.ok(Buffer.from(await r.arrayBuffer()).equals(f.bytes), `${path}: the package's bytes`);
    }
    const kept = fs.existsSync(L.cacheDir) ? fs.readdirSync(L.cacheDir) : [];
    assert.deepEqual(kept, [], 'built-in copies are not written to the cache');
  });

  test('boots to the main menu with the engine, bloom and the web fonts', async () => {
    // High graphics, so the bloom chain is built whatever the machine.
    const P = await H.openPage(L, { manualClock: true, storage: { kw_set: JSON.stringify({ gfx: 3 }) } });
    try {
      P.page.setDefaultTimeout(120000);
      await H.step(P.page, 20);
      assert.equal(await H.errors(P.page), '');
      assert.equal(await P.page.evaluate(() => state), 'menu');
      assert.equal(await P.page.evaluate(() => THREE.REVISION), '128');
      const post = await P.page.evaluate(() => ({
        ok: POST.ok, passes: POST.c ? POST.c.passes.map((p) => p.constructor.name) : [],
      }));
      assert.equal(post.ok, true, 'the post chain is built');
      assert.ok(post.passes.includes('UnrealBloomPass'), `passes: ${post.passes}`);

      // Each family loads through the relay (an empty list would mean no face could be fetched).
      const faces = await P.page.evaluate(async () => {
        const out = {};
        for (const f of ['600 20px "Cormorant Garamond"', '700 20px "Caveat"', '400 20px "IBM Plex Mono"']) {
          out[f] = (await document.fonts.load(f)).length;
        }
        return out;
      });
      for (const [f, n] of Object.entries(faces)) assert.ok(n > 0, `${f} loaded`);

      // The menu's heading is drawn in its own face, not the serif it falls back to.
      // Layout may still hold the fallback until the heading's own face is in: load exactly that face first.
      const widths = await P.page.evaluate(async () => {
        const h = document.querySelector('#scr .title h1');
        const cs = getComputedStyle(h);
        const font = `${cs.fontStyle} ${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`;
        const got = await document.fonts.load(font, h.textContent);
        if (!got.length) throw new Error(`no face loaded for ${font}`);
        void h.offsetWidth;
        const own = h.getBoundingClientRect().width;
        h.style.fontFamily = 'serif';
        const serif = h.getBoundingClientRect().width;
        h.style.fontFamily = '';
        return { own, serif, text: h.textContent };
      });
      assert.equal(widths.text, 'Karrowen');
      assert.ok(Math.abs(widths.own - widths.serif) > 2, `heading ${widths.own} px in its face, ${widths.serif} px in serif`);
      await H.step(P.page, 5);
      await H.shot(P.page, 'docs/launcher-offline-menu.png');
    } finally { await P.close(); }
  });
});
