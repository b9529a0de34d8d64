// Reduced flashing's rate limiter: every gated light shares one gate, so with the setting on they change the
// frame at most twice in any second, leaving the third turn for a kill; with it off every light shows what it
// wants at once.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, seeded } = require('./load');

const C = loadPage(['core/util.js', 'core/options.js', 'core/calm.js'], { navigator: {} });
const GAP = C.get('FLASH_GAP');

// Runs frames [t ms, light, want] through one fresh gate; returns [t, light, shown] for every shown change.
function run(reduce, frames) {
  const gate = { t: -1e9 };
  const lights = {};
  const out = [];
  for (const [t, k, want] of frames) {
    const g = lights[k] || (lights[k] = {});
    const before = g.v;
    const v = C.flashGate(gate, g, want, t, reduce);
    if (before !== undefined && v !== before) out.push([t, k, v]);
  }
  return out;
}

// A beam that wants to cut out and back on every 50 ms frame, from 0 to 2000 ms.
const STROBE = Array.from({ length: 41 }, (_, i) => [50 * i, 'beam', i % 2 === 1]);

test('the gate, case by case', () => {
  assert.equal(GAP, 500, 'the gated lights take two of the three turns a second');
  const cases = [
    ['off: a strobe shows every frame', false, STROBE, STROBE.slice(1)],
    ['on: the same strobe changes only every 500 ms, showing what it wants then', true, STROBE,
      [[50, 'beam', true], [600, 'beam', false], [1150, 'beam', true], [1700, 'beam', false]]],
    ['on: two lights share one gate; the second waits its turn', true,
      [[0, 'beam', false], [0, 'power', 1], [50, 'beam', true], [100, 'power', 0.3], [500, 'power', 0.3],
        [550, 'power', 0.3]],
      [[50, 'beam', true], [550, 'power', 0.3]]],
    ['on: a cut-out that is over before its turn never shows', true,
      [[0, 'beam', false], [0, 'power', 1], [50, 'power', 0.3], [100, 'beam', true], [200, 'beam', false],
        [600, 'beam', false]],
      [[50, 'power', 0.3]]],
    ['on: a light that first shows itself is not a change and takes no turn', true,
      [[0, 'beam', true], [10, 'power', 1], [20, 'power', 0.03]],
      [[20, 'power', 0.03]]],
  ];
  for (const [what, reduce, frames, want] of cases) assert.deepEqual(run(reduce, frames), want, what);
});

test('with flashing reduced, whatever three lights want, no second holds more than two of their changes', () => {
  const rnd = seeded(13);
  const frames = [];
  for (let t = 0; t < 20000; t += 5 + Math.floor(rnd() * 40)) {
    for (const k of ['beam', 'power', 'unit']) frames.push([t, k, rnd() < 0.5]);
  }
  const on = run(true, frames).map(([t]) => t);
  assert.ok(on.length > (0.7 * 20000) / GAP, `the lights still change nearly as often as the gate allows (${on.length} times)`);
  for (const t0 of on) {
    const n = on.filter((t) => t >= t0 && t < t0 + 1000).length;
    assert.ok(n <= C.get('FLASH_MAX') - 1, `${n} changes in the second from ${t0} ms`);
  }
  assert.ok(on.every((t, i) => i === 0 || t - on[i - 1] >= GAP));
  const off = run(false, frames).map(([t]) => t);
  assert.ok(off.filter((t) => t < 1000).length > 10, 'without the setting the same wants flicker freely');
});
