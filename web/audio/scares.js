// audio/scares.js: the death identity of a unit (`scareId`) and the jumpscare sound of each identity
// (`scareAudio`): one shared shape (hard hit, sub boom, crash, dissonant drone tail) transposed per
// identity, then the identity's own flavour layer. Writes SCD and SCG, the distortion stage.

// Per identity: p pitch factor of the shared layers, nf crash centre (Hz), dur drone tail (s), sub boom level.
const SCP = {
  understudy: { p: 1.05, nf: 3200, dur: 3.4, sub: 0.7 },
  archivist: { p: 0.9, nf: 2000, dur: 3.6, sub: 0.85 },
  stalker: { p: 1, nf: 2600, dur: 3.4, sub: 0.9 },
  doll: { p: 1.3, nf: 3600, dur: 3.0, sub: 0.7 },
  mann: { p: 0.8, nf: 1800, dur: 3.8, sub: 0.9 },
  mobile: { p: 1.12, nf: 3000, dur: 3.4, sub: 0.75 },
  foreman: { p: 0.62, nf: 1300, dur: 3.8, sub: 0.85 },
};
const SCP0 = { p: 1, nf: 2400, dur: 3.4, sub: 0.9 };

let SCD = null; // wave shaper: the distorted path
let SCG = null; // gain 0.5 into the effects bus: where every jumpscare voice ends

/** @param {Unit} e */
function scareId(e) {
  if (e.type === 'colossus') return 'foreman';
  if (e.kind === 'archivist') return 'archivist';
  if (e.kind === 'understudy') return 'understudy';
  if (e.type === 'stalker') return 'stalker';
  if (e.kind === 'doll') return 'doll';
  if (e.kind === 'mobile') return 'mobile';
  return 'mann';
}

// The distortion stage, made once per audio context (tanh curve, 2x oversampling).
function scDist() {
  const C = AU.ctx;
  if (!SCD || SCD.context !== C) {
    const curve = new Float32Array(1024);
    for (let i = 0; i < 1024; i++) curve[i] = Math.tanh(3.2 * ((i / 1023) * 2 - 1));
    SCG = auGain(C, 0.5, AU.sfx);
    SCD = C.createWaveShaper();
    SCD.curve = curve;
    SCD.oversample = '2x';
    SCD.connect(SCG);
  }
  return SCD;
}

// Attack to v, exponential fall to a floor at 0.8 of the length, then linear to silence.
function scO(f0, f1, t0, dur, v, type, att, dest, detune) {
  const C = AU.ctx;
  const t = C.currentTime + t0;
  const o = C.createOscillator();
  const g = auGain(C, 0, dest || SCG);
  o.type = type;
  o.frequency.setValueAtTime(f0, t);
  if (f1 !== f0) o.frequency.linearRampToValueAtTime(f1, t + dur);
  if (detune) o.detune.value = detune;
  o.connect(g);
  g.gain.setValueAtTime(0.0001, t);
  g.gain.linearRampToValueAtTime(v, t + att);
  g.gain.exponentialRampToValueAtTime(Math.max(0.0001, v * (dur > 2 ? 0.2 : 0.08)), t + 0.8 * dur);
  g.gain.linearRampToValueAtTime(0, t + dur);
  o.start(t);
  o.stop(t + dur + 0.05);
}

// A looping noise voice, so a long one never runs out of buffer.
function scN(t0, dur, v, f, q, type, att, dest) {
  const C = AU.ctx;
  const t = C.currentTime + t0;
  const { s, g } = auNz(C, AU.nb, type || 'bandpass', f, q || 0.5, dest || SCG);
  s.loop = true;
  auAD(g.gain, t, v, att || 0.02, dur);
  s.start(t, Math.random());
  s.stop(t + dur + 0.05);
}

