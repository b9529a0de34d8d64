#!/usr/bin/env node
// Two starts of the launcher under one network condition, the second on the data folder the first left,
// each from the page's request to the main menu with its engine, bloom and fonts. It runs inside
// tests/net/isolate.sh, so the condition is the namespace's own and nothing leaves the machine:
//   none      no route to any name server (no network at all)
//   dns       a name server that never answers (a Wi-Fi without internet, a broken router)
//   dropped   names resolve to the loopback, where a server takes every connection and never answers
//             (a firewall that drops, a captive portal, a dead proxy)
// Prints one JSON record: per start what the page showed and when (ms after the page's request: the
// health warning's first paint, the menu drawn with every relayed file in), the names asked of the name
// server and the names that the connections taken asked for, during the starts; with --uncarried, the
// same for one more request, of a path the executable does not carry, on a third start.
//
//   node tests/e2e/network-starts.js <none|dns|dropped> [--uncarried]     (inside isolate.sh)
//   const { startsUnder } = require('./network-starts');
//   await startsUnder('dns', { uncarried: true, bin, env })               runs it there, returns the record
'use strict';
const fs = require('fs');
const os = require('os');
const net = require('net');
const path = require('path');
const readline = require('readline');
const { spawn } = require('child_process');

const ROOT = path.join(__dirname, '..', '..');
const CONDITIONS = ['none', 'dns', 'dropped'];
// An engine module the page does not reference.
const UNCARRIED = 'cdn/cdn.jsdelivr.net/npm/three@0.128.0/examples/js/loaders/GLTFLoader.js';
const FACES = ['600 20px "Cormorant Garamond"', '700 20px "Caveat"', '400 20px "IBM Plex Mono"'];

// tests/net/dns.py, with the names it is asked for as they come.
function startDns(mode) {
  return new Promise((resolve, reject) => {
    const proc = spawn('python3', [path.join(ROOT, 'tests', 'net', 'dns.py'), mode], { stdio: ['ignore', 'pipe', 'inherit'] });
    const names = [];
    proc.once('error', reject);
    proc.once('exit', (code) => reject(new Error(`dns.py ended (${code})`)));
    readline.createInterface({ input: proc.stdout }).on('line', (line) => {
      if (line === 'ready') resolve({ names, stop: () => proc.kill() });
      else names.push(line.split(' ')[1]);
    });
  });
}

// The host name a TLS client hello asks for (its server_name extension), or '?'.
function helloName(b) {
  try {
    if (b[0] !== 0x16 || b[5] !== 1) return '?';
    let i = 43;  // record and handshake headers, version, random
    i += 1 + b[i];  // session id
    i += 2 + b.readUInt16BE(i);  // cipher suites
    i += 1 + b[i];  // compression methods
    const end = i + 2 + b.readUInt16BE(i);
    for (i += 2; i + 4 <= end; i += 4 + b.readUInt16BE(i + 2)) {
      if (b.readUInt16BE(i) === 0) return b.toString('latin1', i + 9, i + 9 + b.readUInt16BE(i + 7));
    }
  } catch (e) { /* cut short */ }
  return '?';
}

// Takes every connection on 127.0.0.1:443, reads the name its client hello asks for, and never says a
// word. names: one per connection ('?' until its hello has come in).
function startSwallow() {
  return new Promise((resolve, reject) => {
    const names = [];
    const server = net.createServer((s) => {
      const k = names.push('?') - 1;
      let got = Buffer.alloc(0);
      s.on('error', () => {});
      s.on('data', (d) => { got = Buffer.concat([got, d]); names[k] = helloName(got); });
    });
    server.once('error', reject);
    server.listen(443, '127.0.0.1', () => resolve({ names }));
  });
}

