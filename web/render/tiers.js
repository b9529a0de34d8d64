// Graphics tiers: the cost of a frame, fixed from the settings or stepped down from the measured frame rate.
// Writes GT, GFX; sets the renderer's pixel ratio, the flashlight's shadows, the post chain and the canvas filter.

// n label, pr pixel-ratio cap, sh flashlight shadows, post chain, bl bloom resolution, ln small lights, sm shadow map.
const GT = [
  { n: 'Low', pr: 0.6, sh: 0, post: 0, bl: 0.5, ln: 0, sm: 512 },
  { n: 'Low', pr: 0.8, sh: 0, post: 0, bl: 0.5, ln: 0, sm: 512 },
  { n: 'Medium', pr: 1, sh: 1, post: 1, bl: 0.5, ln: 1, sm: 512 },
  { n: 'High', pr: 1.25, sh: 1, post: 1, bl: 0.5, ln: 1, sm: 1024 },
];
// The settings choice 1..3 (Low, Medium, High) fixes these tiers; tier 1 is only reached by stepping down.
const GFX_FIXED = [undefined, 0, 2, 3];
const GFX_SLOW_FPS = 38;
const GFX_WARM_MS = 3500;
const GFX_WINDOW_MS = 2500;
const SMALL_LIGHT = 0.7;

// Medium on a small machine, High otherwise; a value the browser keeps to itself counts as 8.
function hwTier(nav) {
  const cores = nav.hardwareConcurrency || 8;
  const mem = nav.deviceMemory || 8;
  return cores <= 4 || mem <= 4 ? 2 : 3;
}

// A stored choice outside 1..3 is read as Auto.
function gfxStart() {
  const t = GFX_FIXED[SET.gfx];
  return t === undefined
    ? { tier: hwTier(navigator), auto: true, t0: 0, n: 0, warm: 0 }
    : { tier: t, auto: false, t0: 0, n: 0, warm: 0 };
}

const GFX = gfxStart();

function gfxRow() {
  return GT[GFX.tier];
}

function gfxFilter() {
  const on = gfxRow().post && SET.post && POST.ok;
  R.domElement.style.filter = on ? 'brightness(' + SET.bright + ') contrast(1.14) saturate(.78)' : '';
  R.toneMappingExposure = on ? 1.15 : 1.15 * SET.bright * 1.06;
}

// Only the weak point lights (unit eyes, office fill) follow the tier; the desk lamp stays. A night being
// built leaves them out; in a night already warmed they go dark by their colour instead, since the number of
// lights keys every material's program and a step in play must not make new ones.
function gfxLights() {
  try {
    if (typeof world === 'undefined' || !world) return;
    const show = !!gfxRow().ln;
    const keep = PREP.world === world;
    world.traverse((o) => {
      if (!o.isPointLight) return;
      const dark = o.userData.lit !== undefined;
      if (show && dark) {
        o.color.setHex(o.userData.lit);
        delete o.userData.lit;
      }
      if (dark || o.intensity >= SMALL_LIGHT) return;
      if (show) o.visible = true;
      else if (!keep) o.visible = false;
      else if (o.visible) {
        o.userData.lit = o.color.getHex();
        o.color.setHex(0);
      }
    });
  } catch (e) { /* lights are cosmetic */ }
}

function gfxShadows() {
  try {
    spot.castShadow = !!(SET.shadow && gfxRow().sh);
  } catch (e) { /* keep the previous state */ }
}

function gfxApply(rebuild) {
  const g = gfxRow();
  try {
    R.setPixelRatio(Math.min(window.devicePixelRatio || 1, g.pr));
    R.setSize(innerWidth, innerHeight);
  } catch (e) { /* keep the previous size */ }
  try {
    if (spot.shadow.mapSize.x !== g.sm) {
      spot.shadow.mapSize.set(g.sm, g.sm);
      // The engine makes a new map at the new size on the next shadowed frame.
      if (spot.shadow.map) {
        /** @type {THREE.WebGLRenderTarget} */ (spot.shadow.map).dispose();
        spot.shadow.map = null;
      }
    }
  } catch (e) { /* keep the old map */ }
  gfxShadows();
  gfxLights();
  if (rebuild) {
    postDrop();
    if (g.post) postInit();
  }
  gfxFilter();
}

// v: 0 Auto, 1 Low, 2 Medium, 3 High. Auto starts again from High whatever the hardware and steps down from there.
function gfxSet(v) {
  SET.gfx = v;
  saveSet();
  if (v > 0) {
    GFX.tier = GFX_FIXED[v];
    GFX.auto = false;
  } else {
    GFX.tier = 3;
    GFX.auto = true;
  }
  GFX.t0 = 0;
  GFX.n = 0;
  gfxApply(true);
  // A night under way takes the new tier's lights and programs now, in the settings, not in its next frames.
  if (PREP.world === world) warmNight();
}

// After any settings change: shadows and filter only, nothing is rebuilt. Switching the flashlight's shadows or
// the chain in a night under way changes every program, so that night is warmed again there and then.
function gfxLite() {
  const cast = spot.castShadow;
  gfxShadows();
  gfxFilter();
  if (PREP.world === world && (spot.castShadow !== cast || SET.post !== PREP.post)) warmNight();
}

function gfxLabel() {
  return GFX.auto ? 'Auto (' + gfxRow().n + ')' : gfxRow().n;
}

// Measures drawn frames in windows of a 3.5 s warm-up and at least 2.5 s of counting, only while playing in view.
// Two slow windows in a row step the tier down by one; it never steps up.
function gfxTick(now) {
  if (!GFX.auto || state !== 'play' || document.hidden) {
    GFX.t0 = 0;
    return;
  }
  if (!GFX.t0) {
    GFX.t0 = now;
    GFX.n = 0;
    GFX.warm = now + GFX_WARM_MS;
    return;
  }
  if (now < GFX.warm) {
    GFX.t0 = now;
    GFX.n = 0;
    return;
  }
  GFX.n++;
  if (now - GFX.t0 < GFX_WINDOW_MS) return;
  const fps = (GFX.n * 1000) / (now - GFX.t0);
  GFX.t0 = 0;
  if (fps < GFX_SLOW_FPS && GFX.tier > 0) {
    GFX.bad = (GFX.bad || 0) + 1;
    if (GFX.bad < 2) return;
    GFX.bad = 0;
    GFX.tier--;
    if (GFX.tier <= 1) sput('kw_lowhw', '1');
    try {
      gfxApply(true);
    } catch (e) { /* the tier still counts; the next settings change applies it */ }
  } else {
    GFX.bad = 0;
  }
}

gfxApply(false);
