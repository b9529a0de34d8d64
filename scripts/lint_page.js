#!/usr/bin/env node
// Lints the game script as the browser runs it: the files of web/scripts.txt joined into one strict classic
// script. An undeclared name there is a typo or an accidental global; an unused one is dead code.
// Exits 1 and names file:line for each problem.
'use strict';
const { Linter } = require('eslint');
const globals = require('globals');
const { gameScript } = require('../web/build.js');

// What the page may use without declaring it: the browser's names and the engine's one global.
const CONFIG = [{
  languageOptions: {
    ecmaVersion: 2022,
    sourceType: 'script',
    globals: { ...globals.browser, THREE: 'readonly' },
  },
  rules: {
    'no-undef': 'error',
    'no-unused-vars': ['error', { vars: 'all', args: 'none', caughtErrors: 'none' }],
    'no-redeclare': ['error', { builtinGlobals: false }],
    'no-dupe-keys': 'error',
    'no-func-assign': 'error',
    'no-const-assign': 'error',
  },
}];

// Line n of the joined script -> 'file:line', from the '// ---- file' markers the build writes.
function origin(marks, n) {
  let at = marks[0];
  for (const m of marks) if (m.line <= n) at = m;
  return `web/${at.file}:${n - at.line}`;
}

function lint() {
  const src = gameScript();
  const marks = [];
  src.split('\n').forEach((l, i) => {
    const m = l.match(/^\/\/ ---- (\S+\.js)$/);
    if (m) marks.push({ file: m[1], line: i + 1 });
  });
  const out = new Linter({ configType: 'flat' }).verify(src, CONFIG);
  return out.map((e) => `${origin(marks, e.line)}: ${e.message} (${e.ruleId || 'syntax'})`);
}

if (require.main === module) {
  const problems = lint();
  for (const p of problems) console.error(p);
  process.exit(problems.length ? 1 : 0);
}
module.exports = { lint };
