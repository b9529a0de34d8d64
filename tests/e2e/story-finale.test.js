// The story's end on the real page: the finale after night 5 and its three choices, the finale after night 6 and
// its timed split, the five endings with what they save, the credits and the end card with the endings found, the
// Extreme announcement, skipping scenes, the line box and the typed speech, and the keyboard during a cinematic;
// choices that take clicks only once they are visibly there, and a finale that outlives a closed window until decided.
// Frames and timers run on one stepped clock: nothing here waits on wall time.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const H = require('./harness');
const { timersOnStepClock } = require('./step-timers');

let L;
test.before(async () => { L = await H.launch(); });
test.after(async () => { if (L) await L.stop(); });

const CHEAP = JSON.stringify({ gfx: 1, shadow: 0, post: 0 });
const FRAME = 250; // ms between stepped frames: scene events fire on frames, so they land on the first frame past their time

// Every sound the scenes make goes through these three; the spy notes each call with its arguments.
function soundSpy() {
  window.__snd = [];
  for (const n of ['tone', 'noise', 'thump']) {
    const f = window[n];
    window[n] = (...a) => { window.__snd.push([n, ...a]); return f(...a); };
  }
}

const g = (page, fn, arg) => page.evaluate(fn, arg);
const run = (page, ms) => H.step(page, Math.ceil(ms / FRAME), FRAME);

async function open(storage = {}) {
  const P = await H.openPage(L, {
    manualClock: true, init: [timersOnStepClock], viewport: { width: 640, height: 360 },
    storage: { kw_j6: '2', kw_set: CHEAP, ...storage },
  });
  await P.page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
  await g(P.page, soundSpy);
  return P;
}

// The night is won where its exit would win it: in play, on the saved night.
async function winNight(page) {
  await page.locator('#scr button', { hasText: 'Continue' }).first().click();
  assert.strictEqual(await g(page, () => state), 'play');
  await g(page, () => advance());
}

const fin = (page) => g(page, () => (FIN ? { phase: FIN.phase, idx: FIN.idx, n: FIN.sc.length } : null));
const saved = (page) => g(page, () => ['kw', 'kw_c', 'kw_end', 'kw_ext', 'kw_nc', 'kw_max'].map((k) => localStorage[k]));

// Clicks where nothing has an action: the scene is skipped.
const skip = (page) => page.mouse.click(8, 8);

async function clickOn(page, sel) {
  const r = await g(page, (s) => {
    const b = document.querySelector(s).getBoundingClientRect();
    return [b.left + b.width / 2, b.top + b.height / 2];
  }, sel);
  await page.mouse.click(r[0], r[1]);
}

// A choice takes clicks once it is visibly there: the clock runs to that moment, then the player clicks it.
async function choose(page, sel) {
  for (let i = 0; i < 40 && (await g(page, (s) => $(s).classList.contains('wait'), sel)); i++) await run(page, FRAME);
  await clickOn(page, sel);
}

// The scenes that remain, each skipped as soon as it has begun.
async function skipAll(page) {
  for (let i = 0; i < 8 && (await fin(page)) && (await fin(page)).phase === 'scenes'; i++) {
    await run(page, FRAME);
    await skip(page);
    await run(page, FRAME);
  }
}

const card = (page) => g(page, () => ({
  t1: $('#fin .fend1').textContent, t2: $('#fin .fend2').textContent, t3: $('#fin .fend3').textContent,
  on: [...document.querySelectorAll('#fin .fend3 b.on')].map((b) => b.textContent).join(''),
  xpop: !!$('#fin .xpop'), menu: $('#fin .fch button').textContent,
}));

const since = (page) => g(page, () => performance.now() - FIN.cT);

// Ends the running cinematic and sets up a win of the night n, as the exit would bring it, with endings e found.
const rewin = (page, n, e) => g(page, ([n, e]) => {
  if (FIN) finClose();
  localStorage.kw_end = e;
  ENDF = e;
  level = n;
  advance();
}, [n, e]);

