// The finale score rendered offline through the page's own graph: its length, its four chords bar by bar,
// one score at a time, and the fade when a cinematic closes. With KARROWEN_WAV=dir the renders are written
// there as WAV files, to listen to.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const H = require('./harness');
const M = require('./audio-measure');

const B = 4.2;
// The score's notes lie below 1 kHz; a low rate renders its 112 s in a fraction of the time.
const SR = 8000;
// Per bar mod 4: the chord's notes with its bass.
const CHORDS = [
  ['A minor', [110, 220, 261.63, 329.63, 440]],
  ['F', [87.31, 174.61, 220, 261.63, 349.23]],
  ['C', [130.81, 196, 261.63, 329.63, 392]],
  ['E', [82.41, 164.81, 207.65, 246.94, 329.63]],
];

let L;
let P;
let page;

test.before(async () => {
  L = await H.launch();
  // Every timer held still: the menu music's own intervals would otherwise play into a render, whose context
  // stands in for the page's while it runs.
  P = await H.openPage(L, { fakeTimers: true });
  page = P.page;
  await page.evaluate(() => initAudio());
  assert.equal(await H.errors(page), '');
});

test.after(async () => {
  if (P) await P.close();
  if (L) await L.stop();
});

// A render of the page code body after a closed cinematic (no score left playing from an earlier render).
async function render(name, secs, body) {
  const [x] = await M.renderIn(page, secs, 'finMusicStop();' + body, { sr: SR });
  if (process.env.KARROWEN_WAV) M.writeWav(path.join(process.env.KARROWEN_WAV, `${name}.wav`), [x], SR);
  return x;
}

// Energy within ±3 Hz of each frequency, summed.
function linesEnergy(p, fs, n) {
  let s = 0;
  for (const f of fs) {
    for (let i = Math.ceil(((f - 3) * n) / SR); i <= Math.floor(((f + 3) * n) / SR); i++) s += p[i];
  }
  return s;
}

test('the score runs 26 bars from 0.1 s, its chords A minor, F, C, E in turn, and dies with the last bar', async () => {
  const x = await render('finale', 112, 'finMusic()');
  const start = M.startTime(x, 1e-4, SR);
  assert.ok(start >= 0.1 && start < 0.25, `starts 0.1 s after the call, not ${start.toFixed(3)}`);
  // the last bar starts at 105.1 s; its strings, the longest voices, fade out 5.6 s later
  const end = M.endTime(x, 1e-4, SR);
  assert.ok(end > 110.4 && end < 110.8, `ends with the last bar's strings, not ${end.toFixed(2)} s`);
  assert.ok(M.db(x, 104 * SR, 105 * SR) > -40, 'still playing in bar 25');
  // each bar's chord alone: after the previous bar's strings have faded, before the next bar begins
  const n = 8192;
  const got = [];
  for (let k = 0; k < 26; k++) {
    const p = M.spectrum(x, Math.round((0.1 + k * B + 1.5) * SR), n);
    const e = CHORDS.map(([, fs]) => linesEnergy(p, fs, n));
    const best = e.indexOf(Math.max(...e));
    const runner = Math.max(...e.filter((_, i) => i !== best));
    got.push(CHORDS[best][0]);
    assert.ok(e[best] > 2 * runner, `bar ${k}: ${CHORDS[best][0]} stands clear of the others (${(e[best] / runner).toFixed(2)}x)`);
  }
  assert.deepEqual(got, Array.from({ length: 26 }, (_, k) => CHORDS[k % 4][0]));
});

test('a second call while the score plays starts nothing new', async () => {
  const once = await render('finale-once', 10, 'finMusic()');
  const twice = await render('finale-twice', 10, 'finMusic(); finMusic()');
  const a = M.db(once, 2 * SR);
  const b = M.db(twice, 2 * SR);
  assert.ok(Math.abs(a - b) < 0.5, `${a.toFixed(1)} dB once, ${b.toFixed(1)} dB after two calls`);
});

test('stopping fades the score to silence within 1.6 s, and the score can start again afterwards', async () => {
  const x = await render('finale-stop', 27, `
    const C = AU.ctx;
    finMusic();
    C.suspend(20).then(() => { finMusicStop(); C.resume(); });
    C.suspend(22).then(() => { finMusic(); C.resume(); });
  `);
  const at = (s) => Math.round(s * SR);
  assert.ok(M.db(x, at(19), at(20)) > -40, `playing before the stop: ${M.db(x, at(19), at(20)).toFixed(1)} dB`);
  assert.ok(M.db(x, at(21.2), at(21.6)) < M.db(x, at(19.6), at(20)) - 10, 'fading');
  assert.ok(M.peak(x.subarray(at(21.65), at(22.05))) < 1e-4, 'silent 1.6 s after the stop');
  assert.ok(M.db(x, at(23), at(27)) > -40, 'a new score plays after the stop');
});
