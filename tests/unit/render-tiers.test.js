// Graphics tiers without a browser: the hardware guess, the settings label, and the automatic step-down.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

// Minimal renderer, flashlight and storage that record what the tiers did to them.
function tiers({ nav = {}, set = {}, dpr = 2 } = {}) {
  const stored = {};
  const calls = { postInit: 0, postDrop: 0, saveSet: 0, warmNight: 0 };
  const ctx = loadPage(['render/tiers.js'], {
    navigator: nav,
    devicePixelRatio: dpr,
    innerWidth: 640,
    innerHeight: 360,
    document: { hidden: false },
    state: 'menu',
    world: null,
    SET: { bright: 1, shadow: 1, post: 1, gfx: 0, ...set },
    POST: { ok: false },
    PREP: { world: null, post: 1 },
    warmNight() { calls.warmNight++; },
    postInit() { calls.postInit++; },
    postDrop() { calls.postDrop++; },
    saveSet() { calls.saveSet++; },
    sput(k, v) { stored[k] = v; },
    R: {
      pr: 0, domElement: { style: { filter: '' } }, toneMappingExposure: 0,
      setPixelRatio(v) { this.pr = v; }, setSize() {},
    },
    spot: {
      castShadow: true,
      shadow: { mapSize: { x: 1024, set(a) { this.x = a; } }, map: { dispose() {} } },
    },
  });
  ctx.stored = stored;
  ctx.calls = calls;
  return ctx;
}

const GFX = (ctx) => ctx.get('GFX');

// Draws frames at a steady rate from t ms for the given seconds; returns the time after the last frame.
function play(ctx, fps, seconds, t) {
  const dt = 1000 / fps;
  const end = t + seconds * 1000;
  for (; t < end; t += dt) ctx.gfxTick(t);
  return t;
}

test('auto starts from the hardware guess; a fixed choice picks its tier', () => {
  const cases = [
    { nav: { hardwareConcurrency: 4, deviceMemory: 16 }, set: {}, tier: 2, auto: true },
    { nav: { hardwareConcurrency: 16, deviceMemory: 4 }, set: {}, tier: 2, auto: true },
    { nav: { hardwareConcurrency: 8, deviceMemory: 8 }, set: {}, tier: 3, auto: true },
    { nav: {}, set: {}, tier: 3, auto: true },
    { nav: { hardwareConcurrency: 2 }, set: { gfx: 1 }, tier: 0, auto: false },
    { nav: { hardwareConcurrency: 2 }, set: { gfx: 2 }, tier: 2, auto: false },
    { nav: { hardwareConcurrency: 2 }, set: { gfx: 3 }, tier: 3, auto: false },
  ];
  for (const c of cases) {
    const g = GFX(tiers(c));
    assert.deepEqual([g.tier, g.auto], [c.tier, c.auto], JSON.stringify(c));
  }
});

test('applying a tier caps the pixel ratio, sizes the shadow map and gates shadows', () => {
  const cases = [
    { gfx: 1, dpr: 2, pr: 0.6, sm: 512, cast: false },
    { gfx: 2, dpr: 2, pr: 1, sm: 512, cast: true },
    { gfx: 3, dpr: 2, pr: 1.25, sm: 1024, cast: true },
    { gfx: 3, dpr: 1, pr: 1, sm: 1024, cast: true },
    { gfx: 3, dpr: 0, pr: 1, sm: 1024, cast: true },
  ];
  for (const c of cases) {
    const ctx = tiers({ set: { gfx: c.gfx }, dpr: c.dpr });
    const R = ctx.get('R');
    const spot = ctx.get('spot');
    assert.deepEqual([R.pr, spot.shadow.mapSize.x, spot.castShadow], [c.pr, c.sm, c.cast], JSON.stringify(c));
  }
  const off = tiers({ set: { gfx: 3, shadow: 0 } });
  assert.equal(off.get('spot').castShadow, false, 'the shadow setting turns them off on any tier');
});

test('the settings label names the tier, and shows Auto around it', () => {
  const cases = [
    { v: 0, tier: 0, label: 'Auto (Low)' },
    { v: 0, tier: 1, label: 'Auto (Low)' },
    { v: 0, tier: 2, label: 'Auto (Medium)' },
    { v: 0, tier: 3, label: 'Auto (High)' },
    { v: 1, label: 'Low' },
    { v: 2, label: 'Medium' },
    { v: 3, label: 'High' },
  ];
  for (const c of cases) {
    const ctx = tiers();
    ctx.gfxSet(c.v);
    if (c.tier !== undefined) GFX(ctx).tier = c.tier;
    assert.equal(ctx.gfxLabel(), c.label, JSON.stringify(c));
  }
});

test('choosing a graphics setting saves it, fixes Low at tier 0, and Auto restarts at High', () => {
  const ctx = tiers({ nav: { hardwareConcurrency: 2 } });
  assert.equal(GFX(ctx).tier, 2);
  ctx.gfxSet(1);
  assert.deepEqual([GFX(ctx).tier, GFX(ctx).auto, ctx.SET.gfx], [0, false, 1]);
  assert.equal(ctx.get('R').pr, 0.6);
  ctx.gfxSet(0);
  assert.deepEqual([GFX(ctx).tier, GFX(ctx).auto, ctx.SET.gfx], [3, true, 0]);
  assert.equal(ctx.calls.saveSet, 2);
  assert.equal(ctx.calls.postDrop, 2, 'each choice rebuilds the chain');
  assert.equal(ctx.calls.postInit, 1, 'only a tier with post-processing builds one');
});

