// Packs a file for the launcher to carry: its size as 8 bytes (little-endian), then its raw deflate.
//   node scripts/deflate.js IN OUT
'use strict';
const fs = require('fs');
const zlib = require('zlib');

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node scripts/deflate.js IN OUT');
  process.exit(2);
}
const body = fs.readFileSync(input);
const size = Buffer.alloc(8);
size.writeBigUInt64LE(BigInt(body.length));
fs.writeFileSync(output, Buffer.concat([size, zlib.deflateRawSync(body, { level: 9 })]));
