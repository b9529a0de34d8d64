// units/gaits.js: the second layer of unit animation. enemyFx calls gaitFx after every unit has moved;
// it paces a walking phase by the distance actually walked (the footsteps' stride, KWSTR), so sway and
// swing land with the step sounds, and writes its channels over the first layer's pose. Writes e.gx.

// Frame-rate independent easing: move v by min(1, dt * rate) of the way to target.
function gaitLp(v, target, rate, dt) {
  return v + (target - v) * Math.min(1, dt * rate);
}

// The mannequin's pose hash: a fixed pseudo-random value in [0, 1) for slot p and seed k.
function gaitHash(p, k, m) {
  const v = Math.abs(Math.sin(k * p) * m);
  return v - Math.floor(v);
}

// Per key: the channels the gait owns. g is the gait record, u the parts, r the root group; s = sin(phase),
// a = |s|, m = 1 while moving, ch chasing, tm the page clock in seconds.
const GAIT = {
  // the Husk: a swaying, twitching lurch
  doll(e, g, u, r, s, a, m, ch, dt, tm) {
    r.rotation.z = 0.07 * s * m;
    if (u.tor) u.tor.rotation.x = 0.3 + 0.12 * g.imp;
    g.hz = gaitLp(g.hz, 0.5 * Math.sin(0.9 * tm) + 0.2 * g.imp * g.sg, 4, dt);
    if (Math.random() < 0.012) g.tw = 0.22;
    if (u.head) {
      u.head.rotation.z = g.hz;
      u.head.rotation.x = 0.3;
    }
    if (g.tw > 0) {
      g.tw -= dt;
      if (u.head) u.head.rotation.y = rr(-0.55, 0.55);
    } else if (u.head) u.head.rotation.y = gaitLp(u.head.rotation.y, 0, 6, dt);
    if (u.armL) u.armL.rotation.x = -0.15 + 0.3 * s;
    if (u.armR) u.armR.rotation.x = -0.15 - 0.3 * s;
    r.position.y = 0.05 * g.imp;
  },

  // snaps to a new pose five times a second, moving or not
  mannequin(e, g, u, r, s, a, m, ch, dt, tm) {
    const p = Math.floor(5 * tm);
    const h1 = gaitHash(p, 12.9898, 43758.5453);
    const h2 = gaitHash(p, 78.233, 12345.678);
    if (u.armL) {
      u.armL.rotation.x = -0.1 - 1.1 * h1;
      u.armL.rotation.z = 0.15 + 0.3 * h2;
    }
    if (u.armR) {
      u.armR.rotation.x = -0.1 - 1.1 * h2;
      u.armR.rotation.z = -0.15 - 0.3 * h1;
    }
    if (u.head) {
      u.head.rotation.z = h1 > 0.5 ? 0.42 : -0.42;
      u.head.rotation.x = -0.12;
    }
    r.rotation.z = (Math.round(3 * s) / 3) * 0.05 * m;
    r.rotation.x = 0.05;
    r.position.y = m ? 0.02 * h2 : 0;
  },

  // floats off the floor with its legs trailing
  mobile(e, g, u, r, s, a, m, ch, dt, tm) {
    r.position.y = 0.3 + 0.12 * Math.sin(1.6 * tm);
    r.rotation.x = 0.08;
    r.rotation.z = 0.12 * Math.sin(1.1 * tm);
    if (u.legs) {
      for (let i = 0; i < u.legs.length; i++) {
        u.legs[i].rotation.x = 0.5 * Math.sin(3 * tm + 1.1 * i);
        u.legs[i].rotation.z = 0.3 * Math.cos(2.3 * tm + i);
      }
    }
    if (u.head) {
      u.head.rotation.x = 0.3;
      u.head.rotation.z = 0.3 * Math.sin(0.8 * tm);
    }
    if (u.armL) u.armL.rotation.z = 0.9 + 0.2 * Math.sin(2 * tm);
    if (u.armR) u.armR.rotation.z = -0.9 - 0.2 * Math.sin(2.2 * tm);
  },

  // a puppet: lifted each step, now and then an arm yanked up on its string
  understudy(e, g, u, r, s, a, m, ch, dt, tm) {
    g.hz = gaitLp(g.hz, 0.6 * s, 4, dt);
    if (u.head) {
      u.head.rotation.z = g.hz;
      u.head.rotation.x = 0.3 + 0.2 * g.imp;
    }
    g.la = gaitLp(g.la, -0.7 * s, 5, dt);
    g.ra = gaitLp(g.ra, 0.7 * s, 5, dt);
    if (Math.random() < 0.008) g.yk = 0.45;
    if (u.armL) u.armL.rotation.x = g.la;
    if (g.yk > 0) {
      g.yk -= dt;
      if (u.armR) u.armR.rotation.x = -2.3;
    } else if (u.armR) u.armR.rotation.x = g.ra;
    r.position.y = 0.13 * a * m;
    r.rotation.z = 0.1 * s * m;
  },

  // hunched prowl; crouched low with arms thrust out on a chase
  stalker(e, g, u, r, s, a, m, ch, dt, tm) {
    if (u.tor) u.tor.rotation.x = (ch ? 0.95 : 0.5) + 0.1 * Math.sin(1.7 * tm);
    if (u.head) u.head.rotation.x = ch ? 0.6 : 0.35;
    r.rotation.z = 0.08 * s * m;
    if (u.armL) u.armL.rotation.x = ch ? -1.5 + 0.6 * s : -0.5 - 0.4 * s;
    if (u.armR) u.armR.rotation.x = ch ? -1.5 - 0.6 * s : -0.5 + 0.4 * s;
    r.position.y = ch ? -0.04 + 0.05 * a : 0.04 * a;
  },

  // a rocking cabinet with pendulum arms and a jaw that gapes and shuts
  archivist(e, g, u, r, s, a, m, ch, dt, tm) {
    r.rotation.z = 0.09 * s * m;
    r.rotation.x = 0.04;
    if (u.armL) {
      u.armL.rotation.x = 0.5 * s;
      u.armL.rotation.z = 0.25;
    }
    if (u.armR) {
      u.armR.rotation.x = -0.5 * s;
      u.armR.rotation.z = -0.25;
    }
    if (u.jaw) u.jaw.rotation.x = 0.3 + 0.5 * Math.max(0, Math.sin(1.3 * tm));
    if (u.head) u.head.rotation.y = 0.7 * Math.sin(0.6 * tm);
    r.position.y = 0.06 * a * m;
  },

  // the Foreman: the whole body drops on every footfall
  colossus(e, g, u, r, s, a, m, ch, dt, tm) {
    r.rotation.z = 0.045 * s * m;
    if (u.tor) u.tor.rotation.x = (ch ? 0.2 : 0.06) + 0.05 * g.imp;
    if (u.head) u.head.rotation.x = 0.15 + 0.1 * g.imp;
    r.position.y = -0.1 * g.imp;
  },
};

// The gait of unit e for one frame: key picks its row (and its stride in KWSTR), mv the metres it walked
// since the last frame, ch whether it chases, dt the real seconds since the last call (0 on the first),
// tm the page clock in seconds.
/** @param {Unit} e */
function gaitFx(e, key, mv, ch, dt, tm) {
  const u = e.u;
  if (!u || !dt) return;
  const row = GAIT[key];
  const str = KWSTR[key];
  if (!row || !str) return;
  if (!e.gx) e.gx = { ph: 0, imp: 0, sg: 1, hz: 0, la: 0, ra: 0, yk: 0, tw: 0 };
  const g = e.gx;
  const moving = mv > 0.0008;
  if (moving) g.ph += (mv / str[ch ? 1 : 0]) * Math.PI;
  const s = Math.sin(g.ph);
  const sg = s >= 0 ? 1 : -1;
  if (moving && sg !== g.sg) {
    g.sg = sg;
    g.imp = 1;
  }
  g.imp = Math.max(0, g.imp - 4.5 * dt);
  row(e, g, u, e.g, s, Math.abs(s), moving ? 1 : 0, ch, dt, tm);
}
