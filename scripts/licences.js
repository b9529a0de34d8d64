#!/usr/bin/env node
// The licence texts of licences/, in the order and with the titles of licences/list.txt, for every form that
// carries them: the page's Licences screen (web/build.js), and one joined text for the release packages.
//   licences.js --out FILE [--bom]     the joined text; --bom marks it UTF-8 for Windows's editors
'use strict';
const fs = require('fs');
const path = require('path');

const DIR = path.join(__dirname, '..', 'licences');

/** @returns {{ file: string, title: string, text: string }[]} */
function licences() {
  return fs.readFileSync(path.join(DIR, 'list.txt'), 'utf8').split('\n')
    .filter((l) => l.trim() && !l.startsWith('#'))
    .map((l) => {
      const [file, title] = l.split('\t');
      return { file, title, text: fs.readFileSync(path.join(DIR, file), 'utf8').trimEnd() };
    });
}

function joined() {
  return licences().map(({ title, text }) => `==== ${title}\n\n${text}\n`).join('\n');
}

module.exports = { licences, joined, DIR };

if (require.main === module) {
  const at = process.argv.indexOf('--out');
  if (at < 0) {
    console.error('usage: licences.js --out FILE [--bom]');
    process.exit(2);
  }
  const bom = process.argv.includes('--bom') ? '\ufeff' : '';
  fs.writeFileSync(process.argv[at + 1], bom + joined());
}
