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

// Runs in the page after timersOnStepClock: repeating timers follow the stepped clock as well, each period a one-shot
// timer that sets the next, so what a page repeats (music, the backdrops behind a menu) keeps time with the frames.
function intervalsOnStepClock() {
  const pending = new Map();
  let id = 1;
  window.setInterval = (f, ms, ...a) => {
    const me = id++;
    const every = Math.max(4, +ms || 0); // as the browser's own clamp: a zero period must not spin one frame forever
    const tick = () => {
      pending.set(me, setTimeout(tick, every));
      if (typeof f === 'function') f(...a);
    };
    pending.set(me, setTimeout(tick, every));
    return me;
  };
  window.clearInterval = (i) => {
    clearTimeout(pending.get(i));
    pending.delete(i);
  };
}

module.exports = { timersOnStepClock, intervalsOnStepClock };
