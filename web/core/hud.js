// core/hud.js: the per-frame HUD refresh of a night in play (battery cells, stamina bar, clock) and the clock text.
// Writes lastClock and the HUD elements #bat, #stm, #clock. The objective parts of the HUD are core/items.js's.

// Elements looked up once, on the first refresh; the markup is there before the script runs.
const HUD = { bat: null, cells: null, stm: null, clock: null, n: -1, low: null, w: -1, min: -1 };

function hudEls() {
  HUD.bat = $('#bat');
  HUD.cells = HUD.bat.children;
  HUD.stm = $('#stm b');
  HUD.clock = $('#clock');
}

// Minutes after midnight to "h:mm AM"; the night ends before 6, so AM is all it ever reads.
function clockStr(m) {
  const h = Math.floor(m / 60) % 12;
  const mm = Math.floor(m % 60);
  return (h === 0 ? 12 : h) + ':' + (mm < 10 ? '0' : '') + mm + ' AM';
}

// 100 minutes per objective item and 0.6 per second played (at most 99 of those); never past 5:59.
function clockMin() {
  return Math.min(359, 100 * got + Math.min(99, 0.6 * elapsed));
}

// Forgets what the HUD shows, so the next refresh writes every part (a new night, or another writer of #clock).
function hudReset() {
  HUD.n = -1;
  HUD.low = null;
  HUD.w = -1;
  HUD.min = -1;
  lastClock = '';
}

// Every element is written only when what it shows changes.
function hudTick() {
  if (!HUD.bat) hudEls();
  const n = Math.ceil(5 * bat);
  if (n !== HUD.n) {
    HUD.n = n;
    for (let i = 0; i < 5; i++) HUD.cells[i].style.opacity = i < n ? 1 : 0.12;
  }
  const low = bat < 0.2;
  if (low !== HUD.low) {
    HUD.low = low;
    HUD.bat.classList.toggle('low', low);
  }
  const w = Math.round(1000 * sta) / 10;
  if (w !== HUD.w) {
    HUD.w = w;
    HUD.stm.style.width = w + '%';
  }
  const m = Math.floor(clockMin());
  if (m !== HUD.min) {
    HUD.min = m;
    const s = clockStr(m);
    if (s !== lastClock) {
      lastClock = s;
      HUD.clock.textContent = s;
    }
  }
}
