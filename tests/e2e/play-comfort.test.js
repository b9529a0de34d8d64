// The Comfort settings in a real night on the stepped clock: with flashing reduced the drawn frames of a
// blackout and a kill turn from brighter to darker (or back) at most three times in any second, while the
// same scene without it strobes; with camera motion off the camera neither bobs, rolls nor shakes; and the
// effects slider silences every sound but the music.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('./harness');
const D = require('./play-drive');
const M = require('./audio-measure');

let L;

test.before(async () => { L = await H.launch(); });
test.after(async () => { if (L) await L.stop(); });

const { g, DT_MS } = D;

// Night 5 from the menu with the settings given, its own unit taken out. The night's title and the message line
// are put away: their timers run on the wall clock, which outruns the stepped one tenfold while each frame is
// photographed, so a message would blink on and off within a fraction of a second as it never does in play.
async function night5(set) {
  const P = await D.open(L, { kw: '5', kw_set: JSON.stringify({ ...JSON.parse(D.CHEAP), ...set }) });
  await D.enter(P.page);
  await g(P.page, () => {
    $('#intro').classList.remove('show');
    $('#note').style.visibility = 'hidden';
  });
  return P;
}

// In the page: a Husk d metres straight ahead of the player, in view and in the open.
function huskAhead(d) {
  const P = cam.position;
  let e = enemies[0];
  if (!e) {
    e = mkEnemy('doll', 'doll');
    enemies.push(e);
  }
  e.g.position.set(P.x - Math.sin(yaw) * d, 0, P.z - Math.cos(yaw) * d);
  return e.g.position.distanceTo(P);
}

// Mean grey level (0..255) of the whole window as drawn, from a screenshot.
async function frameMean(page) {
  const png = (await page.screenshot()).toString('base64');
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    const d = x.getImageData(0, 0, c.width, c.height).data;
    let s = 0;
    for (let i = 0; i < d.length; i += 4) s += d[i] + d[i + 1] + d[i + 2];
    return s / (3 * c.width * c.height);
  }, png);
}

// A turn: the frame's mean brightness reverses, by at least TURN grey levels from the last extreme it reached.
// Two levels of the whole window are strict: the beam cutting out moves this dark frame by more, the film
// grain and the shake by less than a third of it. Returns the times (ms) the turns were confirmed.
const TURN = 2;
function turns(frames) {
  const out = [];
  let dir = 0, ext = frames[0].b, lo = ext, hi = ext;
  for (const { t, b } of frames) {
    if (dir === 0) {
      lo = Math.min(lo, b);
      hi = Math.max(hi, b);
      if (b - lo >= TURN) { dir = 1; ext = b; } else if (hi - b >= TURN) { dir = -1; ext = b; }
    } else if (dir * (b - ext) > 0) ext = b;
    else if (dir * (ext - b) >= TURN) {
      out.push(t);
      dir = -dir;
      ext = b;
    }
  }
  return out;
}

// The most turns that fall within any one second.
function worstSecond(ts) {
  return Math.max(0, ...ts.map((t0) => ts.filter((t) => t >= t0 && t < t0 + 1000).length));
}

// Night 5 with a Husk watched from just beyond its reach (fear at its height makes the beam cut out), the power
// failing 1.5 s in, and 2.5 s of the blackout; then the Husk is within reach and kills. Every frame until the
// death screen is measured.
async function scareFrames(flash) {
  const P = await night5({ flash });
  const { page } = P;
  try {
    await g(page, huskAhead, 1.05);
    await g(page, () => { bo.t = 1.5; });
    const frames = [];
    let dark = false;
    const take = async () => {
      const t = await H.step(page, 1, DT_MS);
      frames.push({ t, b: await frameMean(page) });
    };
    for (let i = 0; i < 80; i++) {
      await take();
      dark = dark || (await g(page, () => bo.on));
    }
    await g(page, huskAhead, 0.95);
    for (let i = 0; i < 60 && (await g(page, () => state)) !== 'dead'; i++) await take();
    assert.equal(await g(page, () => state), 'dead', 'the Husk killed');
    assert.ok(dark, 'the power failed while the frames were measured');
    assert.equal(await H.errors(page), '');
    return frames;
  } finally {
    await P.close();
  }
}

test('reduce flashing: a blackout and a kill turn the frame at most three times a second; without it they strobe', async () => {
  const calm = turns(await scareFrames(1));
  const wild = turns(await scareFrames(0));
  assert.ok(worstSecond(calm) <= 3, `reduced: ${worstSecond(calm)} turns in one second (${calm.join(', ')})`);
  assert.ok(worstSecond(wild) > 3, `as before: ${worstSecond(wild)} turns in one second at most`);
});

