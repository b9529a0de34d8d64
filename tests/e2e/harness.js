// End-to-end harness: the real launcher on 127.0.0.1:47813 with a seeded relay cache, and Debian's Chromium
// driven by playwright-core. Every e2e test file uses it; keep the API stable.
//
//   const H = require('./harness');
//   const L = await H.launch({ engine: true });   // lock the port, seed a temp cache, start the launcher
//        engine: false: no engine anywhere (out of the cache, and the pages' requests for it fail as
//        they would without the launcher's built-in copy); seed: false starts with an empty cache (the
//        relay answers the page's files from its built-in copies either way); heartbeat: false sends no /hb (default: every 1 s);
//        home: a folder kept across starts (the data folder goes under it, and stays after stop), so a
//        second start finds what the first left; deadProxy: false leaves the launcher's fetches to the
//        namespace's own network (tests/net), not to the dead proxy
//        L.url, L.dataDir, L.cacheDir, await L.stop()
//   const P = await H.openPage(L, {
//     viewport: { width: 640, height: 360 },       // default 640x360
//     storage: { kw: '3', kw_j6: '2' },            // localStorage before the page's first script (once per tab)
//     manualClock: true,                           // requestAnimationFrame and performance.now under H.step
//     fakeTimers: true,                            // instead: Playwright's clock owns every timer, paused (page.clock.runFor)
//     query: '?warn',                              // appended to the page address
//     init: [fn or source, ...],                   // extra init scripts, run before the page's own
//     fail: /UnrealBloomPass\.js$/,               // relay requests that fail as when neither the CDN, the cache
//                                                  //   nor the built-in copy has the file
//     seed: 7,                                     // Math.random's seed (default: fixed per test file,
//                                                  //   KARROWEN_SEED overrides; null leaves it unseeded)
//     cores: 2,                                    // the processor count the page sees, which picks the
//                                                  //   automatic graphics tier (default: KARROWEN_CORES, else
//                                                  //   the machine's own)
//     smoothScroll: false,                         // wheel and keys scroll at once, not over the wall clock
//                                                  //   (a browser of its own, started with the first such page)
//   });
//        P.page, P.browser, P.context, P.seed, P.cores, await P.close()
//   Every page's Math.random is seeded, so random layouts and timers repeat run after run; a failing
//   test process prints the seeds it used, and KARROWEN_SEED=n runs a file with another seed.
//   One Chromium per test process (one per smoothScroll) serves every page (a fresh context each); L.stop() closes it,
//   H.closeBrowser() does so without stopping the launcher.
//   await H.step(page, frames, ms = 1000 / 60)     // run `frames` animation frames, `ms` apart (manualClock)
//        (under manualClock, page.waitForFunction needs { polling: 100 }: its default polls on animation frames)
//   await H.until(page, fn, arg, timeout = 180000)  // polls fn in the page from here, every 100 ms, until it is truthy:
//        a wait that does not ride on the page's own timers (page.waitForFunction's polling does, and
//        timersOnStepClock puts them on the stepped clock)
//   await H.errors(page)                           // error box / red message line / uncaught errors, '' if none
//   await H.shot(page, 'docs/area-name.png')
//
// One launcher may serve every test of a file: launch in before(), stop in after(). The port lock is taken
// across processes (flock on /tmp/karrowen-port.lock), so test files may run in parallel; they queue here.
// Upstream fetches are sent to a dead proxy: the relay sees only what the harness seeded, and its
// built-in copies.
// The launcher embeds the page when it is built: after changing web/, run `make build` before these tests.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const net = require('net');
const http = require('http');
const crypto = require('crypto');
const { spawn } = require('child_process');
const { pageRefs, cdnFiles } = require('../../scripts/cdn-files');

const ROOT = path.join(__dirname, '..', '..');
const PORT = 47813;
const URL_BASE = `http://127.0.0.1:${PORT}/`;
// A run inside a network namespace of its own has a port of its own, and may name its own lock.
const LOCK = process.env.KARROWEN_PORT_LOCK || '/tmp/karrowen-port.lock';
const CHROMIUM = process.env.KARROWEN_CHROMIUM || '/usr/bin/chromium';

function cacheKey(url) {
  return crypto.createHash('sha1').update(url).digest('hex');
}

