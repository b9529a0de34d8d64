// The launcher through a player's reloads and the closing of the window: a reload's farewell must not
// end it, a closed window ends it about 4 s later.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('http');
const H = require('./harness');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Resolves with the seconds from now until the launcher ends, or null when it outlives `limit` seconds.
function endsWithin(L, limit) {
  const t0 = Date.now();
  if (L.proc.exitCode !== null || L.proc.signalCode !== null) return Promise.resolve(0);
  return new Promise((resolve) => {
    const timer = setTimeout(() => { L.proc.removeListener('exit', onExit); resolve(null); }, limit * 1000);
    function onExit() { clearTimeout(timer); resolve((Date.now() - t0) / 1000); }
    L.proc.once('exit', onExit);
  });
}

// A heartbeat before each farewell keeps the watchdog's rules out of the way on a slow machine;
// none may come after one.
function beat(L) {
  return new Promise((resolve, reject) => {
    http.get(`${L.url}hb`, (r) => { r.resume(); r.on('end', resolve); }).on('error', reject);
  });
}

async function bootedToMenu(page) {
  await H.step(page, 10);
  assert.equal(await H.errors(page), '');
  assert.equal(await page.evaluate(() => state), 'menu');
  assert.equal(await page.evaluate(() => typeof THREE.UnrealBloomPass), 'function', 'the engine and bloom loaded');
}

test('reloads keep the launcher; closing the window ends it about 4 s later', async () => {
  // No stand-in heartbeat, and the page's own is blocked: only the farewell rule decides what follows one.
  const L = await H.launch({ heartbeat: false });
  try {
    const P = await H.openPage(L, { manualClock: true });
    P.page.setDefaultTimeout(120000);  // a busy machine may take long to boot the page
    await P.page.route('**/hb', (r) => r.abort());
    await bootedToMenu(P.page);
    for (let i = 0; i < 2; i++) {
      await beat(L);
      await P.page.reload({ waitUntil: 'load' });
      await bootedToMenu(P.page);
    }
    // Each reload said goodbye; their timers have run out by now.
    assert.equal(await endsWithin(L, 6), null, 'the launcher outlives the reloads');
    await beat(L);
    await P.page.reload({ waitUntil: 'load' });
    await bootedToMenu(P.page);
    await sleep(5000);  // the last reload is no longer fresh when the window closes

    const ended = endsWithin(L, 15);
    await P.page.close({ runBeforeUnload: true });  // as a window closes: pagehide runs
    const after = await ended;
    assert.notEqual(after, null, 'the launcher ended after the window closed');
    assert.ok(after >= 3 && after <= 8, `ended ${after} s after the window closed`);
    assert.equal(L.proc.exitCode, 0);
    await P.close();
  } finally {
    await L.stop();
  }
});
