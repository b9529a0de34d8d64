// Saved progress as the page reads it at load: the stored texts of every key against the state the
// game starts with, the one-time night-6 marker, the savers, and storage that fails.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

const FILES = ['core/util.js', 'core/tables.js', 'core/state.js', 'core/options.js', 'core/store.js'];

// A localStorage look-alike; `fail(key, op)` returning true makes that call throw.
function memStorage(items = {}, fail = () => false) {
  const m = new Map(Object.entries(items));
  const writes = [];
  const tried = [];
  return {
    map: m,
    writes,
    tried,
    getItem(k) { if (fail(k, 'get')) throw new Error('denied'); return m.has(k) ? m.get(k) : null; },
    setItem(k, v) {
      tried.push([k, String(v)]);
      if (fail(k, 'set')) throw new Error('quota');
      writes.push(k);
      m.set(k, String(v));
    },
    removeItem(k) { m.delete(k); },
  };
}

function boot(items, fail) {
  const localStorage = memStorage(items, fail);
  const ctx = loadPage(FILES, { localStorage });
  const g = (n) => ctx.get(n);
  return { ctx, ls: localStorage, g };
}

const MARK = { kw_j6: '2' };

test('reading order: stored texts against the starting state', () => {
  const cases = [
    // stored                                   expected
    [{ ...MARK },                               { level: 1, cyc: 1, maxLvl: 6, dif: 1 }],
    [{ ...MARK, kw: '0' },                      { level: 1 }],
    [{ ...MARK, kw: 'abc' },                    { level: 1 }],
    [{ ...MARK, kw: '9' },                      { level: 6 }],
    [{ ...MARK, kw: '-2' },                     { level: 1 }],
    [{ ...MARK, kw: '3' },                      { level: 3, maxLvl: 6, LEGACY: false }],
    [{ ...MARK, kw: '2.5' },                    { level: 2 }],   // a night indexes LV: whole nights only
    [{ ...MARK, kw_c: '500' },                  { cyc: 99 }],
    [{ ...MARK, kw_c: 'x' },                    { cyc: 1 }],
    [{ ...MARK, kw_c: '3' },                    { cyc: 3 }],
    [{ ...MARK, kw_max: '2', kw: '4' },         { level: 4, maxLvl: 6 }],
    [{ ...MARK, kw_nc: '7', kw_rd: '5' },       { NC: 7, RD: 5 }],
    [{ ...MARK, kw_nc: 'junk', kw_rd: '' },     { NC: 0, RD: 0 }],
    [{ ...MARK, kw_dif: '4' },                  { dif: 3 }],
    [{ ...MARK, kw_dif: '4', kw_ext: '1' },     { dif: 4, EXTU: true }],
    [{ ...MARK, kw_dif: 'abc' },                { dif: 0 }],
    [{ ...MARK, kw_dif: '0' },                  { dif: 0 }],
    [{ ...MARK, kw_dif: '-3' },                 { dif: 0 }],
    [{ ...MARK, kw_dif: '17' },                 { dif: 3 }],
    [{ ...MARK, kw_dif: '2.7' },                { dif: 2 }],     // a difficulty indexes DIFS
    [{ ...MARK, kw_ext: 'true' },               { EXTU: false }],
    // a finale won but not decided, and the Extreme announcement still owed; saves from before them have neither
    [{ ...MARK, kw: '6', kw_nc: '6' },          { FINP: 0, JX: false, level: 6 }],
    [{ ...MARK, kw_fin: '1' },                  { FINP: 1, level: 1 }],
    [{ ...MARK, kw_fin: '2', kw_jx: '1', kw: '6' }, { FINP: 2, JX: true, level: 6 }],
    [{ ...MARK, kw_fin: '0', kw_jx: '0' },      { FINP: 0, JX: false }],
    [{ ...MARK, kw_fin: '3' },                  { FINP: 0 }],
    [{ ...MARK, kw_fin: '1.5' },                { FINP: 0 }],
    [{ ...MARK, kw_fin: 'x', kw_jx: 'true' },   { FINP: 0, JX: false }],
  ];
  for (const [stored, want] of cases) {
    const { g } = boot(stored);
    for (const [k, v] of Object.entries(want)) {
      assert.equal(g(k), v, `${JSON.stringify(stored)}: ${k}`);
    }
  }
});

test('night-6 marker: who is moved to night 6, who counts as LEGACY, what is stored', () => {
  const cases = [
    // stored                            level LEGACY storedAfter (subset)
    [{},                                 6, false, { kw_j6: '2', kw: '6' }],
    [{ kw_max: '5' },                    6, true,  { kw_j6: '2', kw: '6', kw_max: '5' }],
    [{ kw: '5' },                        6, true,  { kw_j6: '2', kw: '6' }],
    [{ kw: '4', kw_max: '4' },           6, false, { kw_j6: '2', kw: '6' }],
    [{ kw_j6: '', kw: '2' },             6, false, { kw_j6: '2', kw: '6' }],
    [{ kw_j6: '2', kw: '3' },            3, false, { kw_j6: '2', kw: '3' }],
    [{ kw_j6: '2', kw: '5', kw_max: '5' }, 5, false, { kw_j6: '2', kw: '5' }],
    [{ kw_j6: '1', kw: '4' },            4, true,  { kw_j6: '1', kw: '4' }],
    [{ kw_j6: '1' },                     1, true,  { kw_j6: '1' }],
  ];
  for (const [stored, level, legacy, after] of cases) {
    const { g, ls } = boot(stored);
    const tag = JSON.stringify(stored);
    assert.equal(g('level'), level, `${tag}: level`);
    assert.equal(g('LEGACY'), legacy, `${tag}: LEGACY`);
    assert.equal(g('maxLvl'), 6, `${tag}: maxLvl`);
    for (const [k, v] of Object.entries(after)) assert.equal(ls.map.get(k), v, `${tag}: stored ${k}`);
  }
});