// Fills cacheDir with the page's resources under the relay's file names: the same bytes the launcher
// carries built in.
function seedCache(cacheDir, { engine = true, fonts = true } = {}) {
  fs.mkdirSync(cacheDir, { recursive: true });
  for (const f of cdnFiles({ engine, fonts })) fs.writeFileSync(path.join(cacheDir, cacheKey(f.url)), f.bytes);
}

// Exclusive port lock shared with every other test process; released by closing the child's stdin
// (or by this process dying, which closes it too).
function takeLock() {
  return new Promise((resolve, reject) => {
    const child = spawn('flock', [LOCK, '-c', 'echo locked; exec cat'], { stdio: ['pipe', 'pipe', 'inherit'] });
    let out = '';
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`flock ended early (${code})`)));
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('locked')) {
        child.removeAllListeners('exit');
        resolve(() => new Promise((done) => {
          if (child.exitCode !== null) return done();
          child.once('exit', () => done());
          child.stdin.end();
        }));
      }
    });
  });
}

function portOpen() {
  return new Promise((resolve) => {
    const s = net.connect(PORT, '127.0.0.1');
    s.once('connect', () => { s.destroy(); resolve(true); });
    s.once('error', () => resolve(false));
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const PROXY_VARS = ['https_proxy', 'HTTPS_PROXY', 'http_proxy', 'HTTP_PROXY', 'ALL_PROXY', 'all_proxy', 'no_proxy', 'NO_PROXY'];

// The launcher's environment: every proxy variable cleared, or all of them pointing at a dead proxy.
function launcherEnv(tmp, noBrowser, deadProxy) {
  const env = { ...process.env, XDG_CACHE_HOME: tmp, BROWSER: noBrowser };
  for (const v of PROXY_VARS) delete env[v];
  if (!deadProxy) return env;
  const dead = 'http://127.0.0.1:9';
  return { ...env, https_proxy: dead, HTTPS_PROXY: dead, http_proxy: dead, HTTP_PROXY: dead, ALL_PROXY: dead, no_proxy: '', NO_PROXY: '' };
}

async function launch({ engine = true, fonts = true, heartbeat = true, seed = true, home = null, deadProxy = true } = {}) {
  const release = await takeLock();
  let proc = null;
  const tmp = home || fs.mkdtempSync(path.join(os.tmpdir(), 'karrowen-e2e-'));
  const removeTmp = () => { if (!home) fs.rmSync(tmp, { recursive: true, force: true }); };
  try {
    // Someone outside the lock may hold the port for a moment; give them 30 s.
    for (let i = 0; await portOpen(); i++) {
      if (i >= 60) throw new Error(`port ${PORT} is taken by a process outside the harness`);
      await sleep(500);
    }
    const dataDir = path.join(tmp, 'Karrowen');
    const cacheDir = path.join(dataDir, 'cache');
    if (seed) seedCache(cacheDir, { engine, fonts });
    const noBrowser = path.join(tmp, 'no-browser.sh');
    fs.writeFileSync(noBrowser, '#!/bin/sh\nexit 0\n', { mode: 0o755 });
    const bin = process.env.KARROWEN_BIN || path.join(ROOT, 'build', 'karrowen');
    if (!fs.existsSync(bin)) throw new Error(`launcher not built: ${bin} (run make build)`);
    proc = spawn(bin, [], { env: launcherEnv(tmp, noBrowser, deadProxy), stdio: ['ignore', 'inherit', 'inherit'] });
    const exited = new Promise((r) => proc.once('exit', (code, sig) => r(`${code}/${sig}`)));
    // A test process that dies must not leave the port taken for the next one.
    const orphan = () => { try { proc.kill('SIGKILL'); } catch (e) { /* already gone */ } };
    process.once('exit', orphan);
    let gone = null;
    exited.then((v) => { gone = v; });
    for (let i = 0; !(await portOpen()); i++) {
      if (gone !== null) throw new Error(`launcher ended before serving (${gone})`);
      if (i > 200) throw new Error('launcher did not open the port within 10 s');
      await sleep(50);
    }
    // Pages come and go between tests, and each closing page says goodbye; stand in for an open
    // window's heartbeat so the launcher stays up for the whole file.
    const hb = heartbeat ? setInterval(() => http.get(`${URL_BASE}hb`, (r) => r.resume()).on('error', () => {}), 1000) : null;
    if (hb) hb.unref();
    const stop = async () => {
      process.removeListener('exit', orphan);
      if (hb) clearInterval(hb);
      await closeBrowser();
      if (gone === null) {
        proc.kill('SIGTERM');
        await Promise.race([exited, sleep(3000)]);
        if (gone === null) { proc.kill('SIGKILL'); await exited; }
      }
      // The port must be free before the next holder of the lock starts.
      for (let i = 0; i < 100 && (await portOpen()); i++) await sleep(50);
      removeTmp();
      await release();
    };
    return { url: URL_BASE, dataDir, cacheDir, proc, stop, noEngine: !engine };
  } catch (e) {
    if (proc && proc.exitCode === null) proc.kill('SIGKILL');
    removeTmp();
    await release();
    throw e;
  }
}

// Runs in the page before its scripts: animation frames queue up until H.step runs them on a virtual clock.
// The clock starts at the same moment on every run: a start read from the real clock would shift every later
// time by a different fraction, and a timer due on a frame's edge would fall on one frame or the next.
function manualClockInit() {
  let now = 1000;
  let queue = [];
  let nextId = 1;
  window.requestAnimationFrame = (cb) => { const id = nextId++; queue.push({ id, cb }); return id; };
  window.cancelAnimationFrame = (id) => { queue = queue.filter((q) => q.id !== id); };
  performance.now = () => now;
  Object.defineProperty(window, '__kwStep', {
    value: (frames, ms) => {
      for (let i = 0; i < frames; i++) {
        now += ms;
        const run = queue;
        queue = [];
        for (const q of run) {
          try { q.cb(now); } catch (e) { reportError(e); }
        }
      }
      return now;
    },
  });
}

// Runs in the page before its scripts: pre-fills localStorage once per tab, so reloads keep what the page saved.
function storageInit(items) {
  try {
    if (sessionStorage.getItem('__kwSeeded')) return;
    sessionStorage.setItem('__kwSeeded', '1');
    localStorage.clear();
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, String(v));
  } catch (e) { /* storage refused: the page sees that too */ }
}

// Runs in the page before its scripts: Math.random as mulberry32 from a seed, so a night repeats.
function seedInit(seed) {
  let a = seed >>> 0;
  Math.random = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The processor count pages report: KARROWEN_CORES, else the machine's own (null). A suite run with it at 2
// and at 16 plays every automatic-tier test at Medium and at High.
function envCores() {
  const n = Number(process.env.KARROWEN_CORES);
  return n > 0 ? n : null;
}

// The default seed: fixed for a test file (by its name), so a failure repeats when the file runs again.
function fileSeed() {
  if (process.env.KARROWEN_SEED) return Number(process.env.KARROWEN_SEED) >>> 0;
  const name = path.basename(process.argv[1] || 'karrowen');
  return crypto.createHash('sha1').update(name).digest().readUInt32LE(0);
}

// Seeds used by this process's pages, printed if it ends failing.
const seedsUsed = new Set();
process.once('exit', (code) => {
  if (code && seedsUsed.size) {
    console.error(`Math.random seeds of the pages: ${[...seedsUsed].join(', ')} (rerun with KARROWEN_SEED=<seed>)`);
  }
});

const pageErrors = new WeakMap();

// One browser per test process and set of flags, shared by every page asking for it; each page gets a fresh
// context (own storage).
const browsers = new Map();

function sharedBrowser({ smoothScroll = true } = {}) {
  const key = smoothScroll ? 'smooth' : 'instant';
  if (!browsers.has(key)) {
    const { chromium } = require('playwright-core');
    // SwiftShader, not Mesa's llvmpipe (--use-angle=gl-egl): llvmpipe draws a little faster but compiles
    // every new shader variant with LLVM, which stalled a freshly built night for up to minutes on two cores.
    const b = chromium.launch({
      executablePath: CHROMIUM,
      headless: true,
      args: [
        '--no-sandbox', '--use-angle=swiftshader', '--ignore-gpu-blocklist', '--enable-unsafe-swiftshader',
        '--autoplay-policy=no-user-gesture-required', '--disable-background-networking',
        '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
        '--disable-backgrounding-occluded-windows', '--no-first-run', '--disable-extensions',
        // a smooth scroll runs on the wall clock: without it a wheel or a key scrolls the whole way at once
        ...(smoothScroll ? [] : ['--disable-smooth-scrolling']),
      ],
    });
    browsers.set(key, b);
    b.catch(() => { if (browsers.get(key) === b) browsers.delete(key); });
  }
  return browsers.get(key);
}

async function closeBrowser() {
  const all = [...browsers.values()];
  browsers.clear();
  for (const b of all) await (await b).close().catch(() => {});
}

async function openPage(launched, opts = {}) {
  const browser = await sharedBrowser({ smoothScroll: opts.smoothScroll });
  const context = await browser.newContext({ viewport: opts.viewport || { width: 640, height: 360 } });
  try {
    const offline = (r) => r.fulfill({ status: 502, contentType: 'text/plain; charset=utf-8', body: 'offline\n' });
    if (launched.noEngine) await context.route(/\/cdn\/(cdnjs\.cloudflare\.com|cdn\.jsdelivr\.net)\//, offline);
    if (opts.fail) await context.route(opts.fail, offline);
    await context.addInitScript(storageInit, opts.storage || {});
    const seed = opts.seed === undefined ? fileSeed() : opts.seed;
    if (seed !== null) {
      seedsUsed.add(seed);
      await context.addInitScript(seedInit, seed);
    }
    if (opts.manualClock) await context.addInitScript(manualClockInit);
    if (opts.fakeTimers) {
      await context.clock.install({ time: 0 });
      await context.clock.pauseAt(1000);
    }
    for (const s of opts.init || []) {
      await context.addInitScript(typeof s === 'function' ? { content: `(${s})();` } : { content: s });
    }
    const page = await context.newPage();
    const cores = opts.cores === undefined ? envCores() : opts.cores;
    if (cores) {
      // The override lasts as long as its session, which stays open with the page.
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setHardwareConcurrencyOverride', { hardwareConcurrency: cores });
    }
    const errs = [];
    pageErrors.set(page, errs);
    page.on('pageerror', (e) => errs.push(e.message));
    // A boot that builds a night on the software rasteriser can take a minute on a busy machine.
    await page.goto(launched.url + (opts.query || ''), { waitUntil: 'load', timeout: 180000 });
    const close = () => context.close().catch(() => {});
    return { page, browser, context, seed, cores, close };
  } catch (e) {
    await context.close().catch(() => {});
    throw e;
  }
}

async function step(page, frames = 1, ms = 1000 / 60) {
  return page.evaluate(([f, m]) => {
    if (!window.__kwStep) throw new Error('H.step needs openPage(..., { manualClock: true })');
    return window.__kwStep(f, m);
  }, [frames, ms]);
}

async function until(page, fn, arg, timeout = 180000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await page.evaluate(fn, arg);
    if (v) return v;
    if (Date.now() > end) throw new Error(`H.until: not within ${timeout} ms: ${fn}`);
    await sleep(100);
  }
}

// What the player would see of errors: the error box, a red "Error: " message line, else any uncaught error.
async function errors(page) {
  const shown = await page.evaluate(() => {
    const box = document.getElementById('errbox');
    if (box && box.textContent) return box.textContent;
    const note = document.getElementById('note');
    if (note && note.textContent.startsWith('Error: ')) return note.textContent;
    return '';
  });
  return shown || (pageErrors.get(page) || []).join('\n');
}

async function shot(page, file) {
  const out = path.isAbsolute(file) ? file : path.join(ROOT, file);
  fs.mkdirSync(path.dirname(out), { recursive: true });
  await page.screenshot({ path: out });
  return out;
}

// An init script for benches and start tests: notes when the page's first draw call reaches WebGL, on the page
// clock (__kwFirstDraw) and the wall clock (__kwFirstDrawAt), and when the frame it starts is done (the next
// animation frame: every program of the first frame compiled and drawn).
function firstDrawProbe() {
  for (const C of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!C) continue;
    for (const name of ['drawElements', 'drawArrays']) {
      const f = C.prototype[name];
      C.prototype[name] = function () {
        if (window.__kwFirstDraw === undefined) {
          window.__kwFirstDraw = performance.now();
          window.__kwFirstDrawAt = Date.now();
          requestAnimationFrame(() => { window.__kwFrameDone = performance.now(); });
        }
        return f.apply(this, arguments);
      };
    }
  }
}

module.exports = { launch, openPage, closeBrowser, step, until, errors, shot, seedCache, cacheKey, pageRefs, seedInit, firstDrawProbe, PORT, ROOT };
