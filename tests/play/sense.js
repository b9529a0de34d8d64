// What a player perceives in one moment, evaluated in the page: their own place and look, the cells and walls in
// sight, the units, items and webs in the view and the light, the HUD, the message line, the captions of what
// they hear, and on the night watch the picture of the camera the monitor shows. Nothing behind a wall, nothing
// behind the player's back, nothing beyond what the light lets one see.
'use strict';

// Runs in the page (passed to page.evaluate); o.omni reads every unit wherever it is (the omniscient mode).
function sense(o) {
  const txt = (id) => { const el = document.getElementById(id); return el ? el.textContent : ''; };
  const on = (id) => { const el = document.getElementById(id); return !!el && el.classList.contains('on'); };
  const shown = (id) => { const el = document.getElementById(id); return !!el && (el.style.display === 'block' || el.style.display === 'flex'); };
  const out = { state, level, t: performance.now() / 1000 };
  if (state !== 'play') {
    out.dname = txt('scr') && document.querySelector('#scr .dname') ? document.querySelector('#scr .dname').textContent : '';
    return out;
  }
  const P = cam.position;
  const vyaw = cam.rotation.y;
  out.x = P.x; out.z = P.z; out.yaw = yaw;
  out.camOn = !!camOn; out.camIdx = camIdx; out.watch = !!camNight;
  out.light = light; out.sta = sta; out.bat = bat;
  // How far one sees: the flashlight's beam, else what the night's own light shows; a blackout leaves only the beam.
  const dark = level === 5 && bo.on;
  const range = camOn ? 30 : light ? 24 : dark ? 5 : 8 + 8 * baseAmb;
  const half = Math.atan(Math.tan((cam.fov * Math.PI) / 360) * cam.aspect);
  const vx = -Math.sin(vyaw), vz = -Math.cos(vyaw);
  const inView = (x, z, r) => {
    const dx = x - P.x, dz = z - P.z, d = Math.hypot(dx, dz);
    if (d > r) return false;
    if (d > 1.2 && (dx * vx + dz * vz) / d < Math.cos(half + 0.1)) return false;
    HIDE_Q.set([P.x, P.z, x - 0.3, z - 0.3, x + 0.3, z + 0.3]);
    return !hiddenQ();
  };
  const units = [];
  for (const e of enemies) {
    const p = e.g.position;
    if (!o.omni && !inView(p.x, p.z, range)) continue;
    units.push({ kind: e.kind || e.type, x: p.x, z: p.z });
  }
  // The showroom's figures look alike, unit or decoration.
  if (level === 4) for (const g of decor) if (inView(g.position.x, g.position.z, range)) units.push({ kind: 'mannequin', x: g.position.x, z: g.position.z });
  out.units = units;
  out.webs = (NETS || []).filter((n) => n.m.visible && !n.used && inView(n.x, n.z, range)).map((n) => [n.x, n.z]);
  // Cells in sight: rays across the view, each up to the first drawn wall it meets.
  if (!camOn) {
    const seen = new Map();
    const pcx = Math.floor(P.x / S), pcz = Math.floor(P.z / S);
    seen.set(pcz * N + pcx, 0);
    const rays = 48, span = 2 * half + 0.2;
    for (let i = 0; i <= rays; i++) {
      const a = vyaw - span / 2 + (span * i) / rays;
      const dx = -Math.sin(a), dz = -Math.cos(a);
      for (let r = 0.5; r <= range; r += 0.5) {
        const x = Math.floor((P.x + dx * r) / S), y = Math.floor((P.z + dz * r) / S);
        if (x < 0 || y < 0 || x >= N || y >= N) break;
        const w = grid[y][x] === 1 || drawnWall(x, y) ? 1 : 0;
        seen.set(y * N + x, w);
        if (drawnWall(x, y)) break;
      }
    }
    out.cells = [...seen].map(([k, w]) => [k % N, Math.floor(k / N), w]);
  }
  const fdir = document.getElementById('fdir');
  const fa = document.getElementById('fa');
  const m = /rotate\(([-\d.]+)/.exec((fa && fa.getAttribute('transform')) || '');
  out.compass = fdir && !fdir.classList.contains('off') && m ? { deg: +m[1], m: parseFloat(txt('fd')) || 0, ex: fdir.classList.contains('ex') } : null;
  out.obj = txt('obj');
  out.note = on('note') ? txt('note') : '';
  out.subs = [...document.querySelectorAll('#subs > div')].map((d) => d.textContent);
  out.hold = shown('holdp') ? txt('holdt') : '';
  out.holdPct = parseFloat((document.getElementById('holdb') || { style: {} }).style.width) || 0;
  out.cut = document.getElementById('cutbar').classList.contains('on');
  out.doorp = on('doorp') ? txt('doorp') : '';
  out.nhud = on('nhud') ? txt('nhud') : '';
  return out;
}

module.exports = { sense };