test('a brand-new player: night 6 offered, and only the marker and night 6 are stored', () => {
  const { g, ls } = boot({});
  assert.deepEqual(Object.fromEntries(ls.map), { kw_j6: '2', kw: '6' });
  assert.equal(g('level'), 6);
  assert.equal(g('cyc'), 1);
  assert.equal(g('dif'), 1);
  assert.equal(g('DF().name'), 'Normal');
});

test('settings: stored keys over the defaults, foreign keys kept and saved back', () => {
  const { ctx, g, ls } = boot({ ...MARK, kw_set: JSON.stringify({ vol: 0.2, future: 'x' }) });
  const SET = g('SET');
  assert.equal(SET.vol, 0.2);
  assert.equal(SET.music, 0.8);
  assert.equal(SET.gfx, 0);
  assert.equal(SET.future, 'x');
  ctx.run('SET.bright = 1.4; saveSet()');
  assert.deepEqual(JSON.parse(ls.map.get('kw_set')), {
    vol: 0.2, music: 0.8, sfx: 1, subs: 0, bright: 1.4, shadow: 1, post: 1, flash: 0, motion: 2, fov: 75, sens: 1,
    inv: 0, raw: 1, rumble: 1, gfx: 0, voice: 1, binds: null, future: 'x',
  });
  // The record is a copy: saving must not have changed the defaults a later load starts from.
  assert.equal(g('SET_DEF.vol'), 0.8);
});

test('settings that are not a stored object give the defaults', () => {
  for (const bad of ['not json', '5', 'null', '[0.1, 0.2]', '"vol"']) {
    const { g } = boot({ ...MARK, kw_set: bad });
    assert.deepEqual({ ...g('SET') }, { ...g('SET_DEF') }, bad);
  }
});

test('saveProg stores progress in its order; a failing key drops the ones after it', () => {
  const { ctx, ls } = boot({ ...MARK });
  ls.writes.length = 0;
  ctx.run('maxLvl = 4; level = 3; cyc = 2; NC = 5; RD = 9; saveProg()');
  assert.deepEqual(ls.writes, ['kw_max', 'kw', 'kw_c', 'kw_nc', 'kw_rd']);
  assert.deepEqual([...ls.writes].map((k) => ls.map.get(k)), ['4', '3', '2', '5', '9']);

  const broken = boot({ ...MARK }, (k, op) => op === 'set' && k === 'kw_c');
  broken.ctx.run('level = 2; cyc = 3; NC = 1; saveProg()');
  assert.equal(broken.ls.map.get('kw'), '2');
  assert.equal(broken.ls.map.has('kw_c'), false);
  assert.equal(broken.ls.map.has('kw_nc'), false);
});

test('storage that throws on every call: first-load state, savers silent, memory kept', () => {
  const { ctx, ls, g } = boot({ kw: '3', kw_j6: '2' }, () => true);
  assert.equal(g('level'), 6);
  assert.equal(g('maxLvl'), 6);
  assert.equal(g('LEGACY'), false);
  assert.equal(g('dif'), 1);
  assert.deepEqual({ ...g('SET') }, { ...g('SET_DEF') });
  ls.tried.length = 0;
  ctx.run('saveProg(); saveSet(); dif = 2; saveDif(); unlockExtreme()');
  // Each saver still offered its value; the refusal was swallowed and the game keeps it in memory.
  const offered = Object.fromEntries(ls.tried);
  assert.equal(offered.kw_dif, '2');
  assert.equal(offered.kw_ext, '1');
  assert.equal(offered.kw_max, '6');
  assert.ok(offered.kw_set, 'saveSet offered the settings');
  assert.equal(ls.map.has('kw_dif'), false);
  assert.equal(g('EXTU'), true);
});

test('storage missing altogether behaves like storage that refuses', () => {
  const ctx = loadPage(FILES, {});
  assert.equal(ctx.get('level'), 6);
  ctx.run('saveProg(); unlockExtreme()');
  assert.equal(ctx.get('EXTU'), true);
});

test('saveDif and unlockExtreme store what the next load reads', () => {
  const first = boot({ ...MARK });
  first.ctx.run('unlockExtreme(); dif = 4; saveDif()');
  const next = boot(Object.fromEntries(first.ls.map));
  assert.equal(next.g('EXTU'), true);
  assert.equal(next.g('dif'), 4);
});

test('the waiting finale and the owed announcement: stored as they change, read back by the next load', () => {
  const first = boot({ ...MARK, kw: '3', kw_nc: '2' });
  first.ls.writes.length = 0;
  // Saves that never saw a finale keep their keys: clearing what is not set writes nothing.
  first.ctx.run('saveFin(0); saveJX(false)');
  assert.deepEqual(first.ls.writes, []);
  first.ctx.run('saveFin(2); saveJX(true)');
  assert.deepEqual(first.ls.writes, ['kw_fin', 'kw_jx']);
  assert.deepEqual([first.ls.map.get('kw_fin'), first.ls.map.get('kw_jx')], ['2', '1']);
  const next = boot(Object.fromEntries(first.ls.map));
  assert.deepEqual([next.g('FINP'), next.g('JX'), next.g('level'), next.g('NC')], [2, true, 3, 2]);
  next.ctx.run('saveFin(0); saveJX(false)');
  const last = boot(Object.fromEntries(next.ls.map));
  assert.deepEqual([last.g('FINP'), last.g('JX')], [0, false]);
  assert.deepEqual([last.ls.map.get('kw_fin'), last.ls.map.get('kw_jx')], ['0', '0']);
});