// 80 frames of walking back (against the wall behind the start) from a Husk watched from 3 m, with fear high, and
// a shake as a stomp or a door's slam gives halfway: the largest head height off 1.6 and the largest turn of the
// camera off the player's own look.
async function motionFrames(page, motion) {
  await g(page, (m) => { SET.motion = m; }, motion);
  await g(page, huskAhead, 3);
  await page.keyboard.down('KeyS');
  let bob = 0, rot = 0, fear = 1;
  for (let i = 0; i < 80; i++) {
    if (i === 40) await g(page, () => { shake = 0.04; });
    await H.step(page, 1, DT_MS);
    const f = await g(page, () => ({ y: cam.position.y, r: [cam.rotation.x - pitch, cam.rotation.y - yaw, cam.rotation.z],
      fear, walk: walkHeld() }));
    assert.ok(f.walk, 'the player walks');
    bob = Math.max(bob, Math.abs(f.y - 1.6));
    rot = Math.max(rot, ...f.r.map(Math.abs));
    if (i >= 20) fear = Math.min(fear, f.fear);
  }
  await page.keyboard.up('KeyS');
  return { bob, rot, fear };
}

test('camera motion: off holds the camera still, reduced scales the bob, the roll and the shake, full is as before', async () => {
  const P = await night5({});
  try {
    const full = await motionFrames(P.page, 2);
    const less = await motionFrames(P.page, 1);
    const off = await motionFrames(P.page, 0);
    assert.equal(await g(P.page, () => state), 'play');
    assert.equal(await H.errors(P.page), '');
    for (const m of [full, less, off]) assert.ok(m.fear > 0.5, `fear runs high (${m.fear.toFixed(2)})`);
    // At full the bob is 0.035 high; the roll at most 0.012 and a shake at most half its 0.04 either way.
    const bob = 0.035 * 0.35, turn = (0.012 + 0.04 / 2) * 0.35;
    assert.ok(full.bob > 0.03 && full.rot > turn, `full: bob ${full.bob}, turn ${full.rot}`);
    assert.ok(less.bob > 0.01 && less.bob <= bob + 1e-9, `reduced bob ${less.bob}`);
    assert.ok(less.rot > 0 && less.rot <= turn + 1e-9, `reduced turn ${less.rot}`);
    assert.deepEqual([off.bob, off.rot], [0, 0], 'off: the camera is exactly where the player holds it');
  } finally {
    await P.close();
  }
});

test('effects volume: at 0 the ambience, steps, units and scares fall silent and the music plays on', async () => {
  const P = await H.openPage(L, { manualClock: true });
  const { page } = P;
  try {
    await page.evaluate(() => initAudio());
    await page.waitForTimeout(300);
    await page.evaluate(() => { clearInterval(mmWait); clearInterval(mmTick); });
    // the calm ambience, the player's and a unit's steps, a kill, the spotted cue, the heartbeat, the voices
    // every other sound is made of, and a cinematic's click
    const EFFECTS = `audFear(0, false, 0); footstep(true); kwGet().v.stalker(0, 0, 1, true); scareAudio('doll');
      sting(); thump(0.8); tone(440, 0.5, 0.2, 'square'); noise(0.4, 0.3, 900, 1); sfxClick();`;
    const MUSIC = 'audFear(1, true, 1); chaseMusic(true, 1); finMusic()';
    const render = async (sfx, body) => {
      await page.evaluate((v) => { SET.sfx = v; }, sfx);
      const [x] = await M.renderIn(page, 3, body, { amb: true });
      return x;
    };
    try {
      assert.ok(M.db(await render(1, EFFECTS)) > -30, 'the effects are heard at the default');
      assert.ok(M.peak(await render(0, EFFECTS)) < 1e-6, 'effects at 0: not a sample of them');
      const music = M.db(await render(0, MUSIC));
      assert.ok(music > -30, `effects at 0: the music plays (${music.toFixed(1)} dB)`);
      const live = await page.evaluate(() => { SET.sfx = 0.4; applySet(); return AU.sfx.gain.value; });
      assert.ok(Math.abs(live - 0.4) < 1e-6, 'the slider reaches the live graph at once');
    } finally {
      await page.evaluate(() => { SET.sfx = 1; finMusicStop(); applySet(); });
    }
    assert.equal(await H.errors(page), '');
  } finally {
    await P.close();
  }
});
