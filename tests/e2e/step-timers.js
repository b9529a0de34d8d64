// Runs in the page before its scripts, after the harness's manual clock: the page's one-shot timers follow the
// stepped clock. Each frame first runs the timers that fell due, in order of their due times, and a timer set
// inside one counts from that one's due time, as on a real clock.
'use strict';

function timersOnStepClock() {
  let q = [], id = 1, cur = null;
  const clock = () => (cur === null ? performance.now() : cur);
  window.setTimeout = (f, ms, ...a) => {
    q.push({ id, at: clock() + (+ms || 0), f, a });
    return id++;
  };
  window.clearTimeout = (i) => { q = q.filter((t) => t.id !== i); };
  const pump = (now) => {
    for (;;) {
      q.sort((x, y) => x.at - y.at || x.id - y.id);
      if (!q.length || q[0].at > now) break;
      const t = q.shift();
      cur = t.at;
      try { if (typeof t.f === 'function') t.f(...t.a); } catch (e) { reportError(e); } finally { cur = null; }
    }
    requestAnimationFrame(pump);
  };
  requestAnimationFrame(pump);
}

module.exports = { timersOnStepClock };

// Runs after timersOnStepClock: repeating timers follow the stepped clock too, so that nothing the page draws
// from Math.random happens at a moment of real time, and a seeded night repeats exactly.
function intervalsOnStepClock() {
  const live = new Map();
  let id = 1e6;
  window.setInterval = (f, ms, ...a) => {
    const me = id++;
    const run = () => {
      live.set(me, setTimeout(run, Math.max(1, +ms || 0)));
      if (typeof f === 'function') f(...a);
    };
    live.set(me, setTimeout(run, Math.max(1, +ms || 0)));
    return me;
  };
  window.clearInterval = (i) => {
    clearTimeout(live.get(i));
    live.delete(i);
  };
}

module.exports.intervalsOnStepClock = intervalsOnStepClock;

// Runs after the harness's manual clock: the audio clock reads the stepped clock too. Sound scheduled ahead of it
// (the chase music's beats, each drawing from Math.random) then counts by the night's time, not the machine's,
// and a busy machine no longer changes what a seeded night draws.
function audioOnStepClock() {
  const t0 = performance.now();
  Object.defineProperty(AudioContext.prototype, 'currentTime', {
    configurable: true,
    get() { return (performance.now() - t0) / 1000; },
  });
}

module.exports.audioOnStepClock = audioOnStepClock;
