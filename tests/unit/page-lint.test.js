// The editor's lint (eslint.config.js) reports a page file's problems at that file's own lines, judged as part of
// the joined game script: names other files declare are known, and a name nobody uses is dead.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { ESLint } = require('eslint');

const ROOT = path.join(__dirname, '..', '..');

test('a page file is linted within the joined script, problems at its own lines', async () => {
  const file = path.join(ROOT, 'web', 'core', 'pad.js');
  const text = fs.readFileSync(file, 'utf8');
  const eslint = new ESLint({ cwd: ROOT });
  const [clean] = await eslint.lintText(text, { filePath: file });
  assert.deepEqual(clean.messages, [], 'the file as it stands uses other files\' names and is used by them');
  const line = text.split('\n').length + 1;
  const [bad] = await eslint.lintText(text + '\nfunction padNobody() { return padMissing; }\n', { filePath: file });
  assert.deepEqual(bad.messages.map((m) => [m.line, m.ruleId]).sort(),
    [[line, 'no-undef'], [line, 'no-unused-vars']]);
});
