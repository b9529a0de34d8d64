// A first start without a network: nothing cached, every CDN unreachable. The launcher answers from the
// engine and fonts it carries, so the page reaches the main menu with bloom and its own fonts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const H = require('./harness');
const { cdnFiles } = require('../../scripts/cdn-files');

// The page's first font family for the element at sel and the fonts that drew its text, as the browser's
// DevTools protocol reports them (family, whether a web font, glyphs drawn).
async function drawnFonts(page, sel) {
  const { text, family } = await page.evaluate(async (sel) => {
    const el = document.querySelector(sel);
    const cs = getComputedStyle(el);
    // Layout may still hold the fallback until the face is in; a face that fails to load leaves the fallback,
    // which the fonts below then name.
    await document.fonts.load(`${cs.fontStyle} ${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`, el.textContent)
      .catch(() => {});
    return { text: el.textContent, family: cs.fontFamily.split(',')[0].trim().replace(/^["']|["']$/g, '') };
  }, sel);
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: sel });
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    return { text, family, fonts };
  } finally {
    await cdp.detach();
  }
}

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

      // The menu's heading is drawn in its own face: the browser names the fonts that drew its glyphs. (Its width
      // cannot tell: the title block is as wide as its widest part, which a narrow serif does not reach.)
      const drawn = await drawnFonts(P.page, '#scr .title h1');
      assert.equal(drawn.text, 'Karrowen');
      assert.ok(drawn.fonts.length && drawn.fonts.every((f) => f.isCustomFont && f.familyName.startsWith(drawn.family)),
        `the heading in ${drawn.family}, drawn in ${JSON.stringify(drawn.fonts)}`);
      await H.step(P.page, 5);
      await H.shot(P.page, 'docs/launcher-offline-menu.png');
    } finally { await P.close(); }
  });
});
