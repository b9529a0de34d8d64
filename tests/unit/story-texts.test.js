// The story tables and the name reveal: which letters a loop reads, what a card shows, and when the name is hidden.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('./load');

// texts.js over the real progress reader, with the storage it reads at load and no page body yet.
const FILES = ['core/util.js', 'core/state.js', 'core/options.js', 'core/store.js', 'story/texts.js'];

function fakeStorage(items, broken) {
  const store = { ...items };
  const fail = () => { throw new Error('denied'); };
  return {
    store,
    localStorage: broken ? { getItem: fail, setItem: fail } : {
      getItem: (k) => (k in store ? store[k] : null),
      setItem: (k, v) => { store[k] = String(v); },
    },
  };
}

function loadTexts({ storage = { kw_j6: '2' }, cyc, broken = false } = {}) {
  const { store, localStorage } = fakeStorage(storage, broken);
  const ctx = loadPage(FILES, { localStorage, document: { body: null, addEventListener() {} } });
  if (cyc !== undefined) ctx.run('cyc = ' + cyc);
  return { ctx, store };
}

test('the name shows as ??? until the reveal, wherever the exact letters occur', () => {
  const { ctx } = loadTexts();
  const cases = [
    ['Dear Alex,', 'Dear ???,'],
    ['Alex… I\'m here…', '???… I\'m here…'],
    ['Unit 07 – Alex and Alex again', 'Unit 07 – ??? and ??? again'],
    ['Alexander', '???ander'],
    ['ALEX', 'ALEX'],
    ['alex', 'alex'],
    ['Mila', 'Mila'],
  ];
  for (const [s, hidden] of cases) assert.strictEqual(ctx.MX(s), hidden, s);
  ctx.revealName();
  for (const [s] of cases) assert.strictEqual(ctx.MX(s), s, s);
});

test('the name is revealed at load by saved progress, and the reveal is written back', () => {
  const cases = [
    [{ kw_j6: '2' }, false],
    [{ kw_j6: '2', kw_nm: '1' }, true],
    [{ kw_j6: '2', kw_nm: '0' }, false],
    [{ kw_j6: '2', kw_nc: '4' }, false],
    [{ kw_j6: '2', kw_nc: '5' }, true],
    [{ kw_j6: '2', kw_end: '0' }, false],
    [{ kw_j6: '2', kw_end: '16' }, true],
    [{ kw_max: '5' }, true], // progress from before the night-6 marker
    [{ kw_max: '4' }, false],
    [{}, false],
  ];
  for (const [storage, ok] of cases) {
    const { ctx, store } = loadTexts({ storage });
    const what = JSON.stringify(storage);
    assert.strictEqual(ctx.get('NAMEOK'), ok, what);
    assert.strictEqual(store.kw_nm === '1', ok, what + ' stored');
  }
});

test('revealName stores the flag, and storage that throws leaves it in memory', () => {
  const { ctx, store } = loadTexts();
  ctx.revealName();
  assert.strictEqual(store.kw_nm, '1');

  const c2 = loadTexts({ broken: true }).ctx;
  assert.strictEqual(c2.get('NAMEOK'), false);
  c2.revealName();
  assert.strictEqual(c2.get('NAMEOK'), true);
  assert.strictEqual(c2.MX('Alex'), 'Alex');
});

test('each loop reads its own letters, and the last letter is the same in all of them', () => {
  const sets = ['LETTERS', 'LETTERS', 'LETTERS2', 'LETTERS3', 'LETTERS3', 'LETTERS3'];
  for (const [cyc, name] of [[0, sets[0]], [1, sets[1]], [2, sets[2]], [3, sets[3]], [5, sets[4]], [99, sets[5]]]) {
    const { ctx } = loadTexts({ cyc });
    assert.strictEqual(ctx.LET(), ctx.get(name), 'cyc ' + cyc);
  }
  const { ctx } = loadTexts();
  const all = ['LETTERS', 'LETTERS2', 'LETTERS3'].map((n) => ctx.get(n));
  const texts = new Set();
  for (const set of all) {
    assert.strictEqual(set.length, 6);
    assert.deepStrictEqual(set[5], all[0][5]);
    set.forEach((letter, i) => {
      assert.strictEqual(letter.length, 4, 'a salutation and three paragraphs');
      assert.strictEqual(letter[0], i < 4 ? 'Dear Alex,' : 'Alex,');
      texts.add(letter.join('\n'));
    });
  }
  assert.strictEqual(texts.size, 16, 'sixteen distinct letters');
});

test('a chapter card reads plain text from its markup, and the fifth has four paragraphs', () => {
  const { ctx } = loadTexts();
  const titles = ['Night 1 survived', 'Night 2 survived', 'Night 3 survived', 'Night 4 survived', 'The Workshop'];
  titles.forEach((title, i) => {
    const e = ctx.endsText(i + 1);
    assert.strictEqual(e.title, title);
    assert.strictEqual(e.paras.length, i === 4 ? 4 : 1);
    for (const p of e.paras) assert.ok(p.length > 20 && !/[<>]/.test(p), p);
  });
  assert.match(ctx.endsText(4).paras[0], /Unit 07 – Alex/);
});

test('a memory paragraph carries its label and text, and there is none past the tenth', () => {
  const { ctx } = loadTexts();
  const m = ctx.memPara(3);
  assert.match(m, /^<span class="memn">Memory unlocked · Four notes<\/span><br>\S/);
  assert.strictEqual(ctx.memPara(10).includes('Your name'), true);
  assert.strictEqual(ctx.memPara(11), '');
});

test('every night has its hint, and every unit of night 6 but the mannequins has a memory', () => {
  const { ctx } = loadTexts();
  const intro = ctx.get('INTRO');
  assert.strictEqual(intro.length, 6);
  for (const s of intro) assert.ok(s.length > 20);
  const ids = Object.keys(ctx.get('MEMSCENE')).sort();
  assert.deepStrictEqual(ids, ['archivist', 'doll', 'foreman', 'mobile', 'stalker', 'understudy']);
});
