// units/roster.js: the night's units and how they hunt. Owns the identity table, the roster per night and
// loop, mkEnemy, the per-unit pass (updUnits) and the objective events (onValve, onDecoy, onMilaFreed).
// Writes enemies, the night-4 and night-6 decorations in decor, and the units' fields.

// Identity word → behaviour type, kind, model builder and whole-unit scale.
const UNIT = {
  stalker: { type: 'stalker', kind: '', mk: () => buildStalker(), sc: 0.88 },
  archivist: { type: 'stalker', kind: 'archivist', mk: () => buildArchivist(), sc: 0.9 },
  colossus: { type: 'colossus', kind: 'colossus', mk: () => buildColossus(), sc: 0.8 },
  doll: { type: 'doll', kind: 'doll', mk: () => buildDoll('doll'), sc: 0.95 },
  mannequin: { type: 'doll', kind: 'mannequin', mk: () => buildDoll('mannequin'), sc: 1 },
  mobile: { type: 'doll', kind: 'mobile', mk: () => buildMobile(), sc: 0.95 },
  understudy: { type: 'doll', kind: 'understudy', mk: () => buildUnderstudy(), sc: 1 },
};

// Each night's own units, in roster order.
const ROSTER = {
  1: ['stalker'],
  2: ['stalker', 'mobile'],
  3: ['colossus'],
  4: ['mannequin', 'mannequin', 'mannequin'],
  5: ['doll'],
  6: ['stalker', 'doll', 'mobile', 'colossus', 'understudy', 'archivist'],
};
// Units a later loop adds, keyed by min(loop, 3) and night; nights missing here add nothing.
const EXTRA = {
  2: { 1: ['mobile'], 3: ['doll'], 4: ['stalker'] },
  3: { 1: ['mobile', 'doll'], 3: ['doll', 'stalker'], 4: ['stalker', 'colossus'] },
};

const KILLD = { stalker: 1.2, colossus: 1.9, doll: 1.0 }; // kill distance by type
const SEE_LIT = 24, SEE_DARK = 11;                         // stalker sight, metres before the sense factor
const HEAR_NEAR = 6, HEAR_NOISE = 14, HEAR_RUN = 26;       // stalker hearing bands
const UNSTUCK_T = 1.5, UNSTUCK_D = 0.3;

// What the per-unit pass hands back to the frame; one record, rewritten every frame.
const UNITR = { near: 99, chase: false };
const PC = [0, 0]; // the player's cell during the pass

// ---- the roster --------------------------------------------------------------------------------

function unitSpeed(type, kind) {
  let base;
  if (type === 'colossus') base = 2.3 * (1 + 0.12 * UB());
  else if (type === 'stalker') base = Math.min(2 + 0.3 * level, 3);
  else base = level === 4 ? 2.6 * (1 + 0.25 * UB()) : 3.3;
  return base * DF().spd * (level === 6 ? 0.75 : 1) * (kind === 'archivist' ? 1 + 0.16 * UB() : 1);
}

// A unit: its model g and parts u, behaviour type, kind ('' for the plain Stalker), hunting mode, patrol cell,
// seconds since it lost the player, walk phase ph, the doll's unwatched time mt, head-twitch timer tw, speed. Made
// on first use: the flow field d toward the cell keyed dt, the alert cell tgt, the stuck timer sk at lx/lz, night
// 6's calming (wt seconds watched), the Husk's blink countdown bc and crackle bq, the blackout's base speed sp0,
// the Mobile's tune timer mb and note mi, the head turn hx/hz, stride sign lastSt, the gait gx and step-sound fx
// state, ki once the kill pose is set (its way ux/uz from the player, facing yaw0, the player's eye height py); on
// the night watch its state cs and timer tm, its door side, the wait w at the door, the seconds cw under the camera
// and kn to the next knock, and leave, the camera time that sends it off.
/** @typedef {{ g: THREE.Group, u: THREE.Object3D['userData'], type: 'stalker'|'colossus'|'doll', kind: string,
 *   mode: 'patrol'|'alert'|'chase', target: number[]|null, lost: number, ph: number, mt: number, tw: number,
 *   speed: number,
 *   d?: number[][]|null, dt?: string, tgt?: number[], sk?: number, lx?: number, lz?: number, calm?: boolean,
 *   wt?: number, bc?: number, bq?: number, sp0?: number, mb?: number, mi?: number, hx?: number, hz?: number,
 *   lastSt?: number, ki?: boolean, ux?: number, uz?: number, yaw0?: number, py?: number,
 *   gx?: { ph: number, imp: number, sg: number, hz: number, la: number, ra: number, yk: number, tw: number },
 *   fx?: { x: number, z: number, acc: number, tt: number|null },
 *   cs?: 'roam'|'approach'|'wait'|'kill', tm?: number, side?: number, w?: number, cw?: number, kn?: number,
 *   leave?: number }} Unit */