async function oneStart(H, home) {
  const L = await H.launch({ seed: false, home, deadProxy: false });
  try {
    // High graphics, so the bloom chain is built whatever the machine; ?warn shows the health warning.
    const P = await H.openPage(L, { query: '?warn', init: [H.firstDrawProbe], storage: { kw_set: JSON.stringify({ gfx: 3 }) } });
    try {
      P.page.setDefaultTimeout(180000);
      await P.page.waitForFunction(() => window.__kwFirstDraw !== undefined && state === 'menu' &&
        performance.getEntriesByName('first-contentful-paint').length > 0, null, { polling: 50 });
      // Times first: loading the faces below may fetch files the menu did not need.
      const seen = await P.page.evaluate(() => {
        const relayed = performance.getEntriesByType('resource').filter((e) => new URL(e.name).pathname.startsWith('/cdn/'));
        const paint = performance.getEntriesByName('first-contentful-paint')[0];  // the warning's
        return {
          state,
          three: THREE.REVISION,
          bloom: !!(POST.ok && POST.c && POST.c.passes.some((p) => p.constructor.name === 'UnrealBloomPass')),
          warning: !!document.getElementById('warn_scr'),
          paintMs: paint.startTime,
          menuMs: Math.max(window.__kwFirstDraw, ...relayed.map((e) => e.responseEnd)),
          relayed: relayed.length,
        };
      });
      seen.faces = await P.page.evaluate(async (faces) => {
        const out = {};
        for (const f of faces) out[f] = (await document.fonts.load(f)).length;
        return out;
      }, FACES);
      seen.errors = await H.errors(P.page);
      return seen;
    } finally { await P.close(); }
  } finally { await L.stop(); }
}

// What the relay does with a path it does not carry, on a start of its own.
async function uncarriedStart(H, home) {
  const L = await H.launch({ seed: false, home, deadProxy: false });
  try {
    const r = await fetch(L.url + UNCARRIED);
    await r.arrayBuffer();
    return { status: r.status, cached: fs.existsSync(path.join(L.cacheDir, H.cacheKey(`https://${UNCARRIED.slice(4)}`))) };
  } finally { await L.stop(); }
}

async function inside(condition, uncarried) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'karrowen-net-'));
  // The port is this namespace's own: no other test process can hold it.
  process.env.KARROWEN_PORT_LOCK = path.join(tmp, 'port.lock');
  const H = require('./harness');
  const dns = condition === 'none' ? null : await startDns(condition === 'dns' ? '--silent' : '--loopback');
  const swallow = condition === 'dropped' ? await startSwallow() : null;
  const asked = () => (dns ? dns.names.splice(0) : []);
  const taken = () => (swallow ? swallow.names.splice(0) : []);
  try {
    const home = path.join(tmp, 'home');
    fs.mkdirSync(home);
    const starts = [];
    for (let i = 0; i < 2; i++) starts.push(await oneStart(H, home));
    const record = { condition, starts, during: { names: asked(), connections: taken() } };
    if (uncarried) record.uncarried = { ...(await uncarriedStart(H, home)), names: asked(), connections: taken() };
    return record;
  } finally {
    if (dns) dns.stop();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

// Runs this file inside a namespace of its own under `condition`; env is added to the launcher's.
function startsUnder(condition, { uncarried = false, bin = null, env = {} } = {}) {
  if (!CONDITIONS.includes(condition)) throw new Error(`unknown condition ${condition}`);
  const args = [...(condition === 'none' ? ['--no-route'] : []), process.execPath, __filename, condition];
  if (uncarried) args.push('--uncarried');
  return new Promise((resolve, reject) => {
    const child = spawn(path.join(ROOT, 'tests', 'net', 'isolate.sh'), args, {
      env: { ...process.env, ...env, ...(bin ? { KARROWEN_BIN: bin } : {}) },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    child.once('error', reject);
    child.once('exit', (code) => {
      const line = out.trim().split('\n').pop();
      if (code !== 0) return reject(new Error(`${condition}: the isolated run ended with ${code}\n${out}`));
      try { resolve(JSON.parse(line)); } catch (e) { reject(new Error(`${condition}: no record in\n${out}`)); }
    });
  });
}

if (require.main === module) {
  const condition = process.argv[2];
  if (!CONDITIONS.includes(condition) || process.env.KARROWEN_ISOLATED !== '1') {
    console.error('usage: node tests/e2e/network-starts.js <none|dns|dropped> [--uncarried], inside tests/net/isolate.sh');
    process.exit(2);
  }
  inside(condition, process.argv.includes('--uncarried')).then((r) => {
    console.log(JSON.stringify(r));
    process.exit(0);  // the swallowed connections would keep the process alive
  }, (e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = { startsUnder, CONDITIONS, UNCARRIED };
