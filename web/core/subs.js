// core/subs.js: subtitles and captions, while the `subs` setting is on: the lines a voice speaks in play, with the
// speaker, and the sounds that tell the player something, in words, with the side a unit's steps come from. At most
// two rows on a dark band (#subs); a row leaves when its sound ends. Writes SUBS and the band.

const SUB_ROWS = 2;     // rows on screen at most
const SUB_READ = 1.2;   // seconds a caption stays at the least: a 0.2 s knock could not be read
const SUB_GAP = 3;      // seconds: a sound that comes again within this keeps its caption up in between
const SUB_NEAR = 6, SUB_FAR = 18; // metres: a step closer than this is "close", farther "far"

// Which rows win when more than two want the band: what is said, then the units, then the mood.
const RANK_SAY = 0, RANK_UNIT = 1, RANK_MOOD = 2, RANK_HEART = 3;

// What a unit's steps sound like, [walking, chasing], by footstep voice key.
const STEP_CAP = {
  doll: ['Papery shuffling', 'Papery shuffling'],
  mannequin: ['Wooden clacking', 'Wooden clacking'],
  mobile: ['Music-box chimes', 'Music-box chimes'],
  understudy: ['Strings creaking', 'Strings creaking'],
  stalker: ['Claws clicking', 'Claws racing'],
  archivist: ['Drawers sliding', 'Drawers clattering'],
  colossus: ['Heavy steel steps', 'Pounding steel steps'],
};

// What the kill sounds like, by death identity.
const KILL_CAP = {
  stalker: 'A mechanical screech',
  doll: 'Porcelain cracking',
  mann: 'A heavy crash, then another',
  mobile: 'A music box falling apart',
  understudy: 'A voice almost like Mila\'s, screaming',
  archivist: 'Drawers slamming, a low organ',
  foreman: 'A klaxon and crushing stomps',
};

// rows: source (a unit record or a word) → { who, txt, end, last, rank }; times in ms of performance.now().
// shown: this frame's rows on the band; sig: what the band shows, so that it is rewritten only when that changes.
const SUBS = { el: null, rows: new Map(), shown: [], sig: '' };

// ---- what the game hears

// A line a voice speaks in play. With subtitles it shows once, in the band with its speaker; without them in the
// message line, as ever, with the speaker's name only where `named`.
function sayLine(who, line, ms, named) {
  if (!SET.subs) {
    note((named ? who + ': ' : '') + '"' + line + '"', ms);
    return;
  }
  const now = performance.now();
  SUBS.rows.set('say', { who, txt: line, end: now + ms, last: now, rank: RANK_SAY });
}

// A sound of `s` seconds from `src`, in words. The same source again within SUB_GAP (steps, knocks, a heartbeat)
// refreshes its one row and keeps it up across the silence between, as long as the repeats go on.
function hearCap(src, txt, s, rank) {
  if (!SET.subs) return;
  const now = performance.now();
  const r = SUBS.rows.get(src);
  const gap = r ? (now - r.last) / 1000 : 0;
  const hold = Math.max(s, SUB_READ, Math.min(SUB_GAP, 1.25 * gap));
  if (!r) {
    SUBS.rows.set(src, { who: '', txt, end: now + 1000 * hold, last: now, rank });
    return;
  }
  r.txt = txt;
  r.end = now + 1000 * hold;
  r.last = now;
  r.rank = rank;
}

// Where a step comes from, in words: pan is the share of its direction to the player's right, fwd the share ahead
// (both from the step's own stereo placement), d its distance.
function sideWords(pan, fwd, d) {
  const a = Math.atan2(pan, fwd); // 0 straight ahead, growing to the right, ±π straight behind
  const near = d < SUB_NEAR, far = d > SUB_FAR;
  if (Math.abs(a) <= Math.PI / 4) return near ? 'close ahead' : far ? 'far ahead' : 'ahead';
  if (Math.abs(a) >= (3 * Math.PI) / 4) return near ? 'close behind you' : far ? 'far behind you' : 'behind you';
  const s = a > 0 ? 'right' : 'left';
  return near ? 'close on your ' + s : far ? 'far to your ' + s : 'to your ' + s;
}

// A unit's step just placed by kwPlace (KWPL): what it sounds like and where from. The nearest units win the band.
/** @param {Unit} e */
function stepCap(e, key, chasing, d) {
  if (!SET.subs || !STEP_CAP[key]) return;
  const txt = STEP_CAP[key][chasing ? 1 : 0] + ', ' + sideWords(KWPL.pan, KWPL.fwd, d);
  hearCap(e, txt, 0.7, RANK_UNIT + Math.min(0.99, d / KWHEAR));
}

function heartCap() {
  hearCap('heart', fear > 0.6 ? 'Heart racing' : 'Heartbeat', 0.4, RANK_HEART);
}

// The Mobile's tune on the night watch; d is its distance to the office, so the words follow the volume.
function tuneCap(d) {
  const how = d >= 25 ? 'faint' : d >= 10 ? 'coming closer' : 'right outside';
  hearCap('tune', 'A music box tune, ' + how, 0.5, RANK_UNIT);
}

function killCap(id) {
  hearCap('kill', KILL_CAP[id] || KILL_CAP.foreman, 1.95, RANK_SAY);
}

// ---- the band

function subRow(r) {
  const d = document.createElement('div');
  if (!r.who) {
    d.textContent = '[' + r.txt + ']';
    return d;
  }
  const b = document.createElement('b');
  b.textContent = r.who + ':';
  d.append(b, ' ' + r.txt);
  return d;
}

// Every frame: rows whose sound has ended leave; the band shows the two that matter most, in play only.
function subsTick(now) {
  if (!SET.subs || (state !== 'play' && state !== 'dying')) SUBS.rows.clear();
  if (!SUBS.rows.size && !SUBS.sig) return;
  const shown = SUBS.shown;
  shown.length = 0;
  for (const [src, r] of SUBS.rows) {
    if (now >= r.end && now - r.last > SUB_GAP * 1000) SUBS.rows.delete(src);
    else if (now < r.end) shown.push(r);
  }
  // sort is stable: rows of one rank keep the order they came in, so they do not swap places as they refresh
  shown.sort(byRank);
  if (shown.length > SUB_ROWS) shown.length = SUB_ROWS;
  let sig = '';
  for (const r of shown) sig += r.who + '\u0001' + r.txt + '\u0002';
  if (sig === SUBS.sig) return;
  SUBS.sig = sig;
  if (!SUBS.el) SUBS.el = $('#subs');
  SUBS.el.replaceChildren(...shown.map(subRow));
  SUBS.el.classList.toggle('on', shown.length > 0);
}

function byRank(a, b) {
  return a.rank - b.rank;
}