test('after night 5 the finale plays and its three choices lead to A, E and night 6', async () => {
  const { page, close } = await open({ kw: '5', kw_max: '5', kw_nc: '4', kw_end: '0' });
  try {
    // From the saved game: the night is won, the finale plays in full and waits for a choice without a limit.
    await winNight(page);
    assert.deepStrictEqual(await fin(page), { phase: 'scenes', idx: 0, n: 2 });
    assert.deepStrictEqual(await g(page, () => [state, NAMEOK, localStorage.kw_nm]), ['fin', true, '1']);
    assert.deepStrictEqual(await saved(page), ['1', '1', '0', undefined, '5', '6']);
    await run(page, 1000);
    assert.match(await page.locator('#fin .ln').first().textContent(), /exit door/);
    await run(page, 16500);
    assert.strictEqual((await fin(page)).idx, 0, 'the first scene lasts 17.5 s');
    await run(page, 18500);
    assert.strictEqual((await fin(page)).idx, 1, 'the second 18.5 s');
    await run(page, 1000);
    assert.strictEqual((await fin(page)).phase, 'choice');
    assert.deepStrictEqual(await g(page, () => [$('#fin .fq').textContent,
      [...document.querySelectorAll('#fin .fc')].map((e) => e.dataset.a + ':' + e.dataset.t)]),
    ['What will you do?', ['free:Let the switch go', 'sacrifice:Sacrifice yourself', 'nothing:Do nothing']]);
    await run(page, 30000);
    assert.strictEqual((await fin(page)).phase, 'choice', 'no time limit');

    const CASES = [
      { a: 'free', end: 'A', before: 0, bit: 1, label: 'Ending A · Let them all go', boxes: 'Endings found: A ? ? ? ?', on: 'A' },
      { a: 'sacrifice', end: 'E', before: 6, bit: 16, label: 'Ending E · Sacrifice', boxes: 'Endings found: ? B C ? E', on: 'BCE' },
    ];
    for (const c of CASES) {
      if (c.before) {
        await rewin(page, 5, c.before);
        await skipAll(page);
      }
      await choose(page, `#fin .fc[data-a="${c.a}"]`);
      const want = c.before | c.bit;
      assert.deepStrictEqual(await saved(page), ['1', '1', String(want), undefined, c.before ? '6' : '5', '6'], c.end);
      assert.deepStrictEqual(await g(page, () => [cyc, level, ENDF, FIN.sc.length]), [1, 1, want, 3]);
      await skipAll(page);
      // Credits roll for 30 s, then the end card.
      assert.strictEqual((await fin(page)).phase, 'credits', c.end);
      const rows = await g(page, () => [...document.querySelectorAll('#fin .credits .cr')].map((e) => e.textContent));
      assert.deepStrictEqual([rows[0], rows[1], rows.at(-1)], ['Karrowen', 'Alex — Unit 07', 'Thank you for playing']);
      await run(page, 29000);
      assert.strictEqual((await fin(page)).phase, 'credits');
      await run(page, 1250);
      assert.strictEqual((await fin(page)).phase, 'end');
      assert.deepStrictEqual(await card(page),
        { t1: 'Karrowen', t2: c.label, t3: c.boxes, on: c.on, xpop: false, menu: 'Main menu' });
    }
    assert.strictEqual(await g(page, () => localStorage.kw_ext), undefined, 'A and E never unlock Extreme');
    await clickOn(page, '#fin .fch button');
    assert.deepStrictEqual(await g(page, () => [state, FIN, $('#scr').classList.contains('main')]), ['menu', null, true]);

    // Doing nothing: the prologue plays through, then night 6 is in play; only the night is saved.
    await rewin(page, 5, 0);
    await skipAll(page);
    await choose(page, '#fin .fc[data-a="nothing"]');
    assert.deepStrictEqual(await fin(page), { phase: 'scenes', idx: 0, n: 1 });
    await run(page, 22250);
    assert.deepStrictEqual(await g(page, () => [state, level, FIN, $('#fin').className]), ['play', 6, null, '']);
    assert.deepStrictEqual((await saved(page)).slice(0, 3), ['6', '1', '0']);
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('after night 6 the timed split leads to C or D, 22 s without a choice to B; Extreme is announced once', async () => {
  const { page, close } = await open({ kw: '6', kw_max: '6', kw_nc: '5', kw_end: '1' });
  try {
    await winNight(page);
    assert.deepStrictEqual(await saved(page), ['6', '1', '1', '1', '6', '6']);
    assert.deepStrictEqual(await g(page, () => [EXTU, JX, FIN.sc.length]), [true, true, 3]);
    await run(page, 17500 + 15500 + 14000 + FRAME);
    assert.strictEqual((await fin(page)).phase, 'choice');
    assert.deepStrictEqual(await g(page, () => [...document.querySelectorAll('#fin .fs')].map((e) =>
      [e.className, e.dataset.a, e.querySelector('.fst').textContent])),
    [['fs fs0 wait', 'true', 'Go out with Mila'], ['fs fs1 wait', 'alone', 'Stay here']]); // still entering
    assert.strictEqual(await page.locator('#fin .fsq').textContent(), 'The workshop · the last decision');
    await run(page, 11000 - (await since(page)));
    assert.strictEqual(await g(page, () => parseFloat($('#fin .ftimer i').style.width)), 50);

    const CASES = [
      { pick: '.fs0', end: 'C', before: 1, bit: 4, scenes: 3, label: 'Ending C · Go out with Mila', xpop: true },
      { pick: '.fs1', end: 'D', before: 0, bit: 8, scenes: 4, label: 'Ending D · Stay here', xpop: false },
      { pick: null, end: 'B', before: 16, bit: 2, scenes: 1, label: 'Ending B · The endless night', xpop: false },
    ];
    for (const c of CASES) {
      if (c.end !== 'C') {
        await rewin(page, 6, c.before);
        await skipAll(page);
      }
      if (c.pick) await choose(page, '#fin ' + c.pick);
      else {
        // The pointer resting on a panel chooses nothing; at 22 s the night chooses.
        await page.mouse.move(100, 180);
        await run(page, 21750 - (await since(page)));
        assert.strictEqual((await fin(page)).phase, 'choice');
        await run(page, FRAME);
      }
      assert.deepStrictEqual(await fin(page), { phase: 'scenes', idx: 0, n: c.scenes }, c.end);
      const want = c.before | c.bit;
      assert.deepStrictEqual(await saved(page), ['1', '1', String(want), '1', c.end === 'C' ? '6' : String(5 + CASES.indexOf(c) + 1), '6']);
      await skipAll(page);
      if (c.end !== 'B') {
        assert.strictEqual((await fin(page)).phase, 'credits');
        await skip(page); // a click ends the credits at once
      }
      assert.strictEqual((await fin(page)).phase, 'end', c.end);
      const k = await card(page);
      assert.strictEqual(k.t1, c.end === 'B' ? '' : 'Karrowen', 'the title row only after credits');
      assert.strictEqual(k.t2, c.label);
      assert.strictEqual(k.on, 'ABCDE'.split('').filter((_, i) => want & (1 << i)).join(''));
      assert.strictEqual(k.xpop, c.xpop, c.end);
      if (c.xpop) {
        assert.strictEqual(await page.locator('#fin .xcard').textContent(), 'New difficultyExtremeYou unlocked Extreme mode.' +
          'Faster enemies, sharper senses, almost no battery. Brutal, but it can be done.Find it in New Game and Select Night.Continue');
        await clickOn(page, '#fin .xok');
        assert.deepStrictEqual(await g(page, () => [!!$('#fin .xpop'), !!$('#fin .fend'), FIN.phase, JX]), [false, true, 'end', false]);
      }
    }
    await clickOn(page, '#fin .fch button');
    assert.strictEqual(await g(page, () => state), 'menu');

    // Extreme is offered: in Select Night's difficulty (back to the night select), then in New Game.
    for (const path of [['Select Night', 'Difficulty'], ['New Game']]) {
      await g(page, () => { dif = 1; });
      for (const label of path) await page.locator('#scr button', { hasText: label }).first().click();
      assert.strictEqual(await page.locator('#scr .nrow.lock').count(), 0, path.join(' → '));
      await page.locator('#scr button[data-a="dif"][data-n="4"]').click();
      assert.strictEqual(await g(page, () => [dif, localStorage.kw_dif].join()), '4,4');
      if (path.length > 1) await page.locator('#scr button', { hasText: 'Back' }).first().click();
    }
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('skipping, the line box, typed speech and the keyboard in a cinematic', async () => {
  const { page, close } = await open();
  try {
    await g(page, () => endingA());
    await run(page, 11000);
    // Four lines have come (0.7, 3.6, 7.0 and 10.2 s): three stay, the oldest went. The last is still being typed.
    const lines = await g(page, () => [...document.querySelectorAll('#fin .fl .ln')].map((e) => [e.className, e.textContent]));
    assert.deepStrictEqual(lines.map((l) => l[0]), ['ln alex', 'ln mila', 'ln alex']);
    assert.strictEqual(lines[0][1], 'Push it down, Mila.');
    const typed = lines[2][1];
    const full = 'I\'ve been awake long enough. Please.';
    assert.ok(typed.length < full.length && full.startsWith(typed), typed);
    // One character every 36 ms from the frame that showed the line, and a blip after every third.
    const t = await g(page, () => performance.now() - FIN.t0);
    assert.strictEqual(typed.length, Math.floor((t - Math.ceil(10200 / FRAME) * FRAME) / 36));
    assert.strictEqual(await g(page, () => __snd.filter((s) => s[1] === 620 && s[2] === 0.03).length),
      Math.floor('Push it down, Mila.'.length / 3) + Math.floor(typed.length / 3));

    // No key moves a cinematic on, and none reaches the game.
    for (const k of ['Space', 'Enter', 'Escape', 'KeyE', 'KeyP']) await page.keyboard.press(k);
    await run(page, FRAME);
    assert.deepStrictEqual(await fin(page), { phase: 'scenes', idx: 0, n: 3 });
    assert.deepStrictEqual(await g(page, () => [state, Object.values(keys).filter(Boolean).length]), ['fin', 0]);

    // A click: the next scene; the press, its drone and the rest of the cut line never sound.
    await g(page, () => { __snd.length = 0; });
    await skip(page);
    await run(page, FRAME);
    assert.deepStrictEqual(await fin(page), { phase: 'scenes', idx: 1, n: 3 });
    assert.strictEqual(await page.locator('#fin .fl .ln').count(), 0);
    await run(page, 9000 - FRAME);
    assert.deepStrictEqual(await fin(page), { phase: 'scenes', idx: 1, n: 3 });
    const heard = await g(page, () => __snd.map((s) => s.join()));
    assert.deepStrictEqual([...new Set(heard)], ['tone,200,0.07,0.05,square']);
    assert.strictEqual(heard.length, 24, 'the lights scene brings its 24 window clicks and nothing else');
    assert.deepStrictEqual(await g(page, () => [...document.querySelectorAll('#fin .ln')].map((e) => e.textContent)),
      ['One by one, the lights of Karrowen Toys go out.', 'The Husk sits down. The Mobile stops humming.', 'The Foreman lowers its claws.']);

    // Typing stops when the cinematic closes mid-line.
    await g(page, () => { finClose(); endingD(); });
    await run(page, 1500); // Mila's line began at 0.9 s
    const cut = await g(page, () => { window.__ln = $('#fin .ln.mila'); finClose(); __snd.length = 0; return __ln.textContent; });
    assert.ok(cut.length > 0 && cut.length < 'Come with me. Please.'.length, cut);
    await run(page, 2000);
    assert.strictEqual(await g(page, () => __ln.textContent), cut);
    assert.deepStrictEqual(await g(page, () => __snd.filter((s) => s[1] === 980)), []);
    assert.deepStrictEqual(await g(page, () => [$('#fin').className, $('#fin').childElementCount]), ['', 0]);

    // Skipping the last scene shows what follows it, whatever the cinematic.
    const FOLLOW = [['endingA()', 'credits'], ['endingB()', 'end'], ['finale(false)', 'choice'], ['nightSix()', 'play']];
    for (const [start, then] of FOLLOW) {
      await g(page, (s) => { if (FIN) finClose(); level = 5; eval(s); }, start);
      await skipAll(page);
      assert.strictEqual(await g(page, () => (FIN ? FIN.phase : state)), then, start);
    }
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('a choice takes clicks and hovers as soon as it is visibly there, and not before', async () => {
  const { page, close } = await open({ kw: '3', kw_ext: '1' });
  try {
    // A player clicking through the scenes: each click skips one, and the next lands where a choice will appear.
    const CASES = [
      // start          choice  leads to     hover Hz  a point on no choice
      ['finale(false)', '.fc0', 'END_A', 330, [8, 8]],
      ['finale(false)', '.fc2', 'PROLOGUE6', 330, [8, 8]],
      ['finale(true)', '.fs0', 'END_C', 196, [320, 1]],
      ['finale(true)', '.fs1', 'END_D', 196, [320, 1]],
    ];
    const STEP = 50; // ms: a player's eye and hand, a frame at a time
    for (const [start, sel, then, hz, off] of CASES) {
      const tag = start + ' ' + sel;
      await g(page, (s) => { if (FIN) finClose(); eval(s); }, start);
      await skipAll(page);
      assert.deepStrictEqual([(await fin(page)).phase, await since(page)], ['choice', 0], tag);
      // How opaque the choice is on screen, as the browser draws it.
      const seen = () => g(page, (s) => +getComputedStyle($('#fin ' + s)).opacity, sel);
      const heard = () => g(page, (f) => __snd.filter((x) => x[0] === 'tone' && x[1] === f).length, hz);
      await g(page, () => { __snd.length = 0; });
      // Until it reads on screen, frame by frame: a click at its middle chooses nothing, the pointer makes no sound.
      let frames = 0, part = false;
      for (let o; (o = await seen()) <= 0.9 && frames < 80; frames++) {
        part = part || o > 0.2;
        await clickOn(page, '#fin ' + sel);
        assert.strictEqual((await fin(page)).phase, 'choice', `${tag} at opacity ${o}`);
        await H.step(page, 1, STEP);
      }
      assert.ok(frames > 1 && part, `${tag}: it comes in over ${frames} frames`);
      assert.strictEqual(await heard(), 0, tag + ': no hover sound while it comes in');
      // On the first frame it is visibly there: the pointer coming back over it sounds, and the click chooses.
      await page.mouse.move(...off);
      await clickOn(page, '#fin ' + sel);
      assert.strictEqual(await heard(), 1, tag + ': the pointer coming over it sounds');
      assert.deepStrictEqual(await g(page, (n) => [FIN && FIN.sc === eval(n), FIN && FIN.phase], then), [true, 'scenes'], tag);
    }
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

// The window closed and opened again: the page reloads from what it saved, and the player is on the main menu.
async function reopen(page) {
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => typeof state !== 'undefined' && state === 'menu', null, { polling: 100 });
  await g(page, soundSpy);
}

const menu = (page) => g(page, () => [...document.querySelectorAll('#scr.main .menu button')].map((b) => b.textContent));
const waiting = (page) => g(page, () => [localStorage.kw_fin, localStorage.kw_jx]);

test('a finale closed before its choice comes back through Continue, and what its night earned counts once', async () => {
  const { page, close } = await open({ kw: '5', kw_max: '5', kw_nc: '4', kw_end: '0' });
  try {
    // The first finale: the window closes in its first scene, and again at its decision.
    await winNight(page);
    assert.deepStrictEqual(await waiting(page), ['1', undefined]);
    for (const at of ['scenes', 'choice']) {
      await run(page, 3000);
      if (at === 'choice') await skipAll(page);
      assert.strictEqual((await fin(page)).phase, at);
      await reopen(page);
      assert.deepStrictEqual((await menu(page)).slice(0, 2), ['Continue — Finale', 'New Game'], at);
      await page.locator('#scr button', { hasText: 'Continue — Finale' }).click();
      // From its start, with its music; nothing the win brought is counted again.
      assert.deepStrictEqual(await fin(page), { phase: 'scenes', idx: 0, n: 2 }, at);
      assert.deepStrictEqual(await g(page, () => [state, FIN.sc === FIN1, !!FM, NC, maxLvl, level]), ['fin', true, true, 5, 6, 1]);
      assert.deepStrictEqual(await saved(page), ['1', '1', '0', undefined, '5', '6'], at);
    }
    // Doing nothing: until night 6 begins the finale still waits; then Continue leads to night 6.
    await skipAll(page);
    await choose(page, '#fin .fc[data-a="nothing"]');
    assert.deepStrictEqual(await waiting(page), ['1', undefined]);
    await run(page, 22250);
    assert.deepStrictEqual(await g(page, () => [state, level, FINP]), ['play', 6, 0]);
    assert.deepStrictEqual(await waiting(page), ['0', undefined]);

    // The second finale unlocks Extreme and owes its announcement; the window closes at the last decision.
    await g(page, () => advance());
    assert.deepStrictEqual(await waiting(page), ['2', '1']);
    assert.deepStrictEqual(await saved(page), ['6', '1', '0', '1', '6', '6']);
    await skipAll(page);
    assert.strictEqual((await fin(page)).phase, 'choice');
    await reopen(page);
    assert.deepStrictEqual((await menu(page))[0], 'Continue — Finale');
    assert.deepStrictEqual(await g(page, () => [FINP, JX, EXTU, NC]), [2, true, true, 6]);
    await page.locator('#scr button', { hasText: 'Continue — Finale' }).click();
    assert.deepStrictEqual(await fin(page), { phase: 'scenes', idx: 0, n: 3 });
    assert.deepStrictEqual(await g(page, () => [FIN.sc === FIN2, NC]), [true, 6]);
    assert.deepStrictEqual(await saved(page), ['6', '1', '0', '1', '6', '6'], 'the finale replayed adds no night');

    // Going out with Mila decides it; the end card brings the announcement the reload kept, once.
    await skipAll(page);
    await choose(page, '#fin .fs0');
    assert.deepStrictEqual(await waiting(page), ['0', '1']);
    assert.deepStrictEqual(await saved(page), ['1', '1', '4', '1', '6', '6']);
    await skipAll(page);
    await skip(page);
    assert.deepStrictEqual([(await fin(page)).phase, (await card(page)).xpop], ['end', true]);
    assert.deepStrictEqual(await waiting(page), ['0', '0']);
    await reopen(page);
    assert.deepStrictEqual((await menu(page))[0], 'New Game', 'an ending leaves nothing to continue');
    assert.deepStrictEqual(await g(page, () => [FINP, JX]), [0, false]);
    await g(page, () => endingB());
    await skipAll(page);
    assert.deepStrictEqual([(await fin(page)).phase, (await card(page)).xpop], ['end', false]);
    assert.strictEqual(await H.errors(page), '');
  } finally { await close(); }
});

test('New Game or another night leaves a waiting finale; saves from before it load as they did', async () => {
  const CASES = [
    // stored                                           the buttons the player presses               menu after a reload
    [{ kw: '1', kw_max: '6', kw_fin: '1' },             ['[data-a="nights"]', '[data-a="pick"][data-n="3"]'], 'Continue — Night 3'],
    [{ kw: '6', kw_max: '6', kw_fin: '2', kw_jx: '1' }, ['[data-a="new"]'],                          'New Game'],
    [{ kw: '4', kw_max: '6', kw_nc: '3' },              [],                                          'Continue — Night 4'],
  ];
  for (const [stored, path, first] of CASES) {
    const tag = JSON.stringify(stored);
    const { page, close } = await open(stored);
    try {
      assert.strictEqual((await menu(page))[0], stored.kw_fin ? 'Continue — Finale' : first, tag);
      for (const b of path) await page.locator('#scr button' + b).click();
      if (path.length) assert.deepStrictEqual(await g(page, () => [FINP, localStorage.kw_fin]), [0, '0'], tag);
      await reopen(page);
      assert.strictEqual((await menu(page))[0], first, tag);
      // the owed announcement waits for the next end card, whatever becomes of the finale
      assert.strictEqual(await g(page, () => JX), stored.kw_jx === '1', tag);
      if (!path.length) {
        assert.deepStrictEqual(await waiting(page), [undefined, undefined], 'an old save gains no keys by loading');
      }
      assert.strictEqual(await H.errors(page), '');
    } finally { await close(); }
  }
});
