// What the highlighter tests share: the table of tests/editors/expected.txt
// walked over the lines of sample.qv, and the sound programs (examples/ and
// bench/) in which nothing may be marked wrong.
'use strict';
const fs = require('fs');
const path = require('path');

// Each row of expected.txt names a line of sample.qv, the nth occurrence of
// a token on it and the class its characters must have. `wrong(lineIndex,
// column, cls)` gives what a character has instead, or null when it has the
// class; a token's first wrong character is its fault. Returns the faults
// and how many tokens were checked.
function expectedFaults(root, lines, wrong) {
  const faults = [];
  let checked = 0;
  const table = fs.readFileSync(path.join(root, 'tests/editors/expected.txt'), 'utf8');
  for (const entry of table.split('\n')) {
    if (entry === '' || entry.startsWith('#')) continue;
    const [line, nth, cls, ...rest] = entry.split(' ');
    const token = rest.join(' ');
    const text = lines[Number(line) - 1];
    let col = -1;
    for (let k = 0; k < Number(nth); k++) col = text.indexOf(token, col + 1);
    if (col < 0) {
      faults.push(`${entry}: token not in line ${line}`);
      continue;
    }
    checked++;
    for (let c = col; c < col + token.length; c++) {
      const got = wrong(Number(line) - 1, c, cls);
      if (got !== null) {
        faults.push(`${entry}: column ${c + 1} is ${got}`);
        break;
      }
    }
  }
  return {faults, checked};
}

// The example programs and the benchmarks, as paths below root.
function soundPrograms(root) {
  const programs = fs.readdirSync(path.join(root, 'examples'))
      .filter((name) => name.endsWith('.pl')).map((name) => path.join('examples', name));
  for (const bench of fs.readdirSync(path.join(root, 'bench'), {withFileTypes: true})) {
    if (!bench.isDirectory()) continue;
    for (const name of fs.readdirSync(path.join(root, 'bench', bench.name))) {
      if (name.endsWith('.pl')) programs.push(path.join('bench', bench.name, name));
    }
  }
  return programs;
}

module.exports = {expectedFaults, soundPrograms};
