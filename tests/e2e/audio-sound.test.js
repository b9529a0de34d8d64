// The page's sounds, rendered offline in Chromium through the page's own graph and measured: the
// one-shot voices, the ambience and fear mix, the jumpscare of every unit, the footsteps and the chase.
// With KARROWEN_WAV=dir every render is also written there as a WAV file, to listen to.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const H = require('./harness');
const M = require('./audio-measure');

let L;
let P;
let page;

test.before(async () => {
  L = await H.launch();
  P = await H.openPage(L, { manualClock: true });
  page = P.page;
  // the live context, as a screen action would make it; the renders below borrow the graph from it
  await page.evaluate(() => initAudio());
  await page.waitForTimeout(500);
  // The menu music's own timers would play into whichever render is running when they fire (its context
  // stands in for the page's then): they stop here, as no menu plays in these tests.
  await page.evaluate(() => {
    clearInterval(mmWait);
    clearInterval(mmTick);
  });
  assert.equal(await H.errors(page), '');
});

test.after(async () => {
  if (P) await P.close();
  if (L) await L.stop();
});

async function render(name, secs, body, opts) {
  const x = await M.renderIn(page, secs, body, opts);
  if (process.env.KARROWEN_WAV) M.writeWav(path.join(process.env.KARROWEN_WAV, `${name}.wav`), x);
  return x;
}

// The share (dB) of the spectrum's energy in the octave band starting at lo Hz.
function bandDb(x, lo, from = 0, n = 65536) {
  const sh = M.bandShares(M.spectrum(x, from, n));
  return 10 * Math.log10(sh[M.BANDS.indexOf(lo)] + 1e-12);
}

// Level (dB) of the narrow band lo..hi Hz in x[from, from + n), for a line in the spectrum.
function lineDb(x, lo, hi, from = 0, n = 32768) {
  const p = M.spectrum(x, from, n);
  let s = 0;
  for (let i = Math.ceil((lo * n) / M.SR); i <= Math.floor((hi * n) / M.SR); i++) s += p[i];
  return 10 * Math.log10(s + 1e-20);
}

// The octave band holding most of the energy.
function loudestBand(x, from = 0, n = 65536) {
  const sh = M.bandShares(M.spectrum(x, from, n));
  return M.BANDS[sh.indexOf(Math.max(...sh))];
}

test('one-shot voices sound for their length, in their register', async () => {
  // A noise burst starts at a random offset into the 2 s noise buffer, which does not loop: the offset is
  // pinned (Math.random's value during the call), and a burst past the buffer's end ends with it.
  const rows = [
    // [call, seconds it lasts, the octave band that carries it, Math.random during the call]
    ['tone(440, 0.5, 0.3, "square")', 0.52, 250, 0],
    ['tone(80, 0.8, 0.3, "sine", 40)', 0.82, 62, 0],
    ['noise(0.6, 0.4, 1000, 1)', 0.62, 1000, 0],
    ['noise(0.6, 0.4, 1000, 1)', 0.51, 1000, 1.49 / 1.5],
    ['noise(0.3, 0.4, 6000, 1, "highpass")', 0.32, 8000, 0.5],
    ['thump(0.8)', 0.24, 31, 0],
    ['sting()', 1.32, 250, 0.5],
  ];
  for (const [call, len, band, r] of rows) {
    const body = `const r = Math.random; Math.random = () => ${r}; try { ${call}; } finally { Math.random = r; }`;
    const [x] = await render(call.replace(/\W+/g, '_'), 2, body);
    assert.ok(M.db(x) > -50, `${call} is heard (${M.db(x).toFixed(1)} dB)`);
    const end = M.endTime(x, 1e-5);
    assert.ok(Math.abs(end - len) < 0.06, `${call} with Math.random at ${r} lasts ${len} s, not ${end.toFixed(3)}`);
    assert.equal(loudestBand(x), band, call);
  }
  // a glide really moves: the start of the tone is higher than its end
  const [g] = await render('glide', 1, 'tone(600, 0.8, 0.3, "sine", 200)');
  assert.ok(M.peakFreq(M.spectrum(g, 0, 4096), 100, 2000) > 500);
  assert.ok(M.peakFreq(M.spectrum(g, 0.65 * M.SR, 4096), 100, 2000) < 300);
});

// Ambience and fear mix: the continuous layer rendered for 3 s after the given calls.
function amb(name, calls) {
  return render(name, 3, calls, { amb: true });
}
const LATE = 1.5 * M.SR; // measure after the mix has settled

test('calm ambience is a low drone and wind; a chase brings the bed and the siren up', async () => {
  const [calm] = await amb('amb-calm', 'audFear(0, false, 0)');
  assert.ok(M.db(calm) > -60 && M.db(calm) < -25, `quiet but present: ${M.db(calm).toFixed(1)} dB`);
  assert.equal(loudestBand(calm, LATE), 31, 'the drone carries the calm');
  const [chase] = await amb('amb-chase', 'audFear(1, true, 1)');
  const siren = (x) => M.db(x.subarray(LATE), 0) + bandDb(x, 2000, LATE);
  assert.ok(siren(chase) - siren(calm) > 25, 'the siren band rises by far in a chase');
  assert.ok(M.db(chase, LATE) - M.db(calm, LATE) > 10, 'the chase is much louder overall');
});

