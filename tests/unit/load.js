// Loads page scripts into a fresh vm context, as the browser would run them (one shared global scope),
// so pure game logic can be tested without a browser. Callers add stubs for what the files touch.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const WEB = path.join(__dirname, '..', '..', 'web');

// files: paths under web/, in page order. globals: extra properties for the context (stubs).
// Returns the context; top-level `let`/`const` are reachable through ctx.get('name').
function loadPage(files, globals = {}) {
  const ctx = vm.createContext({ console, Math, crypto: globalThis.crypto, ...globals });
  ctx.window = ctx;
  const src = files.map((f) => fs.readFileSync(path.join(WEB, f), 'utf8')).join('\n;\n');
  vm.runInContext(src, ctx, { filename: files.join('+') });
  ctx.get = (name) => vm.runInContext(name, ctx);
  ctx.run = (code) => vm.runInContext(code, ctx);
  return ctx;
}

// A deterministic Math.random for reproducible layouts: mulberry32.
function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function seededMath(seed) {
  const m = Object.create(Math);
  m.random = seeded(seed);
  return m;
}

module.exports = { loadPage, seeded, seededMath };
