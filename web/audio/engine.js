// audio/engine.js: the page's one audio graph `AU` (buses, shared noise buffer, drone, wind, night-5 hum,
// fear bed and siren), the one-shot voices `tone` and `noise`, the cues `thump` and `sting`, the fear mix
// `audFear` and `applySet`. Writes AU. Every sound is silent until `initAudio` has made the context.

const AU = { ctx: null };

// Fear-music bed: [frequency, wave, gain]; oscillator i is detuned by (i - 1.5) * 7 cents.
const AUBED = [
  [110, 'sawtooth', 0.22],
  [116.5, 'sawtooth', 0.22],
  [164.8, 'sawtooth', 0.22],
  [233, 'square', 0.07],
];
// Drone: [frequency, wave, gain] into one drone gain.
const AUDRONE = [
  [41, 'sine', 1],
  [41.8, 'sine', 1],
  [82.4, 'triangle', 0.25],
];

// An oscillator at f through its own gain g into dest, started at once and left running.
function auVoice(C, f, type, g, dest, detune) {
  const o = C.createOscillator();
  const v = C.createGain();
  o.type = type;
  o.frequency.value = f;
  if (detune) o.detune.value = detune;
  v.gain.value = g;
  o.connect(v);
  v.connect(dest);
  o.start();
  return o;
}

// A sine at rate through a gain of depth, added to param (a wobble, a vibrato, a wah). Returns {o, g}.
function auLfo(C, rate, depth, param) {
  const o = C.createOscillator();
  const g = C.createGain();
  o.frequency.value = rate;
  g.gain.value = depth;
  o.connect(g);
  g.connect(param);
  o.start();
  return { o, g };
}

function auGain(C, g, dest) {
  const n = C.createGain();
  n.gain.value = g;
  n.connect(dest);
  return n;
}

function auFilter(C, type, f, q, dest) {
  const n = C.createBiquadFilter();
  n.type = type;
  n.frequency.value = f;
  if (q !== undefined) n.Q.value = q;
  n.connect(dest);
  return n;
}

// Two seconds of white noise, one channel, shared by every noise voice of the page.
function auNoiseBuf(C) {
  const b = C.createBuffer(1, Math.round(2 * C.sampleRate), C.sampleRate);
  const d = b.getChannelData(0);
  for (let i = 0; i < d.length; i++) d[i] = Math.random() * 2 - 1;
  return b;
}

// A source playing the noise buffer nb through a filter into a gain (at 0) into dest: the body of
// every noise voice. The caller starts, stops and shapes it.
function auNz(C, nb, type, f, q, dest) {
  const s = C.createBufferSource();
  s.buffer = nb;
  const g = auGain(C, 0, dest);
  const fl = auFilter(C, type, f, q, g);
  s.connect(fl);
  return { s, f: fl, g };
}

// Attack-decay on param: from near silence at t, linear to v at t + a, exponential back at t + d.
function auAD(param, t, v, a, d) {
  param.setValueAtTime(0.0001, t);
  param.linearRampToValueAtTime(v, t + a);
  param.exponentialRampToValueAtTime(0.0001, t + d);
}

// The buses and the noise buffer on context C: master -> compressor -> output, sfx and mus into master.
// Every sound but the music goes through sfx, so the Effects slider reaches all of it.
// Tests point this at an offline context to render the one-shot voices alone.
function auBuses(C) {
  AU.ctx = C;
  const comp = C.createDynamicsCompressor();
  comp.connect(C.destination);
  AU.master = auGain(C, SET.vol, comp);
  AU.sfx = auGain(C, setNum('sfx'), AU.master);
  AU.mus = auGain(C, SET.music, AU.master);
  AU.nb = auNoiseBuf(C);
}