test('the hum follows the night, not the fear', async () => {
  // the hum is a 100 Hz saw through a 300 Hz band-pass: its third harmonic stands out
  const hum = async (night) => {
    const [x] = await amb(`amb-night${night}`, `level = ${night}; audFear(0, false, 0)`);
    return { line: lineDb(x, 296, 304, LATE), top: M.peakFreq(M.spectrum(x, LATE, 32768), 200, 500) };
  };
  const keep = await page.evaluate(() => level);
  try {
    const [five, one] = [await hum(5), await hum(1)];
    assert.ok(five.line - one.line > 8, 'night 5 hums with the fear at rest');
    assert.ok(Math.abs(five.top - 300) < 4, `the hum is the loudest line between 200 and 500 Hz (${five.top})`);
  } finally {
    await page.evaluate((l) => { level = l; }, keep);
  }
});

test('master volume silences everything; music volume only the fear bed, siren and chase', async () => {
  const keep = await page.evaluate(() => ({ vol: SET.vol, music: SET.music }));
  try {
    await page.evaluate(() => { SET.vol = 0; });
    const [mute] = await amb('amb-vol0', 'audFear(1, true, 1)');
    assert.ok(M.peak(mute) < 1e-6, 'nothing at all with the master at 0');
    await page.evaluate((k) => { SET.vol = k.vol; SET.music = 0; }, keep);
    const [nomus] = await amb('amb-music0', 'audFear(1, true, 1); chaseMusic(true, 1)');
    const [calm] = await amb('amb-calm2', 'audFear(0, false, 0)');
    assert.ok(Math.abs(M.db(nomus, LATE) - M.db(calm, LATE)) < 3, 'with music at 0 a chase sounds like calm');
    // and the settings reach a live graph at once
    const live = await page.evaluate(() => { SET.vol = 0.25; SET.music = 0.5; applySet(); return [AU.master.gain.value, AU.mus.gain.value]; });
    assert.deepEqual(live, [0.25, 0.5]);
  } finally {
    await page.evaluate((k) => { SET.vol = k.vol; SET.music = k.music; applySet(); }, keep);
  }
});

// Jumpscares: [identity, drone tail length]; the whole scare ends 0.05 s after its tail.
const SCARES = [['stalker', 3.4], ['doll', 3.0], ['mann', 3.8], ['mobile', 3.4], ['understudy', 3.4], ['archivist', 3.6], ['foreman', 3.8]];

test('every unit kills with a loud scare of its own length', async () => {
  for (const [id, dur] of [...SCARES, ['unheard-of', 3.4]]) {
    const [x] = await render(`scare-${id}`, 4.5, `scareAudio(${JSON.stringify(id)})`);
    assert.ok(M.db(x, 0, M.SR) > -25, `${id}: loud in its first second (${M.db(x, 0, M.SR).toFixed(1)} dB)`);
    assert.ok(M.peak(x) > 0.4, `${id}: a hard hit`);
    assert.ok(Math.abs(M.endTime(x) - (0.05 + dur)) < 0.08, `${id}: ends at ${0.05 + dur} s, not ${M.endTime(x).toFixed(3)}`);
  }
});

test('each unit has its own flavour: a spectrum no other unit shares, in its own register', async () => {
  // [identity, the octave bands that can carry its flavour]; the Husk's chirps start at a random pitch
  // between 1.8 and 3.4 kHz and fall toward 1.5 kHz, so any of three bands can come out on top.
  const REG = { stalker: [1000], doll: [1000, 2000, 4000], mann: [31], mobile: [2000], understudy: [500, 1000], archivist: [62], foreman: [31] };
  const prof = {};
  for (const [id] of SCARES) {
    const [x] = await render(`flavour-${id}`, 4, `scDist(); SCF[${JSON.stringify(id)}](SCD)`);
    assert.ok(M.db(x) > -45, `${id} flavour is heard`);
    assert.ok(REG[id].includes(loudestBand(x)), `${id} flavour register: ${loudestBand(x)} Hz band`);
    prof[id] = M.bandShares(M.spectrum(x, 0, 65536));
  }
  for (const a of Object.keys(prof)) {
    for (const b of Object.keys(prof)) {
      if (a < b) assert.ok(M.profileDistance(prof[a], prof[b]) > 4, `${a} and ${b} flavours differ`);
    }
  }
});

