// The player bot: opens a night from the main menu of a fresh profile and plays it through the player's own inputs
// (held keys, mouse movement, presses) on the stepped clock. The mind (brain.js) and the eyes (sense.js) run in the
// page, so that one call to the page plays a stretch of decisions instead of paying a round trip for each; the mind
// still sees only what sense() returns and still acts only through key and mouse events. Returns how the night ended.
'use strict';
const H = require('../e2e/harness');
const { timersOnStepClock, intervalsOnStepClock, audioOnStepClock } = require('../e2e/step-timers');
const { sense } = require('./sense');
const { brainKit, N, S, TICK_S } = require('./brain');

const CHEAP = { gfx: 1, shadow: 0, post: 0, subs: 1 };
const STRETCH = 25; // decisions per call to the page: five seconds of the night

// Nothing is drawn: the bot reads what a player perceives from the game's state, not from pixels.
function noDraw() {
  addEventListener('DOMContentLoaded', () => { window.renderFrame = function () {}; });
}

// Runs in the page: the bot's eyes, mind and hands. Each decision senses, decides, sends its key events where a
// real key's go (the focused element, bubbling to the window) and its mouse movement, and runs the clock.
function botInPage(sense, kit) {
  const { Brain, inputs, cellOf, TICK, DT_MS, TICK_S } = kit;
  const key = ([type, code]) => (document.activeElement || document.body)
    .dispatchEvent(new KeyboardEvent(type, { code, key: code, bubbles: true, cancelable: true }));
  const step = (frames) => window.__kwStep(frames, DT_MS);
  let bot = null;
  // One stretch of at most `n` decisions; returns the log lines, the faults seen and, once over, how it ended.
  window.__kwBot = async ({ night, omni, n, maxSec, log }) => {
    if (!bot) bot = { brain: new Brain(night), held: new Set(), t: 0, last: null, doing: 'start', pauses: 0 };
    const lines = [], faults = [];
    const out = (end) => ({ lines, faults, end, t: bot.t });
    for (let i = 0; i < n; i++) {
      const p = sense({ omni });
      // A letter closed or a pause left asks for the pointer lock again; the stretch ends there, and the next one
      // starts once the browser has answered (lockAnswered), as a player's hand waits for the lock.
      if (p.state === 'read') { key(['keydown', 'KeyE']); key(['keyup', 'KeyE']); step(1); return out(null); }
      if (p.state === 'pause' && ++bot.pauses <= 3) { key(['keydown', 'Escape']); key(['keyup', 'Escape']); return out(null); }
      if (p.state === 'card' || p.state === 'fin' || p.state === 'cine') return out({ win: true, time: bot.t });
      if (p.state === 'dying' || p.state === 'dead') {
        step(60);
        const where = bot.last ? cellOf(bot.last.x, bot.last.z) : null;
        return out({ win: false, time: bot.t, killer: sense({}).dname || '?', where, doing: bot.doing, got: bot.last && bot.last.obj });
      }
      if (p.state !== 'play') { faults.push(`state ${p.state} during the night`); return out({ win: false, stall: true, time: bot.t, doing: bot.doing }); }
      if (bot.t >= maxSec) return out({ win: false, stall: true, time: bot.t, where: cellOf(p.x, p.z), doing: bot.doing });
      const [cx, cy] = cellOf(p.x, p.z);
      if (!p.watch && (cx < 1 || cy < 1 || cx > 19 || cy > 19 || (p.cells || []).some(([x, y, w]) => w && x === cx && y === cy))) {
        faults.push(`player outside the floor at (${p.x.toFixed(1)}, ${p.z.toFixed(1)})`);
      }
      const act = bot.brain.decide(p);
      const b = bot.brain;
      bot.doing = act.hold ? 'holding E' : b.stare ? 'calming ' + b.stare.kind : act.run ? 'fleeing' : p.watch ? 'watching' : 'walking';
      const { keys, mx } = inputs(p, act, bot.held);
      if (log) lines.push(`${bot.t.toFixed(1)} (${p.x.toFixed(1)},${p.z.toFixed(1)}) y${p.yaw.toFixed(2)} ${bot.doing} [${[...bot.held]}] to${act.move ? `(${act.move.x.toFixed(1)},${act.move.z.toFixed(1)})` : '-'} u${JSON.stringify(p.units.map((u) => [u.kind, +u.x.toFixed(1), +u.z.toFixed(1)]))} ${p.subs.join('|')} ${p.note}`);
      bot.last = p;
      keys.forEach(key);
      if (mx) dispatchEvent(new MouseEvent('mousemove', { movementX: mx, movementY: 0, buttons: 1 }));
      step(TICK);
      bot.t += TICK_S;
      await null; // the page's queued promise work runs between decisions
    }
    return out(null);
  };
}

function storageFor(night, dif) {
  // What a player could have set or earned: the night reached, the difficulty chosen, Extreme unlocked by a finish.
  return { kw_j6: '2', kw: String(night), kw_max: '6', kw_dif: String(dif), kw_ext: '1', kw_set: JSON.stringify(CHEAP) };
}

// Runs in the page: the clicks of the main menu's Select Night and the night's Enter, as one call.
function enterNight(night) {
  const pick = (sel, text) => [...document.querySelectorAll(sel)].filter((b) => b.textContent.includes(text));
  pick('#scr button', 'Select Night')[0].click();
  pick('#scr .ncards button', 'Enter')[night - 1].click();
}

// Runs in the page: notes a pointer-lock request until the browser answers it (locked, refused or failed).
function lockWatch() {
  const ask = Element.prototype.requestPointerLock;
  window.__kwLockAsked = false;
  const answered = () => { window.__kwLockAsked = false; };
  document.addEventListener('pointerlockchange', answered);
  document.addEventListener('pointerlockerror', answered);
  Element.prototype.requestPointerLock = function (...a) {
    window.__kwLockAsked = true;
    const p = ask.apply(this, a);
    if (p && p.then) p.then(answered, answered);
    return p;
  };
}

// A player's hand waits for the pointer to lock before it moves the mouse. The browser answers a lock request in
// its own time; on the stepped clock the night waits for that answer, so it always comes at the same moment of
// the night, and the mouse's first second after it (where the game filters jumps) is the same on every run.
async function lockAnswered(page) {
  await page.waitForFunction(() => !window.__kwLockAsked, null, { polling: 20, timeout: 10000 })
    .catch(() => {}); // never answered: play on unlocked, as the held button lets the mouse turn the view
}

// Plays one night; resolves { win, time, killer, where, doing, faults }.
async function playNight(L, { night, dif, seed, omni = false, maxSec = 600, init = [], log = null }) {
  const mind = `(${botInPage})(${sense}, (${brainKit})());`;
  const P = await H.openPage(L, { manualClock: true, seed, storage: storageFor(night, dif), init: [timersOnStepClock, intervalsOnStepClock, audioOnStepClock, noDraw, lockWatch, mind, ...init] });
  const { page } = P;
  const faults = [];
  try {
    await page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100, timeout: 120000 });
    await page.evaluate(enterNight, night);
    await page.setViewportSize({ width: 320, height: 180 });
    for (;;) {
      await lockAnswered(page);
      const r = await page.evaluate((a) => window.__kwBot(a), { night, omni, n: STRETCH, maxSec, log: !!log });
      if (log) r.lines.forEach((l) => log(l));
      faults.push(...r.faults);
      if (r.end) return { ...r.end, faults };
    }
  } finally {
    const err = await H.errors(page).catch(() => '');
    if (err) faults.push('page error: ' + err);
    await P.close();
  }
}

module.exports = { playNight, storageFor, TICK_S, N, S };
