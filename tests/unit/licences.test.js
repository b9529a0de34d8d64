// The licence texts the game ships are those of the packages it carries: three.js's MIT licence with its
// copyright line, and the OFL with each font family's copyright line, so an upgrade that changes them shows here.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { licences } = require('../../scripts/licences.js');

const NM = path.join(__dirname, '..', '..', 'node_modules');
const text = (name) => licences().find((l) => l.file === name).text;
const pkgLicence = (pkg) => fs.readFileSync(path.join(NM, pkg, 'LICENSE'), 'utf8');

test('three.js\'s licence is the package\'s, whole', () => {
  assert.strictEqual(text('three.js.txt'), pkgLicence('three').trimEnd());
});

test('the fonts\' licence holds every family\'s copyright line and the OFL the packages ship', () => {
  const fonts = text('fonts.txt');
  for (const [family, pkg] of [['Caveat', 'caveat'], ['Cormorant Garamond', 'cormorant-garamond'],
    ['IBM Plex Mono', 'ibm-plex-mono']]) {
    const lic = pkgLicence('@fontsource/' + pkg);
    const line = fonts.split('\n').find((l) => l.startsWith(family + ': '));
    assert.ok(line, family + ' has a copyright line');
    assert.ok(lic.startsWith(line.slice(family.length + 2)), family + ': ' + line);
    // the packages' text after their copyright line is the OFL itself
    assert.ok(fonts.endsWith(lic.split('\n').slice(2).join('\n').trimEnd()), pkg + ' ships the same OFL');
  }
  assert.match(fonts, /SIL OPEN FONT LICENSE Version 1\.1/);
});

test('the game\'s own terms come first, and every listed file exists', () => {
  const all = licences();
  assert.deepStrictEqual(all.map((l) => l.file), ['karrowen.txt', 'three.js.txt', 'fonts.txt']);
  assert.match(all[0].text, /Copyright the Karrowen authors\. All rights reserved\./);
});
