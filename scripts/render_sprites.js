#!/usr/bin/env node
// Renders the ending's cut-out sprites into web/assets/spr-KEY.webp: the units, Alex and Mila from the game's own
// models, posed, lit as figures standing in the dim workshop, on a transparent background. Sizes and foot anchors are
// the page's SPR table; a contact sheet of all of them goes to docs/sprites.png.
// Run after building the launcher:  node scripts/render_sprites.js [folder, default web/assets] [sheet.png]
//   --only KEY,KEY renders just those groups' sprites (while posing them), leaving the sheet alone.
// Every model is built from a fixed seed and the cameras and lights are fixed, so a rerun writes the same files.
'use strict';
const fs = require('fs');
const path = require('path');
const H = require('../tests/e2e/harness');

const ROOT = path.join(__dirname, '..');
const only = process.argv.indexOf('--only');
const ONLY = only > 0 ? process.argv.splice(only, 2)[1].split(',') : null;
const OUT = process.argv[2] || path.join(ROOT, 'web', 'assets');
const SHEET = process.argv[3] || path.join(ROOT, 'docs', 'sprites.png');

// Sprites drawn together share one scale: Mila's four standing poses (the scale set by milaS, so that her hand at
// the switch lands where the painter draws the lever), and the six table stages (so that they crossfade). tilt is
// the camera's look down in radians.
const GROUPS = [
  ...['stalker', 'husk', 'mannequin', 'mobile', 'foreman', 'understudy', 'archivist', 'unit07'].map((k) => ({ keys: [k], fit: [k], tilt: 0 })),
  { keys: ['milaS', 'milaSw', 'milaSd', 'milaOut'], fit: ['milaS'], tilt: 0 },
  { keys: ['milaT', 'milaT0', 'milaP1', 'milaP2', 'milaP3', 'milaTE'], fit: ['milaT', 'milaT0', 'milaP1', 'milaP2', 'milaP3', 'milaTE'], tilt: 0.12 },
];

// The switch lever's end as the painter draws it, in S = 110 sprite pixels from the foot point (x right, y up):
// Mila's hand before and after she pushes it down.
const LEVER = { milaSw: [0.849, 1.163], milaSd: [0.653, 0.902] };