/** @returns {Unit} */
function mkEnemy(type, kind) {
  kind = kind || '';
  const id = kind || type;
  const g = UNIT[id].mk();
  const c = far();
  g.position.set(cellX(c), 0, cellZ(c));
  g.scale.setScalar(UNIT[id].sc);
  world.add(g);
  return { g, u: g.userData, type, kind, mode: 'patrol', target: null, lost: 0, ph: 0, mt: 0, tw: 0,
    speed: unitSpeed(type, kind) };
}

// The identity words of the night's units, own units first, then the loop's additions.
function rosterList(night, loop) {
  const own = ROSTER[night] || [];
  const add = loop > 1 && (night === 1 || night === 3 || night === 4) ? EXTRA[Math.min(loop, 3)][night] : null;
  return add ? own.concat(add) : own.slice();
}

function addDecor(g) {
  world.add(g);
  decor.push(g);
}

// The roster step of build(): units, decorations and night 6's old webs.
function buildRoster() {
  enemies = rosterList(level, cyc).map((w) => mkEnemy(UNIT[w].type, UNIT[w].kind));
  if (level === 4) {
    for (let i = 0; i < 8; i++) {
      const c = freeCell(8);
      const m = mkDecoMann();
      m.position.set(cellX(c) + rr(-1, 1), 0, cellZ(c) + rr(-1, 1));
      addDecor(m);
    }
  }
  if (level === 6) {
    addDecor(mkWorkTable());
    NETS = [];
    preNets(dif >= 3 ? 4 : 5);
    paintSpareNets(NET_MAX - NETS.length);
  }
}

// ---- senses ------------------------------------------------------------------------------------

// Cosine between the look direction and the way from the player to the unit, on the floor.
/** @param {Unit} e */
function lookDot(e, P, d) {
  if (d <= 0) return 1;
  return ((e.g.position.x - P.x) * -Math.sin(yaw) + (e.g.position.z - P.z) * -Math.cos(yaw)) / d;
}

/** @param {Unit} e */
function seenBy(e, P) {
  return los(P.x, P.z, e.g.position.x, e.g.position.z);
}

// The spotted cue: its fade restarts from the beginning even while it still shows.
function spotted() {
  const el = $('#eye');
  el.classList.remove('on');
  void el.offsetWidth;
  el.classList.add('on');
}

/** @param {Unit} e */
function startChase(e, sh) {
  e.mode = 'chase';
  e.lost = 0;
  spotted();
  quiet(sting);
  rumble(0.5, 0.9, 350);
  shake = sh;
}

// The alert target follows the player's cell every frame the unit hears; its pair is kept, not remade.
/** @param {Unit} e */
function toAlert(e, pc) {
  e.mode = 'alert';
  if (!e.tgt) e.tgt = [0, 0];
  e.tgt[0] = pc[0];
  e.tgt[1] = pc[1];
}

/** @param {Unit} e */
function toPatrol(e) {
  e.mode = 'patrol';
  e.target = far();
}

// ---- movers ------------------------------------------------------------------------------------

/** @param {Unit} e */
function chaseStep(e, dt, P, pc, mul) {
  step(e, pc[0], pc[1], dt, e.speed * mul, P.x, P.z);
}

/** @param {Unit} e */
function alertStep(e, dt, mul) {
  if (step(e, e.tgt[0], e.tgt[1], dt, e.speed * mul)) toPatrol(e);
}

/** @param {Unit} e */
function patrolStep(e, dt) {
  if (!e.target) e.target = far();
  if (step(e, e.target[0], e.target[1], dt, e.speed)) e.target = far();
}

// A unit that has not moved 0.3 m in 1.5 s walks off somewhere else; a hunter keeps its goal, only its path is new.
/** @param {Unit} e */
function stuckCheck(e, dt) {
  e.sk = (e.sk || 0) + dt;
  if (e.sk <= UNSTUCK_T) return;
  e.sk = 0;
  const p = e.g.position;
  if (hyp(p.x - (e.lx || 0), p.z - (e.lz || 0)) < UNSTUCK_D) {
    e.target = far();
    e.d = null;
  }
  e.lx = p.x;
  e.lz = p.z;
}

// ---- the three behaviour types -----------------------------------------------------------------

/** @param {Unit} e */
function updStalker(e, dt, d, P, pc, noiseL) {
  const arch = e.kind === 'archivist';
  const m = DF().sense * (arch ? 1 + 0.15 * UB() : 1);
  const sees = d < (light ? SEE_LIT : SEE_DARK) * m && seenBy(e, P);
  const hears = d < HEAR_NEAR * m || (noiseL > 0 && d < HEAR_NOISE * m) || (noiseL >= 1 && d < HEAR_RUN * m);
  if (e.mode !== 'chase') {
    if (sees) startChase(e, 0.04);
    else if (hears) toAlert(e, pc);
  }
  if (e.mode === 'chase') {
    UNITR.chase = true;
    e.lost = sees ? 0 : e.lost + dt;
    if (e.lost > (arch ? 7 : 5) && d > 14) toAlert(e, pc);
    chaseStep(e, dt, P, pc, 1.7);
  } else if (e.mode === 'alert') alertStep(e, dt, 1.25);
  else patrolStep(e, dt);
  stuckCheck(e, dt);
  animStalker(e, dt, true, e.mode === 'chase');
}