// The continuous layer: it runs for the life of the context; only its gains and targets ever change.
function auAmbience() {
  const C = AU.ctx;
  const drone = auGain(C, 0.03, AU.sfx);
  for (const [f, type, g] of AUDRONE) auVoice(C, f, type, g, drone);

  const wind = C.createBufferSource();
  wind.buffer = AU.nb;
  wind.loop = true;
  const wf = auFilter(C, 'lowpass', 260, undefined, auGain(C, 0.04, AU.sfx));
  wind.connect(wf);
  wind.start();
  auLfo(C, 0.12, 120, wf.frequency);

  AU.hum = auGain(C, 0, AU.sfx);
  auVoice(C, 100, 'sawtooth', 1, auFilter(C, 'bandpass', 300, 3, AU.hum));

  AU.mb = auGain(C, 0, AU.mus);
  AU.pf = auFilter(C, 'lowpass', 400, 4, AU.mb);
  AUBED.forEach(([f, type, g], i) => auVoice(C, f, type, g, AU.pf, (i - 1.5) * 7));
  const wob = auLfo(C, 4, 200, AU.pf.frequency);
  AU.tl = wob.o;
  AU.tg = wob.g;

  AU.sg = auGain(C, 0, AU.mb);
  const sb = auFilter(C, 'bandpass', 2000, 6, AU.sg);
  AU.so = C.createOscillator();
  AU.so.type = 'sawtooth';
  AU.so.frequency.value = 1200;
  AU.so.connect(sb);
  AU.so.start();
  auLfo(C, 6, 40, AU.so.frequency);
}

function auBuild(C) {
  auBuses(C);
  auAmbience();
}

// Called by every screen action and the first gesture: makes the context once, or wakes a paused one.
function initAudio() {
  if (AU.ctx) {
    if (AU.ctx.state === 'suspended') AU.ctx.resume().catch(() => {});
    return;
  }
  const Ctx = window.AudioContext || window.webkitAudioContext;
  if (!Ctx) return; // a browser without Web Audio plays the game silent
  auBuild(new Ctx());
}

function tone(f, d, v, type, slide) {
  const C = AU.ctx;
  if (!C) return;
  const t = C.currentTime;
  const o = C.createOscillator();
  const g = C.createGain();
  o.type = type || 'sine';
  o.connect(g);
  g.connect(AU.sfx);
  o.frequency.setValueAtTime(f, t);
  if (slide) o.frequency.exponentialRampToValueAtTime(slide, t + d);
  g.gain.setValueAtTime(v, t);
  g.gain.exponentialRampToValueAtTime(0.0001, t + d);
  o.start(t);
  o.stop(t + d + 0.02);
}

function noise(d, v, f, q, type) {
  const C = AU.ctx;
  if (!C) return;
  const t = C.currentTime;
  const { s, g } = auNz(C, AU.nb, type || 'bandpass', f, q || 1, AU.sfx);
  g.gain.setValueAtTime(v, t);
  g.gain.exponentialRampToValueAtTime(0.0001, t + d);
  s.start(t, Math.random() * 1.5);
  s.stop(t + d + 0.02);
}

// The heartbeat and impact thud.
function thump(v) {
  tone(62, 0.22, v, 'sine', 32);
  noise(0.08, 0.25 * v, 140, 1, 'lowpass');
}

// The spotted cue: four falling saws a semitone apart, with a hiss.
function sting() {
  for (const f of [466, 493, 622, 740]) tone(f, 1.3, 0.1, 'sawtooth', f / 2);
  noise(0.9, 0.25, 1500, 0.7);
}

// Every frame of play: f smoothed fear 0..1, chasing any unit chasing, danger nearness 0..1.
function audFear(f, chasing, danger) {
  const C = AU.ctx;
  if (!C) return;
  try {
    const t = C.currentTime;
    AU.mb.gain.setTargetAtTime(chasing ? 0.14 + 0.32 * danger : 0.07 * f, t, 0.4);
    AU.pf.frequency.setTargetAtTime(300 + 1800 * f, t, 0.3);
    AU.tl.frequency.setTargetAtTime(3 + 9 * f, t, 0.3);
    AU.tg.gain.setTargetAtTime(100 + 600 * f, t, 0.3);
    AU.sg.gain.setTargetAtTime(chasing ? 0.01 + 0.07 * danger * danger : 0, t, 0.2);
    AU.so.frequency.setTargetAtTime(900 + 1400 * danger, t, 0.3);
    AU.hum.gain.setTargetAtTime(level === 5 ? 0.025 : 0, t, 0.5);
  } catch (e) {
    // a sound never stops a frame
  }
  chaseMusic(!!chasing, danger);
}

// Audio half of the settings: the volumes, at once. The visual half is the renderer's gfxLite and the
// style sheet's calm blinks.
function applySet() {
  if (AU.ctx) {
    AU.master.gain.value = SET.vol;
    AU.mus.gain.value = SET.music;
    AU.sfx.gain.value = setNum('sfx');
  }
  gfxLite();
  calmSet();
}
