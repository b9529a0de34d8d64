// audio/steps.js: footsteps. The player's step, a walk and a chase step for every unit identity placed in
// stereo by direction and distance, the dread layer under every unit step, the per-frame pass `enemyFx`
// that paces steps (and the gait) by distance walked, and the chase music. Writes KW, HC and each unit's fx.

// Metres walked between two step sounds, [walking, chasing], by voice key. The gait paces by these too.
const KWSTR = {
  doll: [1.1, 1.5],
  mannequin: [1.3, 1.7],
  mobile: [1.2, 1.6],
  understudy: [1.5, 1.9],
  stalker: [1.0, 1.5],
  archivist: [1.3, 1.7],
  colossus: [2.4, 3.2],
};
const KWHEAR = 30; // metres beyond which a unit step is not heard
const KWCHIME = [1318.5, 1568, 1760, 1976, 2349]; // the Mobile's step pitches

// Chase pad: [frequency, wave, gain]; oscillator i is detuned by (i - 2.5) * 9 cents.
const HCPAD = [
  [116.5, 'sawtooth', 0.11],
  [123.5, 'sawtooth', 0.11],
  [174.6, 'sawtooth', 0.11],
  [185, 'sawtooth', 0.11],
  [233, 'sawtooth', 0.11],
  [58.3, 'sine', 0.5],
];

let KW = null; // step voices, per audio context
let HC = null; // chase music, per audio context
let HCdog = 0; // the chase-music watchdog timer

// Voice key of a unit: which footsteps it walks with (not its death identity).
/** @param {Unit} e */
function kwKey(e) {
  if (e.type === 'colossus') return 'colossus';
  if (e.type === 'stalker') return e.kind === 'archivist' ? 'archivist' : 'stalker';
  return e.kind || 'doll';
}

