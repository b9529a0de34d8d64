// Pictures of the night watch for docs/: the office from the seat, the monitor on a door camera with a unit
// waiting, and a shut door. Run by hand: node tests/e2e/watch-shots.js
'use strict';
const H = require('./harness');

async function main() {
  const L = await H.launch();
  try {
    const P = await H.openPage(L, { manualClock: true, viewport: { width: 960, height: 540 },
      storage: { kw: '2', kw_max: '2', kw_j6: '2' } });
    const pg = P.page;
    await H.step(pg, 3);
    await pg.evaluate(() => {
      level = 2;
      startNight();
      nightT.forEach(clearTimeout);
      state = 'play';
      // The night's title runs on the wall clock and would still cover the pictures.
      $('#intro').classList.remove('show');
      // The Mobile waits outside the east door, the Stalker roams far off.
      const e = enemies[1];
      const d = DOORS[0];
      e.g.position.set(d.out.x * S + 2, 0, d.out.y * S + 2);
      Object.assign(e, { cs: 'wait', side: 0, w: 99, cw: 0, kn: 0, leave: 99 });
      elapsed = 40;
    });
    await H.step(pg, 4);
    await H.shot(pg, 'docs/watch-office.png');
    await pg.keyboard.press('Space');
    await pg.keyboard.press('f');
    await H.step(pg, 3);
    await H.shot(pg, 'docs/watch-monitor.png');
    await pg.keyboard.press('Space');
    await pg.evaluate(() => { yaw = -Math.PI / 2 - 0.2; pitch = -0.1; });
    await pg.keyboard.press('q');
    await H.step(pg, 30);
    await H.shot(pg, 'docs/watch-door.png');
    console.log(await H.errors(pg) || 'no errors');
    await P.close();
  } finally {
    await L.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
