// Lint rules for the game script, in one place: scripts/lint_page.js (run by the build's tests) and an editor or
// `npx eslint` read them from here. The page's files are one classic script once joined, so a file is linted as
// part of that whole (names from other files are declared, and a function only another file calls is used), and
// only the problems inside the file itself are reported, at its own lines.
'use strict';
const path = require('path');
const globals = require('globals');
const { scriptList, gameScript } = require('./web/build.js');

const WEB = path.join(__dirname, 'web');

// What the page may use without declaring it: the browser's names and the engine's one global.
const GAME = {
  languageOptions: {
    ecmaVersion: 2022,
    sourceType: 'script',
    globals: { ...globals.browser, THREE: 'readonly' },
  },
  rules: {
    'no-undef': 'error',
    'no-unused-vars': ['error', { vars: 'all', args: 'none', caughtErrors: 'none' }],
    'no-redeclare': ['error', { builtinGlobals: false }],
    'no-dupe-keys': 'error',
    'no-func-assign': 'error',
    'no-const-assign': 'error',
  },
};

// The joined script with this file's text as the editor holds it, and where the file starts in it.
const spans = new Map();
const joined = {
  meta: { name: 'karrowen-joined' },
  supportsAutofix: false,
  preprocess(text, filename) {
    const rel = path.relative(WEB, filename).split(path.sep).join('/');
    const src = gameScript({ [rel]: text });
    const at = src.split('\n').indexOf(`// ---- ${rel}`) + 1;
    spans.set(filename, { first: at + 1, last: at + text.split('\n').length });
    return [{ text: src, filename: 'game.js' }];
  },
  postprocess(messages, filename) {
    const { first, last } = spans.get(filename);
    spans.delete(filename);
    return messages[0].filter((m) => m.line >= first && m.line <= last)
      .map((m) => ({ ...m, line: m.line - first + 1, endLine: m.endLine && m.endLine - first + 1, fix: undefined }));
  },
};

module.exports = [
  // Only the game's own scripts: build and test code runs under Node and has no rules here.
  { ignores: ['**/*', '!web/', '!web/**/', ...scriptList().map((f) => `!web/${f}`), '!web/**/*.js/*_game.js'] },
  { files: ['web/**/*.js'], ignores: ['**/*_game.js'], processor: joined },
  { files: ['web/**/*.js/*_game.js'], ...GAME },
];
module.exports.GAME = GAME;
