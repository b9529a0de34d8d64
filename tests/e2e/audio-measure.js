// Offline renders of the page's sounds and the measures the audio tests judge them by.
// renderIn points the page's audio graph at an OfflineAudioContext, runs a snippet of page code that
// plays sounds, renders, and hands the samples back; the live graph is restored afterwards.
'use strict';
const fs = require('fs');

const SR = 44100;

// Runs inside the page. body is page code (a string) run after the buses exist on the offline context;
// with amb the continuous layer is built too; after is an expression read once the render is done.
async function pageRender({ secs, body, ch, amb, sr, after }) {
  const keep = Object.assign({}, AU);
  const C = new OfflineAudioContext(ch, Math.ceil(secs * sr), sr);
  try {
    if (amb) auBuild(C);
    else auBuses(C);
    await new Function('return (async () => {' + body + '})()')();
    const buf = await C.startRendering();
    const out = [after ? new Function('return (' + after + ')')() : null];
    for (let c = 0; c < ch; c++) {
      const u8 = new Uint8Array(buf.getChannelData(c).buffer);
      let s = '';
      for (let i = 0; i < u8.length; i += 0x8000) s += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
      out.push(btoa(s));
    }
    return out;
  } finally {
    for (const k of Object.keys(AU)) delete AU[k];
    Object.assign(AU, keep);
  }
}

// Returns one Float32Array per channel; with opts.after, the array also carries .after, its value.
// opts.sr renders at another sample rate (long scores render faster at a low one).
async function renderIn(page, secs, body, opts = {}) {
  const ch = opts.ch || 1;
  const sr = opts.sr || SR;
  const [after, ...enc] = await page.evaluate(pageRender, { secs, body, ch, amb: !!opts.amb, sr, after: opts.after });
  const out = enc.map((b) => {
    const buf = Buffer.from(b, 'base64');
    return new Float32Array(buf.buffer, buf.byteOffset, buf.byteLength / 4);
  });
  out.after = after;
  return out;
}

// Seconds to the last sample louder than th (the end of the last voice, tails included).
function endTime(x, th = 1e-4, sr = SR) {
  let i = x.length - 1;
  while (i > 0 && Math.abs(x[i]) < th) i--;
  return i / sr;
}

// Seconds to the first sample louder than th.
function startTime(x, th = 1e-3, sr = SR) {
  let i = 0;
  while (i < x.length && Math.abs(x[i]) < th) i++;
  return i / sr;
}

// Level of a stretch in dBFS (RMS), -Infinity for digital silence.
function db(x, from = 0, to = x.length) {
  let s = 0;
  for (let i = from; i < to; i++) s += x[i] * x[i];
  return 10 * Math.log10(s / Math.max(1, to - from));
}

function peak(x) {
  let p = 0;
  for (const v of x) p = Math.max(p, Math.abs(v));
  return p;
}

// Power spectrum of x[from, from + 2^k) with a Hann window (radix-2 FFT).
function spectrum(x, from = 0, n = 16384) {
  const re = new Float64Array(n);
  const im = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const v = from + i < x.length ? x[from + i] : 0;
    re[i] = v * (0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (n - 1)));
  }
  for (let i = 1, j = 0; i < n; i++) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let len = 2; len <= n; len <<= 1) {
    const a = (-2 * Math.PI) / len;
    for (let i = 0; i < n; i += len) {
      for (let k = 0; k < len / 2; k++) {
        const c = Math.cos(a * k);
        const s = Math.sin(a * k);
        const ur = re[i + k];
        const ui = im[i + k];
        const vr = re[i + k + len / 2] * c - im[i + k + len / 2] * s;
        const vi = re[i + k + len / 2] * s + im[i + k + len / 2] * c;
        re[i + k] = ur + vr;
        im[i + k] = ui + vi;
        re[i + k + len / 2] = ur - vr;
        im[i + k + len / 2] = ui - vi;
      }
    }
  }
  const p = new Float64Array(n / 2);
  for (let i = 0; i < n / 2; i++) p[i] = re[i] * re[i] + im[i] * im[i];
  return p;
}

// Octave bands from 31 Hz up: the share of the spectrum's energy in each (sums to 1).
const BANDS = [31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000];
function bandShares(p, sr = SR) {
  const n = p.length * 2;
  const e = BANDS.map((lo) => {
    let s = 0;
    for (let i = Math.ceil((lo * n) / sr); i < Math.min(p.length, (2 * lo * n) / sr); i++) s += p[i];
    return s;
  });
  const tot = e.reduce((a, b) => a + b, 0) || 1;
  return e.map((v) => v / tot);
}

// Distance between two band profiles, in dB per band (RMS over bands), floors at -60 dB.
function profileDistance(a, b) {
  let s = 0;
  for (let i = 0; i < a.length; i++) {
    const da = 10 * Math.log10(Math.max(a[i], 1e-6));
    const dbb = 10 * Math.log10(Math.max(b[i], 1e-6));
    s += (da - dbb) ** 2;
  }
  return Math.sqrt(s / a.length);
}

// Frequency (Hz) of the strongest bin between lo and hi.
function peakFreq(p, lo, hi, sr = SR) {
  const n = p.length * 2;
  let best = -1;
  let at = 0;
  for (let i = Math.ceil((lo * n) / sr); i < Math.min(p.length, (hi * n) / sr); i++) {
    if (p[i] > best) {
      best = p[i];
      at = i;
    }
  }
  return (at * sr) / n;
}

// 16-bit PCM WAV, for listening and for sox.
function writeWav(file, chans, sr = SR) {
  const n = chans[0].length;
  const b = Buffer.alloc(44 + n * 2 * chans.length);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + n * 2 * chans.length, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(chans.length, 22);
  b.writeUInt32LE(sr, 24);
  b.writeUInt32LE(sr * 2 * chans.length, 28);
  b.writeUInt16LE(2 * chans.length, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36);
  b.writeUInt32LE(n * 2 * chans.length, 40);
  for (let i = 0; i < n; i++) {
    chans.forEach((c, k) => {
      b.writeInt16LE(Math.round(Math.max(-1, Math.min(1, c[i])) * 32767), 44 + (i * chans.length + k) * 2);
    });
  }
  fs.writeFileSync(file, b);
}

module.exports = { SR, renderIn, db, peak, endTime, startTime, spectrum, bandShares, profileDistance, peakFreq, writeWav, BANDS };
