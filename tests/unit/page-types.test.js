// The type check (jsconfig.json) sees the page as the one program it is once joined: every script of
// web/scripts.txt in its order, the engine's types, the declarations in web/globals.d.ts. It reports nothing on the
// page as it stands, and a fault planted in a copy is reported at its own line.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFile } = require('child_process');
const ts = require('typescript');
const { scriptList } = require('../../web/build.js');
const { writePageDom, pageDom, OUT: DOM } = require('../../scripts/page-dom.js');

const ROOT = path.join(__dirname, '..', '..');
const CONFIG = path.join(ROOT, 'jsconfig.json');
const TSC = require.resolve('typescript/bin/tsc');

function readConfig() {
  const { config, error } = ts.readConfigFile(CONFIG, ts.sys.readFile);
  assert.equal(error, undefined, error && ts.flattenDiagnosticMessageText(error.messageText, '\n'));
  return config;
}

// tsc's report as { file, line, code, text }, file relative to the folder of the config.
function tsc(config) {
  return new Promise((resolve) => {
    execFile(process.execPath, [TSC, '-p', config, '--noEmit', '--pretty', 'false'], { cwd: path.dirname(config) },
      (err, stdout) => {
        const errors = [];
        for (const m of stdout.matchAll(/^(.+?)\((\d+),\d+\): error (TS\d+): (.*)$/gm))
          errors.push({ file: m[1], line: +m[2], code: m[3], text: m[4] });
        resolve({ ok: !err, stdout, errors });
      });
  });
}

test('the type check lists the page\'s scripts exactly as web/scripts.txt joins them, after the declarations', () => {
  assert.deepEqual(readConfig().files,
    [path.relative(ROOT, DOM), 'web/globals.d.ts', ...scriptList().map((f) => `web/${f}`)]);
});

test('the page type-checks as one program with no error', async () => {
  writePageDom();
  const r = await tsc(CONFIG);
  assert.deepEqual(r.errors, []);
  assert.ok(r.ok, r.stdout);
});

// Each fault goes at the end of a copy of a file other than the one that declares what it gets wrong, so each row
// also shows that the check sees across files.
const PLANTED = [
  { what: 'a misspelt global', file: 'core/loop.js', line: 'function plantA(dt) { playerMov(dt); }',
    code: 'TS2552', says: "Did you mean 'playerMove'?" },
  { what: 'a wrong field of a Unit', file: 'core/death.js',
    line: 'function plantB() { for (const e of enemies) e.mood = 1; }',
    code: 'TS2339', says: "'mood' does not exist on type 'Unit'" },
  { what: 'a hunting mode no unit has', file: 'units/specials.js', line: "function plantC(e) { dyingE.mode = 'hunt'; }",
    code: 'TS2322', says: '"hunt"' },
  { what: 'a setting that SETS has no row for', file: 'audio/engine.js',
    line: 'function plantD() { return SET.volume; }',
    code: 'TS2339', says: "'volume' does not exist on type 'Settings'" },
  { what: 'a wrong field of an item', file: 'core/hud.js', line: 'function plantE() { return items[0].progress; }',
    code: 'TS2339', says: "'progress' does not exist on type 'Item'" },
  { what: 'a finale phase the player has not', file: 'core/flow.js', line: "function plantF() { FIN.phase = 'over'; }",
    code: 'TS2322', says: '"over"' },
  { what: 'an example module the page does not load', file: 'render/tiers.js',
    line: 'function plantG() { return new THREE.BloomPass(); }', code: 'TS2339', says: "'BloomPass' does not exist" },
  // The game's screen is its panel function, not the browser's window.screen.
  { what: 'screen read as the browser\'s', file: 'units/bestiary.js',
    line: 'function plantH() { return screen.width; }',
    code: 'TS2339', says: "'width' does not exist on type '(html: any, cls: any) => void'" },
];

test('a fault planted in a copy of the page is reported at its line, and nothing else is', async () => {
  writePageDom();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'karrowen-types-'));
  try {
    const at = {};
    for (const p of PLANTED) {
      assert.ok(!(p.file in at), `one fault per file: ${p.file}`);
      const text = fs.readFileSync(path.join(ROOT, 'web', p.file), 'utf8').replace(/\n?$/, '\n');
      const copy = path.join(dir, 'web', p.file);
      fs.mkdirSync(path.dirname(copy), { recursive: true });
      fs.writeFileSync(copy, text + p.line + '\n');
      at[p.file] = text.split('\n').length;
    }
    const config = readConfig();
    config.files = config.files.map((f) => {
      const rel = f.replace(/^web\//, '');
      return rel in at ? `web/${rel}` : path.join(ROOT, f);
    });
    config.compilerOptions.typeRoots = [path.join(ROOT, 'node_modules', '@types')];
    fs.writeFileSync(path.join(dir, 'jsconfig.json'), JSON.stringify(config));
    const r = await tsc(path.join(dir, 'jsconfig.json'));
    const got = r.errors.map((e) => ({ file: e.file, line: e.line, code: e.code }));
    assert.deepEqual(got, PLANTED.map((p) => ({ file: `web/${p.file}`, line: at[p.file], code: p.code }))
      .sort((a, b) => a.file.localeCompare(b.file)), r.stdout);
    for (const p of PLANTED) {
      const e = r.errors.find((x) => x.file === `web/${p.file}`);
      assert.ok(e.text.includes(p.says), `${p.what}: ${e.text}`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the browser\'s declarations lose their global screen, and a library without it is an error', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'karrowen-dom-'));
  try {
    const lib = (dom) => {
      fs.writeFileSync(path.join(dir, 'lib.dom.d.ts'), '/// <reference no-default-lib="true"/>\n' + dom);
      fs.writeFileSync(path.join(dir, 'lib.dom.iterable.d.ts'), 'interface NodeList {}\n');
      fs.writeFileSync(path.join(dir, 'lib.dom.asynciterable.d.ts'), '');
    };
    lib('declare var screen: Screen;\ndeclare var screenLeft: number;\n');
    const text = pageDom(dir);
    assert.ok(!/declare var screen:/.test(text) && !text.includes('no-default-lib'), text);
    assert.ok(text.includes('declare var screenLeft: number;') && text.includes('interface NodeList {}'), text);
    lib('declare var screenLeft: number;\n');
    assert.throws(() => pageDom(dir), /no longer declares/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
