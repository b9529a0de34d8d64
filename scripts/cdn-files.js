// The page's CDN resources and their bytes from the npm packages: the engine build and its example
// modules from three@0.128.0 (the same files the CDNs serve), the fonts from @fontsource with a
// stylesheet like the font host's, already pointing at the relay's font paths.
// The launcher's built-in copies are made from this list, and the browser tests seed the relay's cache
// from it, so both carry the same bytes under the same addresses.
//
//   node scripts/cdn-files.js --out DIR [--empty]   writes DIR/fallback.bin and DIR/fallback.inc
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const ROOT = path.join(__dirname, '..');
const NM = path.join(ROOT, 'node_modules');
const PAGE = path.join(ROOT, 'web', 'index', 'index.html');

// The page's own absolute CDN references, the one source for what must be carried.
function pageRefs() {
  const html = fs.readFileSync(PAGE, 'utf8');
  const refs = html.match(/https:\/\/(?:cdnjs\.cloudflare\.com|cdn\.jsdelivr\.net|fonts\.googleapis\.com)\/[^"'\s<>]+/g) || [];
  return [...new Set(refs.map((r) => r.replace(/&amp;/g, '&')))];
}

// Where an engine reference comes from in the three@0.128.0 package.
function engineFile(url) {
  const u = new URL(url);
  if (u.host === 'cdnjs.cloudflare.com' && u.pathname.endsWith('/three.min.js')) {
    return path.join(NM, 'three', 'build', 'three.min.js');
  }
  const m = u.host === 'cdn.jsdelivr.net' && u.pathname.match(/^\/npm\/three@0\.128\.0\/(examples\/js\/.+)$/);
  if (m) return path.join(NM, 'three', m[1]);
  return null;
}

// A Google-Fonts-like stylesheet for the families/weights the address asks for, pointing at font files
// under /cdn/fonts.gstatic.com as the relay would have rewritten it; returns the css and the font files.
function fontSheet(url) {
  const u = new URL(url);
  const files = [];
  let css = '';
  for (const fam of u.searchParams.getAll('family')) {
    const [name, spec] = fam.split(':');
    const weights = spec && spec.startsWith('wght@') ? spec.slice(5).split(';') : ['400'];
    const slug = name.toLowerCase().replace(/ /g, '-');
    for (const w of weights) {
      const file = path.join(NM, '@fontsource', slug, 'files', `${slug}-latin-${w}-normal.woff2`);
      if (!fs.existsSync(file)) throw new Error(`no font file for ${name} ${w}: ${file}`);
      const rest = `/s/${slug}/v1/${slug}-latin-${w}-normal.woff2`;
      files.push({ url: `https://fonts.gstatic.com${rest}`, file });
      css += `@font-face {\n  font-family: '${name}';\n  font-style: normal;\n  font-weight: ${w};\n` +
        `  font-display: swap;\n  src: url(/cdn/fonts.gstatic.com${rest}) format('woff2');\n}\n`;
    }
  }
  return { css, files };
}

// Every resource as { url, kind, bytes } (kind 'engine' or 'fonts'), in the page's order.
function cdnFiles({ engine = true, fonts = true } = {}) {
  const out = [];
  for (const url of pageRefs()) {
    if (url.startsWith('https://fonts.googleapis.com/')) {
      if (!fonts) continue;
      const { css, files } = fontSheet(url);
      out.push({ url, kind: 'fonts', bytes: Buffer.from(css) });
      for (const f of files) out.push({ url: f.url, kind: 'fonts', bytes: fs.readFileSync(f.file) });
    } else if (engine) {
      const file = engineFile(url);
      if (!file || !fs.existsSync(file)) throw new Error(`no package file for ${url} (run make setup)`);
      out.push({ url, kind: 'engine', bytes: fs.readFileSync(file) });
    }
  }
  return out;
}

// The blob of stored bodies and the C++ table over it: { url, offset, stored size, size, deflated }.
// A body is stored as raw deflate when that saves a tenth or more (the scripts); the fonts are
// compressed already and stay as they are.
function writeFallback(dir, files) {
  const parts = [];
  const rows = [];
  let offset = 0;
  for (const f of files) {
    const packed = zlib.deflateRawSync(f.bytes, { level: 9 });
    const deflated = packed.length <= f.bytes.length * 0.9;
    const stored = deflated ? packed : f.bytes;
    rows.push(`{${JSON.stringify(f.url)}, ${offset}, ${stored.length}, ${f.bytes.length}, ${deflated}},`);
    parts.push(stored);
    offset += stored.length;
  }
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'fallback.bin'), Buffer.concat(parts));
  fs.writeFileSync(path.join(dir, 'fallback.inc'), `// Made by scripts/cdn-files.js.\n${rows.join('\n')}\n`);
}

if (require.main === module) {
  const args = process.argv.slice(2);
  const out = args[args.indexOf('--out') + 1];
  if (!args.includes('--out') || !out) {
    console.error('usage: node scripts/cdn-files.js --out DIR [--empty]');
    process.exit(2);
  }
  writeFallback(out, args.includes('--empty') ? [] : cdnFiles());
}

module.exports = { pageRefs, engineFile, fontSheet, cdnFiles };