// Flavour layers, by identity; D is the distorted path. Absolute pitches: the identity's own voice.
const SCF = {
  // a falling mechanical screech, struck twice
  stalker(D) {
    scO(1500, 520, 0.02, 1.1, 0.3, 'sawtooth', 0.02, D);
    scO(1510, 470, 0.02, 1.1, 0.2, 'sawtooth', 0.02, D);
    scO(1450, 500, 1.05, 0.9, 0.22, 'sawtooth', 0.02, D);
  },
  // porcelain cracking, then a figure falling down the scale
  doll(D) {
    for (let i = 0; i < 10; i++) {
      scO(rr(1800, 3400), 1500, 0.075 * i, 0.06, 0.2, 'square', 0.004, D);
      scN(0.075 * i, 0.05, 0.3, 3500, 1, 'bandpass', 0.003, D);
    }
    for (let i = 0; i < 6; i++) scO(560 - 40 * i, 380 - 35 * i, 0.3 + 0.17 * i, 0.2, 0.14, 'triangle', 0.02);
  },
  // a voice that is almost hers: swept syllables, glitches, doubled, then a rising whine
  understudy(D) {
    [0, 0.22, 0.5, 0.8].forEach((at, i) => {
      scO(380 + 60 * i, 520 + 90 * i, at, 0.45, 0.16, 'sawtooth', 0.03, D);
      scO(384 + 60 * i, 310, at, 0.45, 0.1, 'sawtooth', 0.03, D, 25);
    });
    scN(0, 1.2, 0.35, 1500, 6, 'bandpass', 0.02, D);
    for (let i = 0; i < 8; i++) scO(rr(900, 1800), 700, 0.1 + 0.08 * i, 0.05, 0.18, 'square', 0.004, D);
    scO(1800, 2600, 0.9, 1.4, 0.14, 'sine', 0.2);
  },
  // paper ripping, drawers slamming, a low organ and a thin high note over it
  archivist(D) {
    for (const at of [0, 0.18, 0.4, 0.7]) {
      scN(at, 0.25, 0.6, 2500, 0.6, 'bandpass', 0.005, D);
      scO(70, 40, at, 0.3, 0.7, 'sine', 0.006);
    }
    scO(98, 92, 0.2, 3, 0.12, 'sawtooth', 0.4, D);
    scO(196, 184, 0.2, 3, 0.08, 'sawtooth', 0.4, D);
    scO(1568, 1480, 0.6, 1.8, 0.07, 'triangle', 0.3);
  },
  // a second impact, late: the body hitting the floor
  mann() {
    scO(50, 30, 0.45, 1.6, 0.85, 'sine', 0.01);
    scN(0.45, 0.5, 0.5, 200, 1, 'lowpass', 0.01);
    scN(0.5, 0.6, 0.25, 5200, 2.5, 'bandpass', 0.01);
  },
  // a music box falling apart, then two whistles beating against each other
  mobile() {
    [1318, 988, 784, 659, 523, 392].forEach((b, i) =>
      scO(b * (1 - 0.02 * i), b * (0.92 - 0.03 * i), 0.1 + 0.2 * i, 0.5, 0.12, 'triangle', 0.01),
    );
    scO(2900, 4000, 0.8, 1.2, 0.16, 'sine', 0.1);
    scO(2960, 4100, 0.8, 1.2, 0.13, 'sine', 0.1);
  },
  // a klaxon over hydraulic stomps
  foreman(D) {
    for (let i = 0; i < 5; i++) {
      const at = 0.3 * i;
      const hi = i % 2 ? 330 : 440;
      scO(hi, hi - 10, at, 0.28, 0.17, 'square', 0.01, D);
      scO(42, 28, at, 0.5, 0.6, 'sine', 0.008);
      scN(at, 0.25, 0.4, 140, 2, 'bandpass', 0.008);
    }
    scN(0, 1.4, 0.5, 7000, 0.4, 'highpass', 0.04);
  },
};

// The jumpscare of identity id, all voices scheduled in this one call.
function scareAudio(id) {
  if (!AU.ctx) return;
  const known = Object.hasOwn(SCP, id);
  const { p, nf, dur: d, sub } = known ? SCP[id] : SCP0;
  const D = scDist();
  const long = id === 'mann' || id === 'foreman';

  // the hard hit
  scO(60 * p, 38 * p, 0, long ? 1.9 * 1.3 : 1.9, 0.9 * sub, 'sine', 0.012);
  scO(110 * p, 52 * p, 0, 1.2, 0.5 * sub, 'triangle', 0.01, D);
  scN(0, 1.2, 0.6, nf, 0.4, 'bandpass', 0.012, D);
  scN(0, 1.6, 0.7, 95, 0.7, 'lowpass', 0.012);
  scN(0, 0.35, 0.5, 6500, 0.5, 'highpass', 0.005);

  // the dissonant drone tail
  const f0 = 100 * p;
  const f1 = 132 * p;
  scO(f0, f1, 0.05, d, 0.07, 'sawtooth', 0.25, D);
  scO(1.012 * f0, 1.012 * f1, 0.05, d, 0.055, 'sawtooth', 0.25, D, 18);
  scO(520 * p, 528 * p, 0.2, d - 0.2, 0.05, 'square', 0.4, D);
  scO(1040 * p, 1060 * p, 0.3, d - 0.4, 0.04, 'triangle', 0.4);
  scO(1100 * p, 1084 * p, 0.3, d - 0.4, 0.035, 'triangle', 0.4);

  (known ? SCF[id] : SCF.foreman)(D);
}