test('two slow windows in a row step down one tier; one slow window does not', () => {
  const ctx = tiers();
  ctx.state = 'play';
  let t = play(ctx, 30, 7, 1000);
  assert.equal(GFX(ctx).tier, 3, 'after one slow window');
  t = play(ctx, 30, 7, t);
  assert.equal(GFX(ctx).tier, 2, 'after two slow windows');
  assert.equal(ctx.calls.postDrop, 1, 'the step rebuilds the chain');
  assert.equal(ctx.stored.kw_lowhw, undefined, 'Medium is not weak hardware');
});

test('a good window between two slow ones clears the count', () => {
  const ctx = tiers();
  ctx.state = 'play';
  let t = play(ctx, 30, 7, 1000);
  t = play(ctx, 60, 7, t);
  t = play(ctx, 30, 7, t);
  assert.equal(GFX(ctx).tier, 3);
  play(ctx, 30, 7, t);
  assert.equal(GFX(ctx).tier, 2);
});

test('stepping down stops at tier 0, marks weak hardware, and never steps back up', () => {
  const ctx = tiers();
  ctx.state = 'play';
  let t = play(ctx, 20, 26, 1000);
  assert.equal(GFX(ctx).tier, 1);
  assert.equal(ctx.stored.kw_lowhw, '1', 'marked on reaching tier 1');
  t = play(ctx, 20, 40, t);
  assert.equal(GFX(ctx).tier, 0);
  t = play(ctx, 60, 60, t);
  assert.equal(GFX(ctx).tier, 0);
  const fixed = tiers({ set: { gfx: 2 } });
  fixed.state = 'play';
  play(fixed, 20, 30, 1000);
  assert.equal(GFX(fixed).tier, 2, 'a fixed choice is never adapted');
});

test('leaving play or hiding the page stops measuring and restarts the warm-up', () => {
  for (const leave of [(c) => { c.state = 'pause'; }, (c) => { c.document.hidden = true; }]) {
    const ctx = tiers();
    ctx.state = 'play';
    // Slow frames for 5 s: the warm-up is over and counting is under way.
    let t = play(ctx, 30, 5, 1000);
    leave(ctx);
    t = play(ctx, 30, 20, t);
    assert.equal(GFX(ctx).t0, 0);
    ctx.state = 'play';
    ctx.document.hidden = false;
    // Back in play: 3.5 s of warm-up come first, so 5.9 s is not yet a closed window.
    t = play(ctx, 30, 5.9, t);
    assert.equal(GFX(ctx).bad, undefined, 'no window has closed yet');
    play(ctx, 30, 0.2, t);
    assert.equal(GFX(ctx).bad, 1);
  }
});

const pointLight = (intensity) => ({
  isPointLight: true, intensity, visible: true,
  color: { hex: 0xffeedd, getHex() { return this.hex; }, setHex(v) { this.hex = v; } }, userData: {},
});

test('only weak point lights follow the tier', () => {
  const lights = [pointLight(0.6), pointLight(1), { isSpotLight: true, intensity: 0.1, visible: true }];
  const ctx = tiers({ set: { gfx: 1 } });
  ctx.world = { traverse(f) { lights.forEach(f); } };
  ctx.gfxLights();
  assert.deepEqual(lights.map((l) => l.visible), [false, true, true]);
  ctx.gfxSet(3);
  assert.deepEqual(lights.map((l) => l.visible), [true, true, true]);
});

// The number of lights keys every program: a night already warmed keeps it, so its weak lights go dark instead.
test('in a warmed night the weak lights go dark by their colour and come back with it', () => {
  const lights = [pointLight(0.6), pointLight(1)];
  const ctx = tiers({ set: { gfx: 3 } });
  ctx.world = { traverse(f) { lights.forEach(f); } };
  ctx.PREP.world = ctx.world;
  ctx.gfxSet(1);
  assert.deepEqual(lights.map((l) => [l.visible, l.color.hex]), [[true, 0], [true, 0xffeedd]]);
  assert.equal(ctx.calls.warmNight, 1, 'the settings change warms the night under way');
  ctx.gfxSet(3);
  assert.deepEqual(lights.map((l) => [l.visible, l.color.hex]), [[true, 0xffeedd], [true, 0xffeedd]]);
});

// Shadows and the chain key every program; brightness and volume do not.
test('a settings change warms a night under way only when it switches shadows or the chain', () => {
  const rows = [
    ['brightness', (S) => { S.bright = 1.4; }, 0],
    ['flashlight shadows off', (S) => { S.shadow = 0; }, 1],
    ['post-processing off', (S) => { S.post = 0; }, 1],
  ];
  for (const [what, change, warms] of rows) {
    const ctx = tiers({ set: { gfx: 3 } });
    ctx.world = { traverse() {} };
    ctx.PREP.world = ctx.world;
    change(ctx.SET);
    ctx.gfxLite();
    assert.equal(ctx.calls.warmNight, warms, what);
  }
});

test('brightness goes into the canvas filter with the chain, into the exposure without it', () => {
  const ctx = tiers({ set: { gfx: 3, bright: 1.5 } });
  const R = ctx.get('R');
  ctx.POST.ok = true;
  ctx.gfxFilter();
  assert.equal(R.domElement.style.filter, 'brightness(1.5) contrast(1.14) saturate(.78)');
  assert.equal(R.toneMappingExposure, 1.15);
  for (const off of [() => { ctx.SET.post = 0; }, () => { ctx.SET.post = 1; ctx.POST.ok = false; }]) {
    off();
    ctx.gfxFilter();
    assert.equal(R.domElement.style.filter, '');
    assert.ok(Math.abs(R.toneMappingExposure - 1.15 * 1.5 * 1.06) < 1e-9);
  }
});
