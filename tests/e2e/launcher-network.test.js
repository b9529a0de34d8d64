// Starts on networks that never answer, each in a network namespace of its own (tests/net): the engine,
// its modules and the fonts come from the executable on the first start and on the second, the menu
// comes with its bloom and fonts, and neither start asks a name server about a relay host or opens a
// connection. A path the executable does not carry still goes to the network, once, and is not kept
// when nothing comes back.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { startsUnder } = require('./network-starts');
const { cdnFiles } = require('../../scripts/cdn-files');

const ROOT = path.join(__dirname, '..', '..');
// The test build: the same relay, with a limit of 2 s on the uncarried fetch instead of 30.
const BIN = path.join(ROOT, 'build', 'karrowen-test');
const RELAY_HOSTS = new Set(cdnFiles().map((f) => new URL(f.url).host));

const CASES = [
  { condition: 'dns', what: 'a name server that never answers', reached: (u) => u.names.includes('cdn.jsdelivr.net') },
  { condition: 'dropped', what: 'connections taken and never answered', reached: (u) => u.connections.filter((n) => n === 'cdn.jsdelivr.net').length === 1 },
];

for (const c of CASES) {
  test(`${c.what}: both starts reach the menu from the carried files and ask the network nothing`, async () => {
    const r = await startsUnder(c.condition, { uncarried: true, bin: BIN, env: { KARROWEN_TEST_RELAY_LIMIT: '2' } });
    r.starts.forEach((s, i) => {
      const start = i ? 'second start' : 'first start';
      assert.equal(s.errors, '', start);
      assert.equal(s.state, 'menu', start);
      assert.equal(s.three, '128', `${start}: the engine`);
      assert.ok(s.bloom, `${start}: the bloom pass`);
      assert.ok(s.warning, `${start}: the health warning`);
      for (const [face, n] of Object.entries(s.faces)) assert.ok(n > 0, `${start}: ${face}`);
    });
    assert.deepEqual(r.during.names.filter((n) => RELAY_HOSTS.has(n)), [], 'no name lookup for a relay host');
    // By the name each connection's hello asks for: the browser's updater connects too.
    assert.deepEqual(r.during.connections.filter((n) => RELAY_HOSTS.has(n)), [], 'no connection to a relay host');
    // The condition is really there: what is not carried meets it, once, and is answered "offline".
    assert.ok(c.reached(r.uncarried), `the uncarried path reached the network: ${JSON.stringify(r.uncarried)}`);
    assert.equal(r.uncarried.status, 502);
    assert.equal(r.uncarried.cached, false);
  });
}
