// Tokenises tests/editors/sample.qv with the playground page's highlighter
// (web/src/highlight.js, driven by CodeMirror's own StringStream as the
// editor drives it) and checks the class of every character of each token
// listed in tests/editors/expected.txt; the examples and the benchmarks
// have nothing marked as an error.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(root, 'web', 'package.json'));
const { StringStream } = await import(pathToFileURL(require.resolve('@codemirror/language')));
const { quarvelTokens } = await import(pathToFileURL(path.join(root, 'web/src/highlight.js')));
const { expectedFaults, soundPrograms } = createRequire(import.meta.url)('./samples.js');

// The class of every character of each line (null for blanks, plain atoms
// and parentheses, which expected.txt calls "none").
function classesOf(lines) {
  const state = quarvelTokens.startState();
  return lines.map((line) => {
    const row = [];
    const stream = new StringStream(line, 4, 2);
    while (!stream.eol()) {
      const kind = quarvelTokens.token(stream, state);
      if (stream.pos <= stream.start) throw new Error(`no progress in "${line}"`);
      for (let c = stream.start; c < stream.pos; c++) row[c] = kind === 'paren' ? null : kind;
      stream.start = stream.pos;
    }
    return row;
  });
}

const lines = fs.readFileSync(path.join(root, 'tests/editors/sample.qv'), 'utf8').split('\n');
const classes = classesOf(lines);
const { faults, checked } = expectedFaults(root, lines, (l, c, cls) => {
  const got = classes[l][c] || 'none';
  return got === cls ? null : got;
});

const programs = soundPrograms(root);
for (const program of programs) {
  const rows = classesOf(fs.readFileSync(path.join(root, program), 'utf8').split('\n'));
  rows.forEach((row, l) => {
    const c = row.findIndex((kind) => kind === 'error');
    if (c >= 0) faults.push(`${program}:${l + 1}:${c + 1} is marked as an error`);
  });
}

for (const fault of faults) console.log(fault);
console.log(faults.length === 0 ? `page: all ${checked} tokens as expected`
                                : 'page: checks failed');
process.exit(faults.length === 0 ? 0 : 1);
