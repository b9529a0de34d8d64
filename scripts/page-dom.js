#!/usr/bin/env node
// Writes the browser's declarations as the page's type check sees them: the installed compiler's DOM library
// without its global `screen`. The game declares a function `screen` (the full-screen panel) at the top of its
// one classic script, which replaces window.screen in the page; the stock library's `var screen` would collide.
// The file goes into node_modules, so that an install of another compiler version drops the stale one.
'use strict';
const fs = require('fs');
const path = require('path');

const ROOT = path.join(__dirname, '..');
const OUT = path.join(ROOT, 'node_modules', '.karrowen-dom', 'lib.dom.d.ts');
const PARTS = ['lib.dom.d.ts', 'lib.dom.iterable.d.ts', 'lib.dom.asynciterable.d.ts'];
const BROWSER_SCREEN = /^declare var screen: Screen;\n/m;

// The installed compiler's own library folder.
function libDir() {
  return path.dirname(require.resolve('typescript/lib/lib.dom.d.ts', { paths: [ROOT] }));
}

function pageDom(dir = libDir()) {
  const text = PARTS.map((f) => fs.readFileSync(path.join(dir, f), 'utf8')).join('\n');
  // A compiler whose library spells it otherwise must not pass quietly with the collision back.
  if ((text.match(new RegExp(BROWSER_SCREEN, 'gm')) || []).length !== 1)
    throw new Error(`${dir}: the DOM library no longer declares "declare var screen: Screen;" exactly once`);
  // As a file of the program rather than a library, it must not turn the ES libraries off.
  return text.replace(BROWSER_SCREEN, '').replace(/^\/\/\/ <reference no-default-lib="true"\/>\n/gm, '');
}

function writePageDom() {
  const text = pageDom();
  if (fs.existsSync(OUT) && fs.readFileSync(OUT, 'utf8') === text) return OUT;
  fs.mkdirSync(path.dirname(OUT), { recursive: true });
  fs.writeFileSync(OUT, text);
  return OUT;
}

module.exports = { writePageDom, pageDom, OUT };

if (require.main === module) writePageDom();