// In the page: builds, poses and renders every sprite; returns { key: webp data URL } and the contact sheet.
async function renderSprites(groups, lever, spr) {
  const V = (x, y, z) => new THREE.Vector3(x, y, z);
  const SS = 4; // rendered at 4x and halved twice, for clean edges
  const PAD = 2; // pixels kept clear around the figure
  const rd = new THREE.WebGLRenderer({ alpha: true, antialias: false, preserveDrawingBuffer: true, stencil: false });
  rd.setPixelRatio(1);
  rd.outputEncoding = THREE.sRGBEncoding;
  rd.toneMapping = THREE.ACESFilmicToneMapping;
  rd.toneMappingExposure = 1.15;
  rd.setClearColor(0x000000, 0);

  const random = Math.random;
  const seeded = (key) => {
    let a = [...key].reduce((h, c) => Math.imul(h ^ c.charCodeAt(0), 16777619) >>> 0, 2166136261);
    return () => {
      a = (a + 0x6d2b79f5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  };

  // A unit as the game builds it, turned towards the viewer; glows and head lamps off (the painter adds its own).
  const unit = (m, ry) => {
    m.rotation.y = ry;
    m.traverse((o) => {
      if (o.isSprite) o.visible = false;
      if (o.isLight) o.intensity = 0;
    });
    return m;
  };

  // Turns a limb (hanging along its -y) so that it points at world point p.
  const aim = (limb, p) => {
    limb.parent.updateMatrixWorld(true);
    const s = limb.getWorldPosition(V());
    const d = p.clone().sub(s).normalize().applyQuaternion(limb.parent.getWorldQuaternion(new THREE.Quaternion()).invert());
    limb.quaternion.setFromUnitVectors(V(0, -1, 0), d);
  };
  // Lets her long hair fall down her back whichever way her head is turned, or along world direction dir.
  const hang = (m, dir) => {
    const { tail } = m.userData;
    m.updateMatrixWorld(true);
    const back = V(0, 0, -1).applyQuaternion(m.getWorldQuaternion(new THREE.Quaternion()));
    const d = (dir || V(0, -1, 0).addScaledVector(back, 0.15)).normalize();
    d.applyQuaternion(tail.parent.getWorldQuaternion(new THREE.Quaternion()).invert());
    tail.quaternion.setFromUnitVectors(V(0, 1, 0), d);
    return m;
  };
  // Puts the end of an arm of length len at (x, y) as the camera sees it, the hand a little towards the viewer.
  const reach = (arm, x, y, len) => {
    arm.parent.updateMatrixWorld(true);
    const s = arm.getWorldPosition(V());
    const dz = len * len - (x - s.x) ** 2 - (y - s.y) ** 2;
    if (dz < 0) throw new Error(`Mila's hand cannot reach (${x.toFixed(3)}, ${y.toFixed(3)}) from (${s.x.toFixed(3)}, ${s.y.toFixed(3)})`);
    aim(arm, V(x, y, s.z + Math.sqrt(dz)));
  };

  // Mila standing, her hair swept back off her face and hanging down her back, arms at her sides.
  const stand = (ry) => {
    const m = mkMila();
    const u = m.userData;
    m.rotation.y = ry;
    u.hair.position.set(0, 0.215, 0);
    u.tail.rotation.x = Math.PI + 0.25;
    u.armL.rotation.z = 0.04;
    u.armR.rotation.z = -0.04;
    return m;
  };
  // Stands a posed figure back on the floor.
  const ground = (m) => {
    m.position.y -= new THREE.Box3().setFromObject(m).min.y;
    return m;
  };
  // At the switch on her right (screen right): her weight over the near foot, leaning towards it from the
  // waist, the far arm out for balance, the near hand on the lever's end.
  const atSwitch = (key, lean, k) => {
    const m = stand(0.45);
    const u = m.userData;
    m.rotation.z = -0.1;
    u.torso.rotation.z = -lean;
    u.head.rotation.set(0.1, 0.35, lean * 0.6);
    u.legL.rotation.z = -0.16;
    u.legR.rotation.z = 0.06;
    u.armL.rotation.z = -0.18;
    ground(m);
    reach(u.armR, (lever[key][0] * 110) / k, (lever[key][1] * 110) / k, 0.5);
    return hang(m);
  };

  // The table stages: the night-6 table standing on the floor, with its straps cut where asked and Mila reposed.
  const table = (cut) => {
    const g = new THREE.Group();
    mkMilaTable(g);
    g.position.y = 0.95;
    if (cut) {
      const { straps } = g.userData;
      straps.forEach(({ band, buckle }, i) => {
        band.visible = buckle.visible = false;
        // Cut through the middle: the ends hang down both sides of the table.
        for (const s of [-1, 1]) {
          const end = new THREE.Group();
          end.position.set(band.position.x, 0.06, 0.41 * s);
          end.rotation.set(0.12 * s, 0, 0.15 * (i - 1) * s);
          mesh(Bx(0.08, 0.22, 0.02), band.material, 0, -0.1, 0, end);
          if (s > 0) mesh(Sp(0.035, 6, 5), buckle.material, 0, -0.2, 0.01, end);
          g.add(end);
        }
      });
    }
    const mila = g.userData.mila;
    // Tidy the table's pose away for the poses that sit her up: upright, arms back at her sides.
    const up = () => {
      const u = mila.userData;
      mila.rotation.set(0, 0, 0);
      u.armL.position.x = -0.265;
      u.armR.position.x = 0.265;
      u.hair.position.set(0, 0.215, 0);
      u.tail.rotation.x = Math.PI + 0.25;
      return u;
    };
    return { g, mila, up };
  };

  const POSE = {
    stalker: () => {
      const m = unit(buildStalker(), 0.25);
      m.userData.armL.rotation.x = m.userData.armR.rotation.x = -0.15;
      return m;
    },
    // The Husk's arms hang straight down from its hunch instead of reaching forward.
    husk: () => {
      const m = unit(buildHusk(), 0.2);
      m.userData.armL.rotation.x = m.userData.armR.rotation.x = -0.6;
      return m;
    },
    mannequin: () => unit(buildDoll('mannequin'), 0.3),
    mobile: () => unit(buildMobile(), 0.35),
    foreman: () => unit(buildColossus(), 0.35),
    understudy: () => unit(buildUnderstudy(), 0.3),
    archivist: () => unit(buildArchivist(), 0.35),
    unit07: () => unit(buildUnit07(), 0.2),
    milaS: () => hang(stand(0.2)),
    milaSw: (k) => atSwitch('milaSw', 0.26, k),
    milaSd: (k) => atSwitch('milaSd', 0.4, k),
    // Turned to go out, away to the left: walking, seen from the side and a little from behind.
    milaOut: () => {
      const m = stand(-1.95);
      const u = m.userData;
      u.torso.rotation.x = 0.08;
      u.legL.rotation.x = -0.42;
      u.legR.rotation.x = 0.38;
      u.armL.rotation.x = 0.3;
      u.armR.rotation.x = -0.45;
      u.head.rotation.y = -0.15;
      return hang(ground(m));
    },
    milaT: () => table(false).g,
    milaT0: () => table(true).g,
    // Sitting up where she lay, propped on her hands, her hair falling behind her onto the table.
    milaP1: () => {
      const { g, mila } = table(true);
      const u = mila.userData;
      u.torso.rotation.x = 0.5;
      u.head.rotation.x = 0.35;
      g.updateMatrixWorld(true);
      aim(u.armL, V(-0.62, 1.0, 0.3));
      aim(u.armR, V(-0.62, 1.0, -0.3));
      hang(mila, V(-1, -0.5, 0));
      return g;
    },
    // Sitting on the near edge, turned to the viewer, legs over the side.
    milaP2: () => {
      const { g, mila, up } = table(true);
      const u = up();
      mila.rotation.y = 0.25;
      mila.position.set(-0.2, -0.505, 0.36);
      u.legL.rotation.x = -0.75;
      u.legR.rotation.x = -0.55;
      u.torso.rotation.x = 0.35;
      u.head.rotation.x = 0.3;
      g.updateMatrixWorld(true);
      aim(u.armL, V(-0.6, 0.96, 0.3));
      aim(u.armR, V(0.2, 0.96, 0.3));
      hang(mila);
      return g;
    },
    // On her feet in front of the table, one hand still on it.
    milaP3: () => {
      const { g, mila, up } = table(true);
      const u = up();
      mila.rotation.y = 0.35;
      mila.position.set(-0.25, -0.95, 0.62);
      u.torso.rotation.x = 0.08;
      u.head.rotation.x = 0.1;
      u.armR.rotation.z = -0.05;
      g.updateMatrixWorld(true);
      aim(u.armL, V(-0.75, 0.96, 0.3));
      hang(mila);
      return g;
    },
    milaTE: () => {
      const { g, mila } = table(true);
      g.remove(mila);
      return g;
    },
  };

  const camFor = (tilt) => {
    const c = new THREE.OrthographicCamera(-1, 1, 1, -1, 1, 60);
    c.position.set(0, 30 * Math.sin(tilt), 30 * Math.cos(tilt));
    c.lookAt(0, 0, 0);
    c.updateMatrixWorld(true);
    return c;
  };
  // The model's extent as the camera sees it, in metres from the foot point (the origin).
  const extent = (m, cam) => {
    m.updateMatrixWorld(true);
    const e = { x0: Infinity, x1: -Infinity, y0: Infinity, y1: -Infinity };
    const v = V();
    const shown = (o) => o.visible && (!o.parent || shown(o.parent));
    m.traverse((o) => {
      if (!o.isMesh || !shown(o)) return;
      const p = o.geometry.attributes.position;
      for (let i = 0; i < p.count; i++) {
        v.fromBufferAttribute(p, i).applyMatrix4(o.matrixWorld).applyMatrix4(cam.matrixWorldInverse);
        e.x0 = Math.min(e.x0, v.x);
        e.x1 = Math.max(e.x1, v.x);
        e.y0 = Math.min(e.y0, v.y);
        e.y1 = Math.max(e.y1, v.y);
      }
    });
    return e;
  };
  const build = (key, k) => {
    Math.random = seeded(key);
    for (const t of Object.keys(TXC)) delete TXC[t];
    try {
      return POSE[key](k);
    } finally {
      Math.random = random;
    }
  };
  // Warm key light from above and in front, a low ambient, a faint warm edge from behind.
  const lit = (m) => {
    const s = new THREE.Scene();
    s.add(new THREE.AmbientLight(0x4a3628, 0.22));
    const key = new THREE.DirectionalLight(0xffc88e, 0.85);
    key.position.set(0.6, 1.6, 1.2);
    const rim = new THREE.DirectionalLight(0xff9a58, 0.5);
    rim.position.set(-1, 0.8, -1.2);
    s.add(key, rim, m);
    return s;
  };
  const half = (src, w, h) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    c.getContext('2d').drawImage(src, 0, 0, w, h);
    return c;
  };

  const out = {};
  const canvases = {};
  const report = {};
  for (const grp of groups) {
    const cam = camFor(grp.tilt);
    // One scale for the group: the largest at which every fitted pose stays inside its frame.
    const ext = grp.fit.map((key) => [key, extent(build(key, 100), cam)]);
    const low = Math.min(...ext.map(([, e]) => e.y0));
    let k = Infinity;
    for (const [key, e] of ext) {
      const { w, h, ax } = spr[key];
      k = Math.min(k, (ax - PAD) / -e.x0, (w - ax - PAD) / e.x1, (h - PAD) / (e.y1 - low));
    }
    for (const key of grp.keys) {
      const { w, h, ax } = spr[key];
      const m = build(key, k);
      const e = extent(m, cam);
      // The feet (or the table's legs) on the bottom edge, the foot point at x = ax.
      cam.left = -ax / k;
      cam.right = (w - ax) / k;
      cam.bottom = low;
      cam.top = low + h / k;
      cam.updateProjectionMatrix();
      rd.setSize(w * SS, h * SS, false);
      rd.render(lit(m), cam);
      const c = half(half(rd.domElement, w * 2, h * 2), w, h);
      const px = c.getContext('2d').getImageData(0, 0, w, h).data;
      const corner = Math.max(px[3], px[(w - 1) * 4 + 3], px[(h - 1) * w * 4 + 3], px[(h * w - 1) * 4 + 3]);
      if (corner) throw new Error(`${key}: the background is not transparent (corner alpha ${corner})`);
      // How far the figure runs past its frame, in pixels (0 when it fits).
      const over = [ax - PAD + e.x0 * k, w - ax - PAD - e.x1 * k, h - PAD - (e.y1 - low) * k, (e.y0 - low) * k].map((d) => Math.max(0, -d).toFixed(1));
      const room = [(ax - PAD) / -e.x0, (w - ax - PAD) / e.x1, (h - PAD) / (e.y1 - low)].map((r) => Math.round(r));
      report[key] = { k: +k.toFixed(2), over: over.join('/'), room: room.join('/') };
      out[key] = c.toDataURL('image/webp', 0.9);
      canvases[key] = c;
    }
  }

  // The contact sheet: every sprite on a checkerboard at its own size, its foot point marked, the lever's end
  // marked where the painter draws it.
  const keys = Object.keys(spr).filter((key) => canvases[key]);
  const sw = 1200;
  const pos = [];
  let x = 10, y = 30, rowH = 0;
  for (const key of keys) {
    const { w, h } = spr[key];
    if (x + w > sw - 10) {
      x = 10;
      y += rowH + 40;
      rowH = 0;
    }
    pos.push([key, x, y]);
    x += w + 24;
    rowH = Math.max(rowH, h);
  }
  const sheet = document.createElement('canvas');
  sheet.width = sw;
  sheet.height = y + rowH + 20;
  const c = sheet.getContext('2d');
  for (let j = 0; j < sheet.height; j += 12) {
    for (let i = 0; i < sw; i += 12) {
      c.fillStyle = (i + j) % 24 ? '#6a6a6a' : '#7c7c7c';
      c.fillRect(i, j, 12, 12);
    }
  }
  c.font = '14px monospace';
  for (const [key, px, py] of pos) {
    const { w, h, ax } = spr[key];
    c.strokeStyle = 'rgba(255,255,255,.35)';
    c.strokeRect(px - 0.5, py - 0.5, w + 1, h + 1);
    c.drawImage(canvases[key], px, py);
    c.fillStyle = '#e03a2a';
    c.fillRect(px + ax - 4, py + h, 9, 3);
    if (lever[key]) {
      c.beginPath();
      c.arc(px + ax + lever[key][0] * 110, py + h - lever[key][1] * 110, 5, 0, Math.PI * 2);
      c.stroke();
    }
    c.fillStyle = '#fff';
    c.fillText(key, px, py - 8);
  }
  rd.dispose();
  return { out, report, sheet: sheet.toDataURL('image/png') };
}

async function main() {
  const L = await H.launch();
  try {
    const { page, close } = await H.openPage(L, { manualClock: true, viewport: { width: 640, height: 480 } });
    await page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
    await page.evaluate(() => { state = 'exited'; });
    const spr = await page.evaluate(() => Object.fromEntries(Object.entries(SPR).map(([k, s]) => [k, { w: s.w, h: s.h, ax: s.ax }])));
    const all = GROUPS.flatMap((g) => g.keys);
    const missing = Object.keys(spr).filter((k) => !all.includes(k)).concat(all.filter((k) => !spr[k]));
    if (missing.length) throw new Error(`sprites without a pose or without a table entry: ${missing.join(', ')}`);
    const groups = ONLY ? GROUPS.filter((g) => g.keys.some((k) => ONLY.includes(k))) : GROUPS;
    const r = await page.evaluate(`(${renderSprites})(${JSON.stringify(groups)}, ${JSON.stringify(LEVER)}, ${JSON.stringify(spr)})`);
    for (const [key, url] of Object.entries(r.out)) {
      const buf = Buffer.from(url.split(',')[1], 'base64');
      fs.writeFileSync(path.join(OUT, `spr-${key}.webp`), buf);
      console.log(`spr-${key}.webp ${spr[key].w}x${spr[key].h} ${buf.length} bytes, ${r.report[key].k} px/m, past the frame (left/right/top/bottom) ${r.report[key].over} px, room for ${r.report[key].room} px/m`);
    }
    const sheet = ONLY ? path.join(require('os').tmpdir(), 'sprites-only.png') : SHEET;
    fs.writeFileSync(sheet, Buffer.from(r.sheet.split(',')[1], 'base64'));
    console.log(`contact sheet ${sheet}`);
    const err = await H.errors(page);
    if (err) throw new Error(`page error: ${err}`);
    await close();
  } finally {
    await L.stop();
  }
}

module.exports = { GROUPS, LEVER, renderSprites };

if (require.main === module) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
