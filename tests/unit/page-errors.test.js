// The error box's text for error events with and without a position, and a reporter that never raises.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./load');

// Just enough of a document for the reporter: elements by id, and a body that holds them.
function fakeDom() {
  const byId = {};
  const mk = () => ({ id: '', textContent: '', className: '', innerHTML: '' });
  const document = {
    getElementById: (id) => byId[id] || null,
    createElement: mk,
    body: { appendChild: (e) => { byId[e.id] = e; } },
  };
  byId.scr = mk();
  const handlers = [];
  return { document, byId, handlers, addEventListener: (t, f) => { if (t === 'error') handlers.push(f); } };
}

test('error box text: message and position, empty parts where the event has none', () => {
  const dom = fakeDom();
  loadPage(['core/errors.js'], { THREE: {}, document: dom.document, addEventListener: dom.addEventListener });
  const cases = [
    [{ message: 'Uncaught TypeError: x is undefined', lineno: 120, colno: 7 }, 'Error: Uncaught TypeError: x is undefined @120:7'],
    [{ message: 'Script error.', lineno: 0, colno: 0 }, 'Error: Script error. @:'],
    [{ message: 'late', lineno: 3 }, 'Error: late @3:'],
  ];
  for (const [ev, want] of cases) {
    dom.handlers.forEach((h) => h(ev));
    assert.equal(dom.byId.errbox.textContent, want);
  }
});

test('a failing reporter swallows its own failure', () => {
  const dom = fakeDom();
  dom.document.body.appendChild = () => { throw new Error('no body yet'); };
  loadPage(['core/errors.js'], { THREE: {}, document: dom.document, addEventListener: dom.addEventListener });
  assert.doesNotThrow(() => dom.handlers[0]({ message: 'x', lineno: 1, colno: 1 }));
});

test('without the engine the script stops at the check, before any game code', () => {
  const dom = fakeDom();
  assert.throws(() => loadPage(['core/errors.js', 'core/util.js'], { document: dom.document, addEventListener: dom.addEventListener }),
    /3D engine missing/);
  assert.equal(dom.byId.scr.className, 'on');
  assert.match(dom.byId.scr.innerHTML, /The 3D engine failed to load/);
  assert.equal(dom.handlers.length, 0, 'no error box reporter installed');
});
