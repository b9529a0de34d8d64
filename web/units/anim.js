// units/anim.js: the first layer of unit animation, called by the behaviour code while it moves a
// unit: limbs on a clock, light and eye flicker, the Foreman's stomps. Writes the model's parts, the
// unit's ph, tw, hx, hz and lastSt, and raises shake near a stomp.

function glowScale(u, s) {
  if (!u.gl) return;
  for (const sp of u.gl) sp.scale.set(s, s, 1);
}

/** @param {Unit} e */
function animStalker(e, dt, moving, chasing) {
  const u = e.u;
  if (moving) e.ph += dt * (chasing ? 9 : 4.5);
  const s = Math.sin(e.ph);
  if (u.legL) u.legL.rotation.x = 0.6 * s;
  if (u.legR) u.legR.rotation.x = -0.6 * s;
  if (u.armL) u.armL.rotation.x = chasing ? -1.1 + 0.2 * s : -0.5 * s - 0.1;
  if (u.armR) u.armR.rotation.x = chasing ? -1.1 - 0.2 * s : 0.5 * s - 0.1;
  e.tw -= dt;
  if (e.tw <= 0) {
    e.tw = chasing ? rr(0.05, 0.25) : rr(0.3, 2);
    e.hx = rr(-0.6, 0.6);
    e.hz = rr(-0.4, 0.4);
  }
  if (u.head) {
    u.head.rotation.y = lerp(u.head.rotation.y, (chasing ? 0.25 : 1) * (e.hx || 0), 0.25);
    u.head.rotation.z = lerp(u.head.rotation.z, (chasing ? 0.3 : 1) * (e.hz || 0), 0.25);
  }
  if (u.jaw) u.jaw.rotation.x = chasing ? (0.5 * Math.sin(2.1 * e.ph) + 0.5) * 0.8 : Math.random() < 0.02 ? 0.5 : 0;
  if (u.tor) u.tor.rotation.x = chasing ? 0.55 : 0.3;
  e.g.position.y = 0.04 * Math.abs(s);
  if (u.fingers) {
    for (let i = 0; i < u.fingers.length; i++) {
      const r = u.fingers[i].rotation;
      r.x = chasing ? 0.7 + 0.5 * Math.sin(22 * elapsed + i) : 0.25 + 0.2 * Math.sin(6 * elapsed + i);
    }
  }
  if (u.rl) u.rl.intensity = (chasing ? 1.5 : 0.5) * (1 - flick(Math.random() < 0.06 ? 0.8 : 0));
  glowScale(u, (chasing ? 0.8 : 0.45) * (1 - flick(Math.random() < 0.04 ? 0.9 : 0)));
}

/** @param {Unit} e */
function animDoll(e, dt, moving) {
  const u = e.u;
  if (moving) {
    if (u.armL) u.armL.rotation.x = -1.3 + rr(-0.2, 0.2);
    if (u.armR) u.armR.rotation.x = -1.3 + rr(-0.2, 0.2);
    if (u.head) u.head.rotation.z = 0.35 * Math.sin(9 * elapsed);
    e.g.position.y = Math.random() < 0.2 ? 0.03 : 0;
  } else {
    if (u.armL) u.armL.rotation.x += (-0.1 - u.armL.rotation.x) * 0.05;
    if (u.armR) u.armR.rotation.x += (-0.1 - u.armR.rotation.x) * 0.05;
    if (u.head && Math.random() < 0.01) u.head.rotation.z = rr(-0.5, 0.5);
  }
  if (u.rl) u.rl.intensity = moving ? 1.2 : 0.15;
  glowScale(u, moving ? 0.35 : 0.05);
}

/** @param {Unit} e */
function animMobile(e, dt, moving) {
  const u = e.u;
  if (u.legs) {
    for (let i = 0; i < u.legs.length; i++) {
      u.legs[i].rotation.y = moving ? 0.2 * Math.sin(9 * elapsed + i * Math.PI) : 0.02 * Math.sin(1.3 * elapsed + i);
    }
  }
  if (u.body) u.body.position.y = moving ? 1.55 + 0.06 * Math.abs(Math.sin(9 * elapsed)) : 1.55;
  if (u.mob) u.mob.rotation.y += dt * (moving ? 2.2 : 0.6);
  if (u.head) u.head.rotation.z = 0.12 * Math.sin(1.7 * elapsed);
  if (u.rl) u.rl.intensity = moving ? 0.7 : 0.3;
  glowScale(u, moving ? 0.4 : 0.28);
}

/** @param {Unit} e */
function animColossus(e, dt, d) {
  const u = e.u;
  const ch = e.mode === 'chase';
  e.ph += dt * (ch ? 4.6 : 2.7);
  const s = Math.sin(e.ph);
  const c = ch ? 0.9 : 0.05;
  if (u.legL) u.legL.rotation.x = 0.5 * s;
  if (u.legR) u.legR.rotation.x = -0.5 * s;
  if (u.armL) u.armL.rotation.x = -0.28 * s - c;
  if (u.armR) u.armR.rotation.x = 0.28 * s - c;
  if (u.faL) u.faL.rotation.x = ch ? -0.5 : -0.12;
  if (u.faR) u.faR.rotation.x = ch ? -0.5 : -0.12;
  if (u.tor) {
    u.tor.rotation.z = 0.03 * s;
    u.tor.rotation.x = ch ? 0.14 : 0.04;
    u.tor.position.y = 1.6 + 0.05 * Math.abs(s);
  }
  e.tw -= dt;
  if (e.tw <= 0) {
    e.tw = rr(0.6, 2.2);
    e.hx = rr(-0.9, 0.9);
  }
  if (u.head) u.head.rotation.y += ((ch ? 0 : e.hx || 0) - u.head.rotation.y) * Math.min(1, 3 * dt);
  if (u.fingers) {
    for (let i = 0; i < u.fingers.length; i++) {
      u.fingers[i].rotation.x = ch ? 0.5 + 0.12 * Math.sin(9 * elapsed + i) : 0.15;
    }
  }
  if (u.jaw) u.jaw.rotation.x = ch ? 0.3 + 0.15 * Math.abs(Math.sin(12 * elapsed)) : 0.04;
  if (u.rl) u.rl.intensity = 0.45 + 0.12 * Math.sin(3 * elapsed);
  const st = s > 0 ? 1 : -1;
  if (st !== e.lastSt) {
    e.lastSt = st;
    if (d < 30) {
      const v = 1 - d / 30;
      quiet(() => {
        tone(48, 0.5, 0.1 + 0.45 * v, 'square', 30);
        noise(0.25, 0.08 + 0.4 * v, 160, 2);
      });
      if (d < 12) shake = Math.max(shake, 0.012 * (1 - d / 12));
    }
  }
}

/** @param {Unit} e */
function animE(e, dt, moving) {
  if (e.type === 'stalker') animStalker(e, dt, moving, false);
  else if (e.kind === 'mobile') animMobile(e, dt, moving);
  else animDoll(e, dt, moving);
}
