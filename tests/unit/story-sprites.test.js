// The ending's cut-out sprites: every image the page's SPR table names is a WEBP with an alpha channel, at exactly
// the table's size, so that the painter's foot anchors land where the table says.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { loadPage } = require('./load');

const ASSETS = path.join(__dirname, '..', '..', 'web', 'assets');
const SPR = loadPage(['story/scenes.js'], { Image: class {} }).get('SPR');

// Reads a WEBP's container: the canvas size, whether it carries alpha, and the size its image data encodes.
function webpInfo(buf) {
  if (buf.toString('latin1', 0, 4) !== 'RIFF' || buf.toString('latin1', 8, 12) !== 'WEBP') throw new Error('not a WEBP');
  const chunks = {};
  for (let at = 12; at + 8 <= buf.length;) {
    const size = buf.readUInt32LE(at + 4);
    chunks[buf.toString('latin1', at, at + 4)] = buf.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  let frame = null;
  if (chunks['VP8 ']) {
    const d = chunks['VP8 '];
    if (d.readUIntBE(3, 3) !== 0x9d012a) throw new Error('bad VP8 start code');
    frame = { w: d.readUInt16LE(6) & 0x3fff, h: d.readUInt16LE(8) & 0x3fff, alpha: !!chunks.ALPH };
  } else if (chunks.VP8L) {
    const d = chunks.VP8L;
    if (d[0] !== 0x2f) throw new Error('bad VP8L signature');
    const bits = d.readUInt32LE(1);
    frame = { w: (bits & 0x3fff) + 1, h: ((bits >>> 14) & 0x3fff) + 1, alpha: !!((bits >>> 28) & 1) };
  } else throw new Error('no image data');
  if (!chunks.VP8X) return frame;
  const x = chunks.VP8X;
  const canvas = { w: x.readUIntLE(4, 3) + 1, h: x.readUIntLE(7, 3) + 1 };
  assert.deepEqual(canvas, { w: frame.w, h: frame.h }, 'the canvas and its image differ in size');
  return { ...frame, alpha: frame.alpha && !!(x[0] & 0x10) };
}

// Minimal WEBP files of size w x h: lossy without alpha, lossy with an alpha chunk, lossless with its alpha bit.
function chunk(id, data) {
  const pad = data.length & 1 ? Buffer.alloc(1) : Buffer.alloc(0);
  const head = Buffer.alloc(8);
  head.write(id, 0, 'latin1');
  head.writeUInt32LE(data.length, 4);
  return Buffer.concat([head, data, pad]);
}
function riff(...chunks) {
  const body = Buffer.concat([Buffer.from('WEBP'), ...chunks]);
  const head = Buffer.alloc(8);
  head.write('RIFF', 0, 'latin1');
  head.writeUInt32LE(body.length, 4);
  return Buffer.concat([head, body]);
}
function vp8(w, h) {
  const d = Buffer.alloc(10);
  d.writeUIntBE(0x9d012a, 3, 3);
  d.writeUInt16LE(w, 6);
  d.writeUInt16LE(h, 8);
  return chunk('VP8 ', d);
}
function vp8x(w, h, flags) {
  const d = Buffer.alloc(10);
  d[0] = flags;
  d.writeUIntLE(w - 1, 4, 3);
  d.writeUIntLE(h - 1, 7, 3);
  return chunk('VP8X', d);
}
function vp8l(w, h, alpha) {
  const d = Buffer.alloc(5);
  d[0] = 0x2f;
  d.writeUInt32LE(((w - 1) | ((h - 1) << 14) | (alpha << 28)) >>> 0, 1);
  return chunk('VP8L', d);
}

test('the header reader tells alpha from none and reads the encoded size', () => {
  const cases = [
    ['lossy, no alpha', riff(vp8(78, 210)), { w: 78, h: 210, alpha: false }],
    ['lossy, alpha flag but no alpha chunk', riff(vp8x(78, 210, 0x10), vp8(78, 210)), { w: 78, h: 210, alpha: false }],
    ['lossy with an alpha chunk', riff(vp8x(450, 292, 0x10), chunk('ALPH', Buffer.alloc(3)), vp8(450, 292)), { w: 450, h: 292, alpha: true }],
    ['lossless, alpha unused', riff(vp8l(489, 370, 0)), { w: 489, h: 370, alpha: false }],
    ['lossless with alpha', riff(vp8l(489, 370, 1)), { w: 489, h: 370, alpha: true }],
  ];
  for (const [name, buf, want] of cases) assert.deepEqual(webpInfo(buf), want, name);
  assert.throws(() => webpInfo(riff(vp8x(100, 210, 0x10), chunk('ALPH', Buffer.alloc(3)), vp8(78, 210))), /differ in size/);
});

test('every sprite in the table is its own WEBP file with alpha, at exactly the table size', () => {
  assert.ok(Object.keys(SPR).length > 0);
  for (const [key, s] of Object.entries(SPR)) {
    assert.equal(s.src, `{{asset:spr-${key}.webp}}`, key);
    const info = webpInfo(fs.readFileSync(path.join(ASSETS, `spr-${key}.webp`)));
    assert.deepEqual(info, { w: s.w, h: s.h, alpha: true }, key);
    assert.ok(s.ax > 0 && s.ax < s.w, `${key}: the foot point lies inside the image`);
  }
});
