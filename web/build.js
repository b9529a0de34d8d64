#!/usr/bin/env node
// Assembles web/ into the one self-contained HTML document that the launcher embeds.
// index.html holds the markup; {{style}} takes style.css, {{game}} the scripts of scripts.txt
// in their order, {{licences}} the texts of licences/ (scripts/licences.js), and
// {{asset:NAME}} a data URL of web/assets/NAME (in markup, style or scripts).
'use strict';
const fs = require('fs');
const path = require('path');

const WEB = __dirname;
const { licences } = require('../scripts/licences.js');
const MIME = { '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.webp': 'image/webp' };

function assetURL(name) {
  const file = path.join(WEB, 'assets', name);
  const mime = MIME[path.extname(name).toLowerCase()];
  if (!mime) throw new Error(`unknown asset type: ${name}`);
  return `data:${mime};base64,${fs.readFileSync(file).toString('base64')}`;
}

function scriptList() {
  return fs.readFileSync(path.join(WEB, 'scripts.txt'), 'utf8')
    .split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#'));
}

// Strict: an assignment to an undeclared name fails where it happens instead of making a global.
// texts: file -> text to use instead of the file on disk (an editor's unsaved buffer).
function gameScript(texts = {}) {
  const text = (f) => (f in texts ? texts[f] : fs.readFileSync(path.join(WEB, f), 'utf8'));
  return "'use strict';\n" + scriptList().map((f) => `// ---- ${f}\n${text(f)}`).join('\n');
}

// A literal "</script" inside the game script would end the element early.
function safeInline(js) {
  return js.replace(/<\/script/gi, '<\\/script');
}

function escHTML(s) {
  return s.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

// Inert markup the licence screen copies from; the texts are shown whole, as the licences require.
function licenceMarkup() {
  const sections = licences().map(({ title, text }) => '<section><h3>' + escHTML(title) + '</h3><pre>' +
    escHTML(text) + '</pre></section>');
  return '<template id="licences">' + sections.join('') + '</template>';
}

function withAssets(text) {
  return text.replace(/\{\{asset:([\w./-]+)\}\}/g, (_, name) => assetURL(name));
}

function assemble() {
  const html = fs.readFileSync(path.join(WEB, 'index', 'index.html'), 'utf8');
  const css = fs.readFileSync(path.join(WEB, 'index', 'style.css'), 'utf8');
  const parts = { style: withAssets(css), game: safeInline(withAssets(gameScript())), licences: licenceMarkup() };
  return withAssets(html).replace(/\{\{(style|game|licences)\}\}/g, (_, k) => parts[k]);
}

module.exports = { assemble, scriptList, assetURL, gameScript };

if (require.main === module) {
  const outArg = process.argv.indexOf('--out');
  const out = outArg > 0 ? process.argv[outArg + 1] : path.join(WEB, '..', 'build', 'page.html');
  fs.mkdirSync(path.dirname(out), { recursive: true });
  fs.writeFileSync(out, assemble());
}
