// The player bot's mind: decides from what sense() reports a player perceives and its memory of the map it has
// seen, and turns each decision into the keys and mouse movement a player would make. It knows the game's rules as
// the bestiary and the hints teach them, never a unit's hidden place. One closure with no outside names, so the
// same source runs in node and, handed over as text, in the page beside sense().
'use strict';

function brainKit() {
  const N = 21, S = 4;
  const TICK = 4, DT_MS = 50;          // a decision every four frames of 0.05 s
  const TICK_S = (TICK * DT_MS) / 1000;
  const EXIT = { x: 79.5, z: 78 };
  const LOOK_RATE = 0.0022;            // radians per pixel of mouse movement at the default sensitivity
  const MAX_TURN = 1.3;                // radians one flick of the mouse turns at most in a tick
  const HUNTERS = ['stalker', 'archivist', 'colossus'];
  // What a caption's steps say about who walks: the words the captions use, by kind.
  // Whom a memory line of night 6 names: the unit it calmed.
  const CALMED = [[/^Stalker stops/, 'stalker'], [/The Husk/, 'doll'], [/The Mobile/, 'mobile'], [/The Foreman/, 'colossus'],
    [/The Understudy says your name/, 'understudy'], [/The Archivist opens/, 'archivist']];
  const HEARD = [[/Claws/, 'stalker'], [/Drawers/, 'archivist'], [/steel steps/, 'colossus'], [/Papery/, 'doll'],
    [/Wooden/, 'mannequin'], [/Music-box/, 'mobile'], [/Strings/, 'understudy']];
  // The night watch: the doors' outside cells in world units, their keys and their words on the HUD; the seat's view
  // of the desk, which has both doorways in sight; how long the knocking must be quiet before a shut door opens.
  const WATCH_DOORS = [{ x: 18, z: 10, key: 'KeyQ', word: 'EAST' }, { x: 10, z: 18, key: 'KeyE', word: 'SOUTH' }];
  const SEAT_YAW = (-3 * Math.PI) / 4;
  const KNOCK_QUIET = 1;

  const wrap = (a) => Math.atan2(Math.sin(a), Math.cos(a));
  const cellOf = (x, z) => [Math.floor(x / S), Math.floor(z / S)];
  const dist = (a, b) => Math.hypot(a.x - b.x, a.z - b.z);

  class Brain {
    constructor(night) {
      this.night = night;
      this.map = new Uint8Array(N * N); // 0 unknown, 1 floor, 2 wall
      for (let i = 0; i < N; i++) {
        this.map[i] = this.map[(N - 1) * N + i] = this.map[i * N] = this.map[i * N + N - 1] = 2;
      }
      this.tracks = new Map(); // kind → { x, z, t, seen }
      this.calm = new Set();
      this.webs = [];
      this.t = 0;
      this.stare = null;
      this.scan = 0;
      this.lastNote = '';
      this.last = [];
      this.shutT = [-Infinity, -Infinity]; // when each door was last shut on a unit
      this.knockT = -Infinity;              // when knocking was last heard
      this.tick = 0;
      this.stuck = 0;
      this.recentre = 0;
      this.prevPos = null;
      this.trail = [];     // where it stood, every second
      this.detour = null;  // a place to walk to for a while when it makes no headway
    }

    remember(p) {
      for (const [x, y, w] of p.cells || []) this.map[y * N + x] = w ? 2 : 1;
      for (const u of p.units) {
        const key = this.night === 4 ? 'mannequin@' + Math.round(u.x) + ',' + Math.round(u.z) : u.kind;
        this.tracks.set(key, { kind: u.kind, x: u.x, z: u.z, t: this.t, seen: true });
      }
      for (const [x, z] of p.webs) if (!this.webs.some((w) => Math.hypot(w[0] - x, w[1] - z) < 0.5)) this.webs.push([x, z]);
      // What is heard: a unit's steps, from a side and a distance.
      this.heard = [];
      for (const s of p.subs) {
        const h = HEARD.find(([re]) => re.test(s));
        if (!h) continue;
        const side = /ahead/.test(s) ? 0 : /behind/.test(s) ? Math.PI : /left/.test(s) ? Math.PI / 2 : /right/.test(s) ? -Math.PI / 2 : 0;
        const d = /close/.test(s) ? 4 : /far/.test(s) ? 22 : 12;
        const a = p.yaw + side;
        const est = { kind: h[1], x: p.x - Math.sin(a) * d, z: p.z - Math.cos(a) * d, t: this.t, seen: false, racing: /racing|Pounding|clattering/.test(s), close: d < 6 };
        this.heard.push(est);
        const tr = this.tracks.get(h[1]);
        if (!tr || this.t - tr.t > 1) this.tracks.set(h[1], est);
      }
      this.chased = p.subs.some((s) => /Chase music/.test(s));
      for (const [k, tr] of this.tracks) if (this.t - tr.t > (tr.seen ? 12 : 3) && !(this.chased && HUNTERS.includes(tr.kind))) this.tracks.delete(k);
    }

    // Where the compass points: the target's place from its bearing and distance.
    compassPoint(p) {
      if (!p.compass) return null;
      const a = p.yaw + Math.PI - (p.compass.deg * Math.PI) / 180;
      return { x: p.x + p.compass.m * Math.sin(a), z: p.z + p.compass.m * Math.cos(a), ex: p.compass.ex, m: p.compass.m };
    }

    danger(x, y) {
      let c = 0;
      for (const tr of this.tracks.values()) {
        if (this.calm.has(tr.kind)) continue;
        const d = Math.hypot(tr.x - (x * S + 2), tr.z - (y * S + 2));
        const hunter = HUNTERS.includes(tr.kind);
        // A figure that kills on touch blocks the cell it stands in; one in sight stays still, so the cells beside
        // it are only dear: they can be passed while it is watched.
        if (!hunter && d < (tr.seen ? 1.6 : 3)) return -1;
        const r = hunter ? 10 : 5;
        if (d < r) c += (r - d) * (hunter ? 6 : 10);
      }
      for (const [wx, wz] of this.webs) if (Math.hypot(wx - (x * S + 2), wz - (y * S + 2)) < 3) c += 40;
      return c;
    }

    // Cheapest walk over the remembered map (unknown cells count as open) from the player's cell.
    plan(p) {
      const [sx, sy] = cellOf(p.x, p.z);
      const cost = new Float64Array(N * N).fill(Infinity), prev = new Int32Array(N * N).fill(-1);
      const open = [sy * N + sx];
      cost[sy * N + sx] = 0;
      const pen = new Float64Array(N * N);
      for (let i = 0; i < N * N; i++) pen[i] = this.map[i] === 2 ? -1 : this.danger(i % N, Math.floor(i / N));
      pen[sy * N + sx] = 0;
      while (open.length) {
        let bi = 0;
        for (let i = 1; i < open.length; i++) if (cost[open[i]] < cost[open[bi]]) bi = i;
        const c = open[bi];
        open[bi] = open[open.length - 1];
        open.pop();
        const x = c % N, y = Math.floor(c / N);
        for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
          const nx = x + dx, ny = y + dy, n = ny * N + nx;
          if (nx < 0 || ny < 0 || nx >= N || ny >= N || pen[n] < 0) continue;
          const v = cost[c] + 1 + pen[n] + (this.map[n] === 0 ? 0.3 : 0);
          if (v < cost[n]) {
            if (cost[n] === Infinity) open.push(n);
            cost[n] = v;
            prev[n] = c;
          }
        }
      }
      return { cost, prev };
    }

    pathTo(pl, tx, ty) {
      const out = [];
      for (let c = ty * N + tx; c >= 0 && pl.prev[c] >= 0; c = pl.prev[c]) out.push(c);
      return out.reverse().map((c) => [c % N, Math.floor(c / N)]);
    }

    // A straight walk between two points crosses no remembered wall, with the body's width to spare.
    clear(a, b) {
      const dx = b.x - a.x, dz = b.z - a.z, d = Math.hypot(dx, dz);
      const nx = -dz / (d || 1), nz = dx / (d || 1);
      for (let i = 1; i <= Math.ceil(d / 0.5); i++) {
        const f = i / Math.ceil(d / 0.5);
        for (const o of [-0.55, 0, 0.55]) {
          const [cx, cy] = cellOf(a.x + dx * f + nx * o, a.z + dz * f + nz * o);
          if (cx < 0 || cy < 0 || cx >= N || cy >= N || this.map[cy * N + cx] === 2) return false;
        }
      }
      return true;
    }

    // The next point to walk to on the way to `goal`.
    steer(p, goal) {
      const pl = this.plan(p);
      const [gx, gy] = cellOf(goal.x, goal.z);
      const path = this.pathTo(pl, Math.max(0, Math.min(N - 1, gx)), Math.max(0, Math.min(N - 1, gy)));
      if (!path.length || this.clear(p, goal)) return goal;
      let aim = { x: path[0][0] * S + 2, z: path[0][1] * S + 2 };
      for (let i = 1; i < Math.min(path.length, 6); i++) {
        const q = i === path.length - 1 && dist(goal, p) < 60 ? goal : { x: path[i][0] * S + 2, z: path[i][1] * S + 2 };
        if (!this.clear(p, q)) break;
        aim = q;
      }
      return aim;
    }

    // The nearest cell not yet seen, to look for what the compass does not show.
    frontier(p) {
      const pl = this.plan(p);
      let best = null, bc = Infinity;
      for (let i = 0; i < N * N; i++) {
        if (this.map[i] !== 0 || pl.cost[i] === Infinity) continue;
        if (pl.cost[i] < bc) { bc = pl.cost[i]; best = i; }
      }
      return best === null ? null : { x: (best % N) * S + 2, z: Math.floor(best / N) * S + 2 };
    }

    // Circling or rocking in one spot for twenty seconds: walk for a while to another place within reach, then try
    // the goal again from there.
    headway(p, goal) {
      const me = { x: p.x, z: p.z };
      if (this.tick % 5 === 0) this.trail.push({ ...me, t: this.t });
      while (this.trail.length && this.t - this.trail[0].t > 20) this.trail.shift();
      if (this.detour && (this.t > this.detour.until || dist(me, this.detour) < 1.5)) this.detour = null;
      if (!this.detour && this.trail.length >= 19 && this.trail.every((q) => dist(q, me) < 4)) {
        const pl = this.plan(p), far = [];
        for (let i = 0; i < N * N; i++) if (this.map[i] === 1 && pl.cost[i] >= 3 && pl.cost[i] <= 10) far.push(i);
        if (far.length) {
          const i = far[this.tick % far.length];
          this.detour = { x: (i % N) * S + 2, z: Math.floor(i / N) * S + 2, until: this.t + 12 };
          this.trail = [];
        }
      }
      return this.detour || goal;
    }

    // The way to `to` bent away from the figures in sight, so as to pass them out of reach while looking at them.
    sidestep(me, to, seen) {
      if (!to) return to;
      const d0 = dist(me, to) || 1;
      let vx = (to.x - me.x) / d0, vz = (to.z - me.z) / d0;
      for (const t of seen) {
        if (HUNTERS.includes(t.kind)) continue;
        const tx = t.x - me.x, tz = t.z - me.z, d = Math.hypot(tx, tz) || 0.01;
        const along = (vx * tx + vz * tz) / d;
        if (d > 2.8 || along <= 0) continue;
        // Not nearer to it (a little back when close), and round it on the side its cell leaves more room.
        const k = d < 1.8 ? 1.4 : 1;
        vx -= (tx / d) * along * k;
        vz -= (tz / d) * along * k;
        const [cx, cy] = cellOf(t.x, t.z);
        let wx = -tz / d, wz = tx / d;
        if (wx * (cx * S + 2 - t.x) + wz * (cy * S + 2 - t.z) < 0) { wx = -wx; wz = -wz; }
        vx += wx;
        vz += wz;
      }
      const v = Math.hypot(vx, vz) || 1;
      return { x: me.x + (2 * vx) / v, z: me.z + (2 * vz) / v };
    }

    // A cell to run to, away from a hunter: far from it, not too far to walk, not past it.
    fleeGoal(p, th) {
      const pl = this.plan(p);
      let best = null, bs = -Infinity;
      for (let i = 0; i < N * N; i++) {
        if (pl.cost[i] === Infinity || pl.cost[i] > 14) continue;
        const x = (i % N) * S + 2, z = Math.floor(i / N) * S + 2;
        const s = Math.hypot(x - th.x, z - th.z) - 0.5 * pl.cost[i] + (this.clearLine(th, { x, z }) ? 0 : 8);
        if (s > bs) { bs = s; best = { x, z }; }
      }
      return best;
    }

    clearLine(a, b) {
      const dx = b.x - a.x, dz = b.z - a.z, n = Math.ceil(Math.hypot(dx, dz) / 1.2);
      for (let i = 1; i < n; i++) {
        const [cx, cy] = cellOf(a.x + (dx * i) / n, a.z + (dz * i) / n);
        if (this.map[cy * N + cx] === 2) return false;
      }
      return true;
    }

    // This tick's wishes: { move: point or null, look: angle or null, run, hold, press: [codes] }.
    decide(p) {
      this.t += TICK_S;
      this.tick++;
      this.remember(p);
      if (p.watch) return this.watch(p);
      const act = { move: null, look: null, run: false, hold: false, press: [] };
      if (p.light) act.press.push('KeyF');
      if (p.cut) {
        act.press.push('Space');
        return act;
      }
      const me = { x: p.x, z: p.z };
      const near = [...this.tracks.values()].filter((t) => !this.calm.has(t.kind)).sort((a, b) => dist(a, me) - dist(b, me));
      if (p.note && p.note !== this.lastNote && this.night === 6) for (const [re, kind] of CALMED) if (re.test(p.note)) this.calm.add(kind);
      this.lastNote = p.note;
      let goal = this.goal(p, act);
      if (goal && !act.hold) goal = this.headway(p, goal);
      let moveTo = goal ? this.steer(p, goal) : null;
      let look = moveTo ? Math.atan2(-(moveTo.x - p.x), -(moveTo.z - p.z)) : null;
      this.stare = null;
      const seenNow = near.filter((t) => t.seen && this.t - t.t < TICK_S * 1.5);
      // Night 6: a unit looked at long enough is calmed; look at the nearest one in reach and back away from it.
      const calmable = this.night === 6 && seenNow.find((t) => dist(t, me) < 13);
      const doll = seenNow.find((t) => !HUNTERS.includes(t.kind) && dist(t, me) < (this.night === 4 ? 6 : 9));
      // A hunter in sight or close by ear; while the chase music plays, the last one known.
      const hunter = near.find((t) => HUNTERS.includes(t.kind) && (t.seen ? this.t - t.t < 4 : t.close || t.racing) && dist(t, me) < 18) ||
        (this.chased ? near.find((t) => HUNTERS.includes(t.kind)) : null);
      if (calmable) {
        this.stare = calmable;
        look = Math.atan2(-(calmable.x - p.x), -(calmable.z - p.z));
        // A hunter keeps coming while it is looked at: back away from it, running while it is close, still looking.
        if (HUNTERS.includes(calmable.kind) && dist(calmable, me) < 9) {
          moveTo = this.steer(p, this.fleeGoal(p, calmable) || me);
          act.run = dist(calmable, me) < 6 && p.sta > 0.1;
          act.hold = false;
        } else if (!HUNTERS.includes(calmable.kind)) moveTo = act.hold ? null : this.sidestep(me, moveTo, seenNow);
      } else if (hunter && this.night !== 6) {
        const fg = this.fleeGoal(p, hunter);
        if (fg) moveTo = this.steer(p, fg);
        look = moveTo ? Math.atan2(-(moveTo.x - p.x), -(moveTo.z - p.z)) : look;
        act.run = (this.chased || hunter.racing || (hunter.kind !== 'colossus' && hunter.seen && dist(hunter, me) < 12)) && p.sta > 0.15;
        act.hold = false;
      } else if (hunter && this.night === 6) {
        look = Math.atan2(-(hunter.x - p.x), -(hunter.z - p.z)); // turn to find it and calm it
      } else if (doll) {
        look = Math.atan2(-(doll.x - p.x), -(doll.z - p.z));
        moveTo = this.sidestep(me, moveTo, seenNow);
      } else if (this.heard.some((h) => !HUNTERS.includes(h.kind) && h.close)) {
        const h = this.heard.find((e) => !HUNTERS.includes(e.kind) && e.close);
        look = Math.atan2(-(h.x - p.x), -(h.z - p.z)); // turn to what clatters close by, to hold it still
      } else if (this.scan > 0) {
        this.scan--;
        look = p.yaw + 1.0;
      }
      if (p.subs.some((s) => /sharp crack/.test(s))) this.scan = 8;
      if (act.hold) moveTo = null;
      // Caught on a corner: back to the middle of the cell for a moment.
      if (moveTo && this.prevPos && dist(this.prevPos, me) < 0.05) this.stuck++;
      else this.stuck = 0;
      if (this.stuck >= 3) this.recentre = 3;
      if (this.recentre > 0 && moveTo) {
        this.recentre--;
        const [cx, cy] = cellOf(p.x, p.z);
        moveTo = { x: cx * S + 2, z: cy * S + 2 };
      }
      this.prevPos = me;
      if (moveTo && look === null) look = Math.atan2(-(moveTo.x - p.x), -(moveTo.z - p.z));
      act.move = moveTo;
      act.look = look;
      return act;
    }

    // Where the night's objective leads: the compass target, holding E at a valve or at Mila, keys at the door.
    goal(p, act) {
      const cp = this.compassPoint(p);
      const me = { x: p.x, z: p.z };
      // Every valve is loud: turn one only while the Foreman is far off, and leave when it comes before the end.
      const fm = this.tracks.get('colossus');
      const fmNear = this.night === 3 && fm && this.t - fm.t < 2 && dist(fm, me) < 18;
      if (p.hold && (this.night === 6 || (cp && !cp.ex && cp.m <= 2.5)) && !(fmNear && p.holdPct < 55)) {
        act.hold = true;
        return null;
      }
      if (fmNear && cp && !cp.ex && cp.m < 8) return this.fleeGoal(p, fm) || cp;
      if (p.doorp && /try a key/.test(p.doorp) && this.tick % 4 === 0 && !/Every key you hold is wrong/.test(p.note)) act.press.push('KeyE');
      if (cp) {
        if (cp.ex && this.night !== 5) return EXIT;
        if (cp.ex) return dist(me, EXIT) < 2.5 ? EXIT : EXIT;
        return cp;
      }
      return this.frontier(p) || EXIT;
    }

    // The night watch from the seat: the monitor stays down, for it drains the power the doors need, and the view
    // faces the desk, where both doorways are in sight. A door shuts when a unit shows in it. A shut door hides what
    // stands behind it, so it opens again once no knock has been heard for a while.
    watch(p) {
      const act = { move: null, look: SEAT_YAW, run: false, hold: false, press: [] };
      if (/POWER 0%/.test(p.nhud)) return act;
      if (p.camOn) {
        act.press.push('Space');
        return act;
      }
      if (p.subs.some((s) => /Knocking/.test(s))) this.knockT = this.t;
      WATCH_DOORS.forEach((d, i) => {
        const closed = new RegExp(d.word + ' DOOR CLOSED').test(p.nhud);
        if (!closed && p.units.some((u) => Math.hypot(u.x - d.x, u.z - d.z) < 5)) {
          act.press.push(d.key);
          this.shutT[i] = this.t;
        } else if (closed && this.t - Math.max(this.shutT[i], this.knockT) > KNOCK_QUIET) act.press.push(d.key);
      });
      return act;
    }
  }

  // The inputs of one decision as the game reads them: key events ([type, code]) and a mouse movement in pixels.
  function inputs(p, act, held) {
    const want = new Set(), keys = [];
    if (act.move) {
      const dx = act.move.x - p.x, dz = act.move.z - p.z, d = Math.hypot(dx, dz);
      if (d > 0.15) {
        const yaw = act.look === null ? p.yaw : p.yaw + Math.max(-MAX_TURN, Math.min(MAX_TURN, wrap(act.look - p.yaw)));
        const f = (dx * -Math.sin(yaw) + dz * -Math.cos(yaw)) / d, s = (dx * Math.cos(yaw) - dz * Math.sin(yaw)) / d;
        if (f > 0.38) want.add('KeyW');
        if (f < -0.38) want.add('KeyS');
        if (s > 0.38) want.add('KeyD');
        if (s < -0.38) want.add('KeyA');
        if (act.run) want.add('ShiftLeft');
      }
    }
    if (act.hold) want.add('KeyE');
    for (const k of [...held]) if (!want.has(k)) { keys.push(['keyup', k]); held.delete(k); }
    for (const k of want) if (!held.has(k)) { keys.push(['keydown', k]); held.add(k); }
    let mx = 0;
    if (act.look !== null && act.look !== undefined) {
      const turn = Math.max(-MAX_TURN, Math.min(MAX_TURN, wrap(act.look - p.yaw)));
      if (Math.abs(turn) > 0.02) mx = Math.round(-turn / LOOK_RATE);
    }
    for (const k of act.press) {
      if (held.has(k)) { keys.push(['keyup', k]); held.delete(k); }
      keys.push(['keydown', k], ['keyup', k]);
    }
    return { keys, mx };
  }

  return { Brain, inputs, cellOf, N, S, TICK, DT_MS, TICK_S };
}

module.exports = { brainKit, ...brainKit() };
