#!/usr/bin/env node
// Lints the game script as the browser runs it: the files of web/scripts.txt joined into one strict classic
// script. An undeclared name there is a typo or an accidental global; an unused one is dead code.
// Exits 1 and names file:line for each problem.
'use strict';
const { Linter } = require('eslint');
const { gameScript } = require('../web/build.js');

const CONFIG = [require('../eslint.config.js').GAME];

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