// The step voices on context C, into out (the effects bus), with the shared noise buffer nb.
function KWsfx(C, out, nb) {
  const J = () => rr(0.9, 1.1);

  // one tail for every step: 2.6 s of decaying stereo noise
  const len = Math.floor(2.6 * C.sampleRate);
  const ir = C.createBuffer(2, len, C.sampleRate);
  for (let ch = 0; ch < 2; ch++) {
    const d = ir.getChannelData(ch);
    for (let i = 0; i < len; i++) d[i] = (Math.random() * 2 - 1) * Math.pow(1 - i / len, 2.6);
  }
  const rev = C.createConvolver();
  rev.buffer = ir;
  rev.connect(auGain(C, 0.5, out));

  function bus(pan, g) {
    const p = C.createStereoPanner();
    p.pan.value = pan;
    p.connect(out);
    p.connect(rev);
    return auGain(C, g, p);
  }

  function nz(t, d, v, f, q, type, dest, f2) {
    const n = auNz(C, nb, type || 'bandpass', f, q || 1, dest);
    n.s.playbackRate.value = rr(0.8, 1.2);
    n.f.frequency.setValueAtTime(f, t);
    if (f2) n.f.frequency.exponentialRampToValueAtTime(f2, t + d);
    auAD(n.g.gain, t, v, 0.004, d);
    n.s.start(t, rr(0, 1.2), d + 0.05);
  }

  function th(t, f, f2, d, v, dest, type) {
    const o = C.createOscillator();
    const g = auGain(C, 0, dest);
    o.type = type || 'sine';
    o.connect(g);
    o.frequency.setValueAtTime(f, t);
    o.frequency.exponentialRampToValueAtTime(Math.max(20, f2), t + d);
    g.gain.setValueAtTime(v, t);
    g.gain.exponentialRampToValueAtTime(0.0001, t + d);
    o.start(t);
    o.stop(t + d + 0.02);
  }

  // struck metal: partials at the ratios rs, each shorter and softer than the one before
  function ring(t, f, d, v, dest, rs) {
    (rs || [1, 1.51, 2.32, 3.1]).forEach((r, i) => th(t, f * r, f * r * 0.995, d / (1 + 0.5 * i), v / (1 + 0.7 * i), dest));
  }

  // The unit's own step on bus b.
  const U = {
    // the Husk: dry papery shuffle, a little porcelain tick
    doll(t, b, fast, j) {
      nz(t, 0.2, 0.32, fast ? 1600 : 1000, 0.7, 'bandpass', b, fast ? 500 : 300);
      nz(t + 0.02, 0.06, 0.22, 3600 * j, 2.5, 'bandpass', b);
      th(t, 230 * j, 120, 0.06, 0.18, b, 'triangle');
      if (fast) nz(t + 0.1, 0.12, 0.2, 2200, 1, 'bandpass', b);
    },
    // stiff, empty wood and a plastic clack
    mannequin(t, b, fast, j) {
      th(t, 430 * j, 170, 0.07, 0.7, b, 'triangle');
      th(t, 240, 236, 0.2, 0.22, b);
      nz(t, 0.025, 0.55, 3400, 3, 'bandpass', b);
      if (fast) {
        th(t + 0.09, 380 * j, 150, 0.06, 0.45, b, 'triangle');
        nz(t + 0.09, 0.02, 0.35, 3000, 3, 'bandpass', b);
      }
    },
    // music-box chimes over a soft whir
    mobile(t, b, fast) {
      const n = KWCHIME[Math.floor(Math.random() * KWCHIME.length)];
      ring(t, n, 0.9, 0.16, b, [1, 2.76, 5.4]);
      nz(t, 0.35, 0.1, 2200, 2, 'bandpass', b, 1200);
      th(t, 150, 90, 0.12, 0.18, b);
      if (fast) ring(t + 0.12, 1.25 * n, 0.7, 0.12, b, [1, 2.76]);
    },
    // wooden clunk, a string creaking, a second dragging tap
    understudy(t, b, fast, j) {
      th(t, 190 * j, 70, 0.13, 0.7, b, 'triangle');
      nz(t, 0.04, 0.4, 2000, 2, 'bandpass', b);
      const o = C.createOscillator();
      const g = auGain(C, 0, b);
      o.type = 'sawtooth';
      o.connect(auFilter(C, 'lowpass', 900, undefined, g));
      o.frequency.setValueAtTime(380, t + 0.04);
      o.frequency.linearRampToValueAtTime(520 + rr(0, 60), t + 0.3);
      g.gain.setValueAtTime(0.0001, t + 0.04);
      g.gain.linearRampToValueAtTime(0.07, t + 0.12);
      g.gain.linearRampToValueAtTime(0.0001, t + 0.3);
      o.start(t + 0.04);
      o.stop(t + 0.32);
      th(t + (fast ? 0.1 : 0.17), 160, 60, 0.1, 0.4, b, 'triangle');
    },
    // heavy paw falls with a scrabble of claws
    stalker(t, b, fast, j) {
      th(t, 72 * j, 34, 0.13, 0.8, b);
      nz(t, 0.09, 0.3, 700, 0.8, 'bandpass', b, 250);
      for (let i = 0; i < (fast ? 4 : 3); i++) nz(t + 0.015 + 0.028 * i, 0.025, 0.28, 4800 + 400 * i, 4, 'highpass', b);
      if (fast) nz(t + 0.05, 0.3, 0.07, 1400, 1.5, 'bandpass', b);
    },
    // a drawer sliding, a brass clank, paper
    archivist(t, b, fast, j) {
      nz(t, 0.22, 0.3, 600, 1.2, 'bandpass', b, fast ? 1100 : 850);
      th(t, 150 * j, 76, 0.1, 0.55, b, 'triangle');
      ring(t + 0.03, 1500 * j, 0.35, 0.16, b, [1, 1.7, 2.6]);
      nz(t + 0.06, 0.18, 0.13, 5200, 1.2, 'bandpass', b);
    },
    // the Foreman: a ton of steel, a plate clang, hydraulics, the floor answering
    colossus(t, b, fast, j) {
      th(t, 64 * j, 23, 0.5, 1.1, b);
      th(t, 95, 32, 0.3, 0.65, b);
      nz(t, 0.7, 0.35, 130, 0.8, 'lowpass', b, 60);
      ring(t + 0.02, 300 * j, 0.9, 0.3, b, [1, 1.58, 2.4, 3.3]);
      nz(t + 0.14, 0.5, 0.17, 4500, 1, 'highpass', b, 2500);
      if (fast) th(t + 0.22, 60, 26, 0.25, 0.4, b);
    },
  };

  // Under every unit step: a sub boom, sometimes a groan, a whisper, and on a chase a rasp.
  function dread(t, pan, g, fast) {
    const b = bus(pan, 1.1 * g);
    th(t, 46, 21, 0.7, 0.75, b);
    if (Math.random() < (fast ? 0.7 : 0.4)) {
      const f0 = rr(85, 140);
      const gg = auGain(C, 0, b);
      const lp = auFilter(C, 'lowpass', 280, undefined, gg);
      for (const f of [f0, f0 + 3.5]) {
        const o = C.createOscillator();
        o.type = 'sawtooth';
        o.frequency.setValueAtTime(f, t + 0.05);
        o.frequency.exponentialRampToValueAtTime(0.68 * f0, t + 1.05);
        o.connect(lp);
        o.start(t + 0.05);
        o.stop(t + 1.1);
      }
      gg.gain.setValueAtTime(0.0001, t + 0.05);
      gg.gain.linearRampToValueAtTime(0.09, t + 0.25);
      gg.gain.linearRampToValueAtTime(0.0001, t + 1.05);
    }
    if (Math.random() < 0.3) nz(t + 0.1, 0.7, 0.07, 1800, 5, 'bandpass', b, 2900);
    if (fast && Math.random() < 0.5) nz(t + 0.05, 0.28, 0.07, 3200, 1, 'highpass', b);
  }

  const v = {
    player(t, run, pan, g) {
      const b = bus(pan, g);
      const k = run ? 1 : 0.7;
      th(t, (run ? 150 : 120) * J(), 48, 0.13, 0.55 * k, b);
      nz(t, 0.05, 0.3 * k, run ? 2400 : 1700, 1.1, 'bandpass', b);
      nz(t + 0.012, 0.11, 0.22 * k, run ? 900 : 600, 0.9, 'bandpass', b, 300);
      nz(t + (run ? 0.07 : 0.11), 0.05, 0.1 * k, 1300, 1.4, 'bandpass', b);
    },
  };
  for (const key of Object.keys(U)) {
    v[key] = (t, pan, g, fast) => {
      U[key](t, bus(pan, g), fast, J());
      dread(t, pan, g, fast);
    };
  }
  return { C, v, nz, th, ring, bus };
}

