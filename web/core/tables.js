// The two tables that drive the game: the six nights (LV, index = night - 1) and the five
// difficulties (DIFS, index = dif), with the grid size constants. Read everywhere, written nowhere.
// Texts that name a key say {action}; hintTxt puts in the key the player has bound.

const N = 21, S = 4;
const WALL_H = 3.4; // walls stand from the floor up to the ceiling

const LV = [
  { name: 'Factory Floor', need: 3, short: 'FUSE', noun: 'fuse', obj: 'Find the fuses', fmax: 26,
    wall: 0xffffff, floor: 0xffffff, fog: 0x000000, fd: 0.10, amb: 0.5, ic: 0xe0b04a, ig: 0xffb43a },
  { name: 'Nursery Wing — Night Watch', need: 0, short: '', noun: 'shift', obj: 'Survive until 6 AM', fmax: 26,
    wall: 0xcfc9c2, floor: 0xbfb8b0, fog: 0x07090c, fd: 0.11, amb: 0.56, ic: 0xff9ab8, ig: 0xff7aa6 },
  { name: 'Flooded Basement', need: 3, short: 'VALVE', noun: 'valve', obj: 'Repair the valves (hold {use})', fmax: 70,
    wall: 0xb4bab6, floor: 0xa4aaa5, fog: 0x000000, fd: 0, amb: 0.72, ic: 0xb0402a, ig: 0xffb43a },
  { name: 'Showroom', need: 4, short: 'PLATE', noun: 'nameplate', obj: 'Collect the nameplates', fmax: 30,
    wall: 0xe0ddd4, floor: 0xcdc8be, fog: 0x000000, fd: 0, amb: 0.74, ic: 0xf2f2f2, ig: 0xffffff },
  { name: 'Yellow Archive', need: 5, short: 'KEY', noun: 'key', obj: 'Find the key to the exit', fmax: 40,
    wall: 0xd8d2bc, floor: 0xc4bea8, fog: 0x000000, fd: 0, amb: 0.85, ic: 0xe0b04a, ig: 0xffb43a },
  { name: 'The Workshop', need: 1, short: 'MILA', noun: 'Mila', obj: 'Find Mila (hold {use} to cut her straps)', fmax: 70,
    wall: 0xcbb899, floor: 0xb5a07c, fog: 0x000000, fd: 0, amb: 0.72, ic: 0xe8dcc0, ig: 0xffe2a0 },
];

// ub: the unit bonus factor UB() returns; largest at Normal on purpose, none at Extreme.
const DIFS = [
  { name: 'Easy', bat: 1, spd: 1, sense: 1, agg: 1, pwr: 1, bats: 2, hold: 3.2, ub: 0.7,
    desc: 'A fair fight. A good place to start.' },
  { name: 'Normal', bat: 1.15, spd: 1.04, sense: 1.1, agg: 1.15, pwr: 1.1, bats: 2, hold: 3.4, ub: 1,
    desc: 'The intended experience. Enemies are a little sharper.' },
  { name: 'Hard', bat: 1.4, spd: 1.1, sense: 1.2, agg: 1.3, pwr: 1.25, bats: 2, hold: 3.6, ub: 0.5,
    desc: 'Faster enemies, sharper senses, less power.' },
  { name: 'Nightmare', bat: 1.8, spd: 1.2, sense: 1.4, agg: 1.6, pwr: 1.5, bats: 1, hold: 4.2, ub: 0.2,
    desc: 'They hear everything and the battery barely lasts. Still possible.' },
  { name: 'Extreme', bat: 2.2, spd: 1.28, sense: 1.55, agg: 1.9, pwr: 1.75, bats: 1, hold: 4.7, ub: 0,
    desc: 'Unlocked by finishing the game. Brutal, but it can be done.' },
];

function DF() { return DIFS[dif]; }
function UB() { return DIFS[dif].ub; }