test('the scare shape: the mannequin lands twice, an unknown word is the Foreman at plain pitch', async () => {
  const [mann] = await render('flavour-mann-onset', 2, 'scDist(); SCF.mann(SCD)');
  assert.ok(Math.abs(M.startTime(mann) - 0.45) < 0.03, 'the second impact comes 0.45 s after the kill');
  // the unknown identity keeps the Foreman's klaxon (440 Hz on the first beat), but not its low pitch
  const [odd] = await render('scare-odd', 4.5, 'scareAudio("nobody")');
  const [fore] = await render('scare-foreman2', 4.5, 'scareAudio("foreman")');
  const [stalk] = await render('scare-stalker2', 4.5, 'scareAudio("stalker")');
  const klaxon = (x) => lineDb(x, 425, 445, 0, 8192);
  assert.ok(klaxon(odd) - klaxon(stalk) > 15 && klaxon(fore) - klaxon(stalk) > 15, 'the klaxon sounds');
  const tail = (x) => M.peakFreq(M.spectrum(x, 2.5 * M.SR, 32768), 40, 200);
  assert.ok(tail(odd) > 105 && tail(fore) < 85, `tail pitch by p: ${tail(odd).toFixed(0)} vs ${tail(fore).toFixed(0)} Hz`);
});

const KEYS = ['doll', 'mannequin', 'mobile', 'understudy', 'stalker', 'archivist', 'colossus'];
// One step of a voice with the random draws pinned high (no groan, whisper or rasp), then restored.
const step = (call) => `const k = kwGet(); const r = Math.random; Math.random = () => 0.99; try { ${call} } finally { Math.random = r; }`;

test('unit steps are heard on the side the unit walks, each with a voice of its own', async () => {
  const prof = {};
  for (const key of KEYS) {
    for (const fast of [false, true]) {
      const [l, r] = await render(`step-${key}${fast ? '-chase' : ''}`, 3.5, step(`k.v.${key}(0, 1, 1, ${fast})`), { ch: 2 });
      assert.ok(M.db(r) > -40, `${key} ${fast ? 'chase' : 'walk'} step is heard`);
      assert.ok(M.db(r) - M.db(l) > 30, `${key} step sits on the right`);
    }
    const [c] = await render(`step-${key}-centre`, 1.5, step(`k.v.${key}(0, 0, 1, false)`));
    // the step itself, its first 0.37 s: the reverb tail after it is the same noise for every voice, and over a
    // longer window it blurs the voices into each other by as much as the noise drawn for the tail varies
    prof[key] = M.bandShares(M.spectrum(c, 0, 16384)).slice(M.BANDS.indexOf(500));
  }
  // above the shared sub boom each voice has its own colour
  for (const a of KEYS) {
    for (const b of KEYS) {
      if (a < b) assert.ok(M.profileDistance(prof[a], prof[b]) > 3, `${a} and ${b} steps differ`);
    }
  }
});

test('the player steps harder when running, and a unit step carries a dread layer the player has not', async () => {
  const [walk] = await render('player-walk', 1.5, step('k.v.player(0, false, 0, 0.9)'));
  const [run] = await render('player-run', 1.5, step('k.v.player(0, true, 0, 0.9)'));
  assert.ok(M.db(walk) > -60 && M.db(run) - M.db(walk) > 1.5, 'running is louder than walking');
  const [unit] = await render('unit-step', 1.5, step('k.v.mannequin(0, 0, 0.9, false)'));
  assert.equal(loudestBand(unit), 31, 'the sub boom of dread carries a unit step');
  assert.ok(bandDb(walk, 31) < -10, 'and is not under the player');
});

// Chase music driven as frames would drive it: a call every 50 ms for 3 s. Returns samples and beats.
function chase(name, chasing, danger) {
  const body = `const C = AU.ctx; chaseMusic(${chasing}, ${danger});
    for (let i = 1; i < 60; i++) C.suspend(i * 0.05).then(() => { chaseMusic(${chasing}, ${danger}); C.resume(); });`;
  return render(name, 3, body, { after: 'HC && HC.C === AU.ctx ? HC.st.k : -1' });
}

test('chase music: none before a chase, beats that quicken with danger, silenced with the music bus', async () => {
  const none = await chase('chase-none', false, 0);
  assert.equal(none.after, -1, 'no chase, no chase music');
  assert.ok(M.peak(none[0]) < 1e-6);
  const slow = await chase('chase-slow', true, 0);
  const fast = await chase('chase-fast', true, 1);
  // beats every 0.66 s calm and every 0.32 s at full danger, the first 0.05 s in, scheduled 0.2 s ahead
  assert.equal(slow.after, 5);
  assert.equal(fast.after, 10);
  assert.ok(M.db(fast[0]) > -30 && M.db(fast[0]) - M.db(slow[0]) > 2, 'louder at full danger');
  const keep = await page.evaluate(() => SET.music);
  try {
    await page.evaluate(() => { SET.music = 0; });
    const mute = await chase('chase-music0', true, 1);
    assert.ok(M.peak(mute[0]) < 1e-6, 'the music slider silences the chase');
  } finally {
    await page.evaluate((m) => { SET.music = m; }, keep);
  }
});

test('the graph is built once per context; a paused context is only woken', async () => {
  const r = await page.evaluate(async () => {
    const c = AU.ctx;
    const m = AU.master;
    initAudio();
    const same = AU.ctx === c && AU.master === m;
    await c.suspend();
    initAudio();
    await new Promise((ok) => setTimeout(ok, 300));
    return { same, again: AU.ctx === c && AU.master === m, state: c.state };
  });
  assert.deepEqual(r, { same: true, again: true, state: 'running' });
});
