// Local storage: every key the page keeps, its wrapped reads and writes, the reading of saved
// progress at load (with the one-time night-6 marker) and the savers. Writes level, cyc, maxLvl,
// NC, RD, LEGACY, SET, dif, EXTU, FINP, JX. Other files reach storage only through sget and sput.
// Keys: kw night, kw_c loop, kw_max highest night, kw_j6 night-6 marker, kw_nc fragments, kw_rd letters read,
// kw_set settings, kw_dif difficulty, kw_ext Extreme unlocked, kw_end endings found, kw_nm name revealed,
// kw_mm menu music, kw_lowhw weak hardware, and two that keep a finale won but not yet decided:
//   kw_fin  "1" the finale after night 5 waits for its choice, "2" the one after night 6; "0" or absent, none
//   kw_jx   "1" the next end card owes the Extreme announcement; "0" or absent, it does not
// Both are written when a finale starts and cleared when it is decided, so a closed window costs no win.

// Storage may be disabled, full or refusing: a failed read gives null, a failed write is lost.
function sget(k) {
  try { return localStorage.getItem(k); } catch (e) { return null; }
}

// sput(k1, v1, k2, v2, ...): keys are written in order; a failure drops the ones after it.
function sput() {
  try {
    for (let i = 0; i < arguments.length; i += 2) localStorage.setItem(arguments[i], String(arguments[i + 1]));
  } catch (e) { /* lost silently */ }
}

// The number stored under k, or NaN when missing or not a number.
function snum(k) {
  const t = sget(k);
  return t === null || t.trim() === '' ? NaN : Number(t);
}

// A stored whole number; 0, NaN and missing give def. Nights index tables, so fractions go.
function sint(k, def) { return Math.trunc(snum(k)) || def; }

function loadProg() {
  level = clamp(sint('kw', 1), 1, 6);
  cyc = clamp(snum('kw_c') || 1, 1, 99);
  maxLvl = Math.max(level, clamp(sint('kw_max', 1), 1, 6));
  markNight6();
  NC = snum('kw_nc') || 0;
  RD = snum('kw_rd') || 0;
  SET = Object.assign({}, SET_DEF, storedSet());
  applyBinds();
  EXTU = sget('kw_ext') === '1';
  dif = 1;
  if (sget('kw_dif') !== null) dif = clamp(Math.trunc(snum('kw_dif')) || 0, 0, 4);
  if (dif === 4 && !EXTU) dif = 3;
  const f = sget('kw_fin');
  FINP = f === '1' || f === '2' ? +f : 0;
  JX = sget('kw_jx') === '1';
}

// Everyone who has not seen it yet is moved to night 6 once; players who had reached night 5
// before it existed count as LEGACY for the name reveal.
function markNight6() {
  const j = sget('kw_j6');
  const old = Math.max(snum('kw') || 0, snum('kw_max') || 0);
  const unmarked = j === null || j === '';
  LEGACY = j === '1' || (unmarked && old >= 5);
  if (unmarked) {
    level = 6;
    sput('kw_j6', '2', 'kw', 6);
  }
  maxLvl = 6;
}

function storedSet() {
  try {
    const v = JSON.parse(sget('kw_set'));
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch (e) { return {}; }
}

function saveProg() { sput('kw_max', maxLvl, 'kw', level, 'kw_c', cyc, 'kw_nc', NC, 'kw_rd', RD); }
function saveSet() { sput('kw_set', JSON.stringify(SET)); }
function saveDif() { sput('kw_dif', dif); }
function unlockExtreme() { EXTU = true; sput('kw_ext', '1'); }
// Saves that never saw a finale keep their keys as they were: nothing is written until something changes.
function saveFin(n) { if (FINP !== n) { FINP = n; sput('kw_fin', n); } }
function saveJX(on) { if (JX !== on) { JX = on; sput('kw_jx', on ? 1 : 0); } }

loadProg();