/** @param {Unit} e */
function updColossus(e, dt, d, P, pc, noiseL) {
  const ub = UB();
  const sense = DF().sense;
  const sees = d < (light ? 8 + 2 * ub : 5.5 + 1.7 * ub) * sense && seenBy(e, P);
  const hears = noiseL >= 1 && d < (14 + 3 * ub) * sense;
  if (e.mode !== 'chase') {
    if (sees) startChase(e, 0.06);
    else if (hears) toAlert(e, pc);
  }
  if (e.mode === 'chase') {
    UNITR.chase = true;
    e.lost = sees ? 0 : e.lost + dt;
    if (e.lost > 4 && d > 9) toAlert(e, pc);
    chaseStep(e, dt, P, pc, 1.45 + 0.15 * ub);
  } else if (e.mode === 'alert') alertStep(e, dt, 1.2 + 0.25 * ub);
  else patrolStep(e, dt);
  stuckCheck(e, dt);
  animColossus(e, dt, d);
}

// Moves only in short bursts while nobody looks; faces the player always.
/** @param {Unit} e */
function updDoll(e, dt, d, P, pc) {
  const watched = !(e.kind === 'mannequin' && bat <= 0) && lookDot(e, P, d) > 0.35 && seenBy(e, P);
  e.mt += dt;
  if (e.kind === 'doll' && level !== 6) husTick(e, dt, watched, d, P);
  if (watched) e.mt = 0;
  else if (e.mt > 0.2) {
    chaseStep(e, e.mt, P, pc, 1);
    e.mt = 0;
    quiet(() => noise(0.04, 0.06 * clamp(1 - d / 25, 0, 1), 2500, 2));
  }
  const p = e.g.position;
  e.g.rotation.y = Math.atan2(P.x - p.x, P.z - p.z);
  animE(e, dt, !watched);
}

// ---- night 6: calming --------------------------------------------------------------------------

// True when the unit is calm after this frame (its turn is then over).
/** @param {Unit} e */
function calmTick(e, dt, d, P) {
  const inView = !e.calm && d < 14 && lookDot(e, P, d) > 0.5 && seenBy(e, P);
  e.wt = inView ? (e.wt || 0) + dt : Math.max(0, (e.wt || 0) - dt * 0.5);
  if (!e.calm && e.wt > 2.4) {
    e.calm = true;
    toPatrol(e);
    e.d = null;
    note(MEMSCENE[scareId(e)], 8000);
    quiet(() => tone(330, 1.8, 0.08, 'sine', 220));
  }
  if (!e.calm) return false;
  if (!e.target) e.target = far();
  if (step(e, e.target[0], e.target[1], dt, e.speed * 0.5)) e.target = far();
  if (e.type === 'colossus') animColossus(e, dt, 99);
  else animE(e, dt, e.type === 'stalker');
  return true;
}

// ---- the per-unit pass -------------------------------------------------------------------------

// Every unit, in roster order, once per frame of play (not on the night watch). noiseL: the player's
// noise level. Returns UNITR: the distance to the nearest unit that is not calm, and whether any chases.
function updUnits(dt, noiseL) {
  const P = cam.position;
  const pc = playerCell();
  UNITR.near = 99;
  UNITR.chase = false;
  for (const e of enemies) {
    const d = hyp(e.g.position.x - P.x, e.g.position.z - P.z);
    if (level === 6 && calmTick(e, dt, d, P)) continue;
    UNITR.near = Math.min(UNITR.near, d);
    if (e.type === 'stalker') updStalker(e, dt, d, P, pc, noiseL);
    else if (e.type === 'colossus') updColossus(e, dt, d, P, pc, noiseL);
    else updDoll(e, dt, d, P, pc);
    if (d < KILLD[e.type]) die(e);
  }
  return UNITR;
}

// ---- objective events --------------------------------------------------------------------------

function playerCell() {
  PC[0] = Math.floor(cam.position.x / S);
  PC[1] = Math.floor(cam.position.z / S);
  return PC;
}

// A valve is turning: the Foreman hears it across the basement, a stalker only nearby and only on patrol.
function onValve() {
  const P = cam.position;
  const pc = playerCell();
  for (const e of enemies) {
    const d = hyp(e.g.position.x - P.x, e.g.position.z - P.z);
    if (e.type === 'colossus' && e.mode !== 'chase' && d < 70) toAlert(e, pc);
    else if (e.type === 'stalker' && e.mode === 'patrol' && d < 22) toAlert(e, pc);
  }
}

// A decoy valve: every stalker hunts the player and cannot give up for 13 s out of sight.
function onDecoy() {
  for (const e of enemies) {
    if (e.type !== 'stalker') continue;
    e.mode = 'chase';
    e.lost = -8;
  }
}

function onMilaFreed() {
  const pc = playerCell();
  for (const e of enemies) if (e.mode === 'patrol' && !e.calm) toAlert(e, pc);
}
