#!/usr/bin/env node
// Boot bench: navigation to the first drawn frame of the main menu, beside the same time for a floor page
// (three.js r128 from the same npm package, a spot light, one standard material and the bloom chain), taken
// in turns in one run at 640x360 on the software rasteriser; then one boot of the game under the profiler,
// with the page's own time split by function, to show where the wait goes.
'use strict';
const fs = require('fs');
const path = require('path');
const H = require('../tests/e2e/harness');
const { pct } = require('./common');

// The test harness's rasteriser and switches (SwiftShader), in a browser of this bench's own, so that a
// slow boot may take longer than the harness's page-load limit.
const chromiumArgs = ['--no-sandbox', '--use-angle=swiftshader', '--ignore-gpu-blocklist', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--no-first-run', '--disable-extensions'];

const ROUNDS = 5;
const FLOOR_URL = 'http://floor.invalid/';
const THREE_DIR = path.join(__dirname, '..', 'node_modules', 'three');
// The engine and the example modules the game loads, in its order.
const FLOOR_SCRIPTS = ['build/three.min.js', 'examples/js/shaders/CopyShader.js',
  'examples/js/shaders/LuminosityHighPassShader.js', 'examples/js/postprocessing/EffectComposer.js',
  'examples/js/postprocessing/RenderPass.js', 'examples/js/postprocessing/ShaderPass.js',
  'examples/js/postprocessing/UnrealBloomPass.js'];

const FLOOR_HTML = `<!doctype html><html><head><meta charset="utf-8"><style>body{margin:0;background:#000}</style></head>
<body>${FLOOR_SCRIPTS.map((s) => `<script src="${s}"></script>`).join('')}
<script>
const R = new THREE.WebGLRenderer({ antialias: true });
R.setSize(innerWidth, innerHeight);
R.shadowMap.enabled = true;
document.body.appendChild(R.domElement);
const sc = new THREE.Scene();
const cam = new THREE.PerspectiveCamera(75, innerWidth / innerHeight, 0.05, 90);
cam.position.set(0, 1.6, 4);
const spot = new THREE.SpotLight(0xffd8a6, 4.2, 30, 0.46, 1, 1.7);
spot.position.set(0, 2, 4);
spot.castShadow = true;
sc.add(spot, new THREE.AmbientLight(0x2a2020, 0.5));
sc.add(new THREE.Mesh(new THREE.BoxGeometry(2, 2, 2), new THREE.MeshStandardMaterial({ color: 0x887766 })));
const c = new THREE.EffectComposer(R);
c.addPass(new THREE.RenderPass(sc, cam));
c.addPass(new THREE.UnrealBloomPass(new THREE.Vector2(innerWidth / 2, innerHeight / 2), 0.32, 0.6, 0.88));
function loop() { c.render(); requestAnimationFrame(loop); }
requestAnimationFrame(loop);
</script></body></html>`;

async function floorRoutes(context) {
  await context.route(`${FLOOR_URL}**`, (r) => {
    const rel = r.request().url().slice(FLOOR_URL.length);
    if (!rel) return r.fulfill({ contentType: 'text/html', body: FLOOR_HTML });
    return r.fulfill({ contentType: 'text/javascript', body: fs.readFileSync(path.join(THREE_DIR, rel)) });
  });
}

// One page load in a fresh context: ms from navigation to the first draw call, and the page's timings.
async function firstDraw(browser, url, storage, profile) {
  const context = await browser.newContext({ viewport: { width: 640, height: 360 } });
  try {
    await floorRoutes(context);
    await context.addInitScript((items) => {
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    }, storage);
    await context.addInitScript({ content: `(${H.firstDrawProbe})();` });
    const page = await context.newPage();
    const errs = [];
    page.on('pageerror', (e) => errs.push(e.message));
    let cdp = null;
    if (profile) {
      cdp = await context.newCDPSession(page);
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 500 });
      await cdp.send('Profiler.start');
    }
    await page.goto(url, { waitUntil: 'commit', timeout: 300000 });
    await page.waitForFunction(() => window.__kwFrameDone !== undefined, null, { timeout: 300000, polling: 50 });
    const out = await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      const res = performance.getEntriesByType('resource').map((r) => ({ name: r.name, end: r.responseEnd }));
      return { first: window.__kwFirstDraw, done: window.__kwFrameDone, html: nav.responseEnd, size: nav.transferSize || nav.encodedBodySize, res };
    });
    if (cdp) out.profile = (await cdp.send('Profiler.stop')).profile;
    if (errs.length) throw new Error(`page error: ${errs.join('; ')}`);
    return out;
  } finally {
    await context.close();
  }
}

// Inclusive ms per function name over the profile's samples, with the self time of the engine's idle and
// garbage collection kept apart.
function byFunction(profile) {
  const parent = new Map();
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const total = new Map();
  profile.samples.forEach((id, i) => {
    const dt = (profile.timeDeltas[i] || 0) / 1000;
    const seen = new Set();
    for (let k = id; k !== undefined; k = parent.get(k)) {
      const f = nodes.get(k).callFrame;
      const name = f.functionName || (f.url ? '(top level)' : nodes.get(k).callFrame.functionName || '(root)');
      const key = `${name} ${f.url ? path.basename(f.url.split('?')[0]) || 'page' : ''}`.trim();
      if (seen.has(key)) continue;
      seen.add(key);
      total.set(key, (total.get(key) || 0) + dt);
    }
  });
  return [...total].sort((a, b) => b[1] - a[1]);
}

(async () => {
  const L = await H.launch();
  const { chromium } = require('playwright-core');
  const browser = await chromium.launch({ executablePath: process.env.KARROWEN_CHROMIUM || '/usr/bin/chromium',
    headless: true, args: chromiumArgs });
  try {
    const game = [], floor = [];
    const storage = { kw: '3', kw_max: '3', kw_nc: '1' };
    for (let i = 0; i < ROUNDS; i++) {
      floor.push(await firstDraw(browser, FLOOR_URL, {}));
      game.push(await firstDraw(browser, L.url, storage));
    }
    console.log('Boot bench, 640x360, Chromium on the software rasteriser, median of ' + ROUNDS);
    for (const [what, key] of [['first draw call', 'first'], ['first frame done', 'done']]) {
      const gs = game.map((r) => r[key]).sort((a, b) => a - b), fs = floor.map((r) => r[key]).sort((a, b) => a - b);
      const g = pct(gs, 0.5), f = pct(fs, 0.5);
      console.log(`navigation to the menu's ${what}: ${g.toFixed(0)} ms (all: ${gs.map((v) => v.toFixed(0))}); ` +
        `floor page (three.js r128, spot light, one material, bloom): ${f.toFixed(0)} ms (all: ${fs.map((v) => v.toFixed(0))}); ` +
        `ratio ${(g / f).toFixed(2)}`);
    }
    const p = await firstDraw(browser, L.url, storage, true);
    console.log('');
    console.log(`one profiled boot: page ${(p.size / 1024).toFixed(0)} KiB, received at ${p.html.toFixed(0)} ms, ` +
      `first draw at ${p.first.toFixed(0)} ms, first frame done at ${p.done.toFixed(0)} ms`);
    for (const r of p.res) console.log(`  ${r.end.toFixed(0).padStart(6)} ms  ${r.name.replace(L.url, '/').slice(0, 90)}`);
    console.log('time by function (inclusive ms, top 25)');
    for (const [k, ms] of byFunction(p.profile).slice(0, 25)) console.log(`${ms.toFixed(0).padStart(7)}  ${k}`);
  } finally {
    await browser.close();
    await L.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