// The step voices of the live context, made on first use and again when the context changes.
function kwGet() {
  if (!AU.ctx) return null;
  if (!KW || KW.C !== AU.ctx) KW = KWsfx(AU.ctx, AU.sfx, AU.nb);
  return KW;
}

function footstep(run) {
  try {
    const k = kwGet();
    if (k) k.v.player(k.C.currentTime, run, rr(-0.1, 0.1), 0.9);
  } catch (e) {
    // a sound never stops a frame
  }
}

// Pan and level of a unit step heard by a player facing yaw; dx, dz run from the player to the unit, d is
// their length, walled when a wall stands between them. Returns false when too far to hear. Writes KWPL, with
// fwd, the share of the direction that lies ahead, for the caption's side.
const KWPL = { pan: 0, fwd: 0, g: 0 };
function kwPlace(dx, dz, d, yaw, walled) {
  if (d > KWHEAR) return false;
  KWPL.pan = clamp((dx * Math.cos(yaw) - dz * Math.sin(yaw)) / (d || 1), -1, 1);
  KWPL.fwd = clamp((-dx * Math.sin(yaw) - dz * Math.cos(yaw)) / (d || 1), -1, 1);
  const g = 1.2 * Math.pow(1 - d / KWHEAR, 1.3) * (d > 4 && walled ? 0.55 : 1);
  KWPL.g = Math.max(0.05, g);
  return true;
}

// Every frame of play: measure each unit's walk, advance its gait, and play a step per stride.
function enemyFx(P, yaw) {
  try {
    const k = kwGet();
    const now = performance.now();
    for (const e of enemies) {
      const p = e.g.position;
      if (!e.fx) e.fx = { x: p.x, z: p.z, acc: 0, tt: null };
      const fx = e.fx;
      const mv = hyp(p.x - fx.x, p.z - fx.z);
      fx.x = p.x;
      fx.z = p.z;
      if (mv > 2) continue; // placed or teleported, not walked
      const key = kwKey(e);
      const ch = e.mode === 'chase';
      const dt = fx.tt === null ? 0 : Math.min(0.05, (now - fx.tt) / 1000);
      fx.tt = now;
      try {
        gaitFx(e, key, mv, ch, dt, now / 1000);
      } catch (err) {
        // a broken gait must not silence the steps
      }
      const str = KWSTR[key];
      if (!str) continue;
      fx.acc += mv;
      if (fx.acc < str[ch ? 1 : 0]) continue;
      fx.acc = 0;
      const dx = p.x - P.x;
      const dz = p.z - P.z;
      const d = hyp(dx, dz);
      if (!kwPlace(dx, dz, d, yaw, d > 4 && !los(p.x, p.z, P.x, P.z))) continue;
      if (k && k.v[key]) k.v[key](k.C.currentTime, KWPL.pan, KWPL.g, ch);
      stepCap(e, key, ch, d);
    }
  } catch (e) {
    // a sound never stops a frame
  }
}

// The chase music on context C into dest: tremolo strings, a pounding sub, a riser siren.
function KWchase(C, dest, nb) {
  const m = auGain(C, 0, dest);
  const pad = auGain(C, 0.55, m);
  const lp = auFilter(C, 'lowpass', 500, 2, pad);
  HCPAD.forEach(([f, type, g], i) => auVoice(C, f, type, g, lp, (i - 2.5) * 9));
  const trem = auLfo(C, 7, 0.42, pad.gain);
  const rg = auGain(C, 0, m);
  const ro = C.createOscillator();
  ro.type = 'sawtooth';
  ro.frequency.value = 1480;
  ro.connect(auFilter(C, 'bandpass', 2400, 8, rg));
  ro.start();
  auLfo(C, 5.5, 60, ro.frequency);
  const st = { nx: 0, k: 0, on: false, last: 0 };

  function burst(t, len, f, q) {
    const n = auNz(C, nb, 'bandpass', f, q, m);
    n.s.start(t, rr(0, 1), len);
    return n;
  }

  // One beat at t: sub and click; every fourth beat a bell and a riser up to the next bell.
  function hit(t, k, dg) {
    const o = C.createOscillator();
    const g = auGain(C, 0, m);
    o.connect(g);
    o.frequency.setValueAtTime(70, t);
    o.frequency.exponentialRampToValueAtTime(27, t + 0.28);
    g.gain.setValueAtTime(k % 2 ? 0.55 : 1, t);
    g.gain.exponentialRampToValueAtTime(0.0001, t + 0.34);
    o.start(t);
    o.stop(t + 0.4);
    auAD(burst(t, 0.15, k % 2 ? 3400 : 900, 2).g.gain, t, 0.18, 0.004, 0.09);
    if (k % 4) return;
    [1, 1.58, 2.3].forEach((r, i) => {
      const b = C.createOscillator();
      const bg = auGain(C, 0, m);
      b.frequency.value = 420 * r;
      b.connect(bg);
      bg.gain.setValueAtTime(0.12 / (1 + i), t);
      bg.gain.exponentialRampToValueAtTime(0.0001, t + 0.9);
      b.start(t);
      b.stop(t + 1);
    });
    const r = burst(t, 4 * dg + 0.1, 600, 3);
    r.f.frequency.setValueAtTime(600, t);
    r.f.frequency.exponentialRampToValueAtTime(4000, t + 4 * dg);
    auAD(r.g.gain, t, 0.14, 3.6 * dg, 4 * dg);
  }

  function set(chasing, danger, now) {
    m.gain.setTargetAtTime(chasing ? 0.55 + 0.45 * danger : 0, now, chasing ? 0.25 : 0.9);
    lp.frequency.setTargetAtTime(380 + 2300 * danger, now, 0.4);
    trem.o.frequency.setTargetAtTime(6 + 9 * danger, now, 0.3);
    rg.gain.setTargetAtTime(chasing ? 0.008 + 0.05 * danger * danger : 0, now, 0.3);
    ro.frequency.setTargetAtTime(1300 + 1300 * danger, now, 0.3);
    const iv = 0.66 - 0.34 * danger;
    if (chasing) {
      if (!st.on || st.nx < now - 0.5) st.nx = now + 0.05;
      while (st.nx < now + 0.2) {
        hit(st.nx, st.k, iv);
        st.k++;
        st.nx += iv;
      }
    }
    st.on = chasing;
  }

  return { C, m, st, set, hit };
}

// Called by audFear every time it runs; the instance is made at the first chase.
function chaseMusic(chasing, danger) {
  try {
    const C = AU.ctx;
    if (!C) return;
    if (!HC || HC.C !== C) {
      if (!chasing) return;
      HC = KWchase(C, AU.mus, AU.nb);
      if (!HCdog) HCdog = setInterval(hcWatch, 300);
    }
    HC.st.last = performance.now();
    HC.set(!!chasing, clamp(danger || 0, 0, 1), C.currentTime);
  } catch (e) {
    // a sound never stops a frame
  }
}

// Frames stopped calling during a chase (a kill, a cinematic): fade the chase out on our own.
function hcWatch() {
  if (HC && HC.st.on && performance.now() - HC.st.last > 700) {
    HC.m.gain.setTargetAtTime(0, HC.C.currentTime, 0.4);
    HC.st.on = false;
  }
}
