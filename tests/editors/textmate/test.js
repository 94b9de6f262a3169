// Tokenises tests/editors/sample.qv with the TextMate grammar of
// editors/textmate and checks the scope of every character of each token
// listed in tests/editors/expected.txt; also checks that the extension's
// manifest and language configuration name what the grammar provides.
'use strict';
const fs = require('fs');
const path = require('path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');
const {expectedFaults, soundPrograms} = require('../samples.js');

const root = path.resolve(__dirname, '../../..');
const editorDir = path.join(root, 'editors/textmate');
const faults = [];

// The innermost scope each class of expected.txt must have.
const scopes = {
  comment: /^(comment\.block|punctuation\.definition\.comment)/,
  string: /^(string\.quoted\.double|punctuation\.definition\.string)/,
  escape: /^constant\.character\.escape/,
  integer: /^constant\.numeric\.integer/,
  real: /^constant\.numeric\.float/,
  variable: /^variable\.other/,
  builtin: /^support\.function\.builtin/,
  functor: /^entity\.name\.function/,
  bar: /^punctuation\.separator\.tail/,
  error: /^invalid\.illegal/,
  none: /^source\.quarvel$/,
};

async function main() {
  const wasm = fs.readFileSync(path.join(path.dirname(
      require.resolve('vscode-oniguruma')), 'onig.wasm')).buffer;
  await oniguruma.loadWASM(wasm);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scopeName) => {
      if (scopeName !== 'source.quarvel') return null;
      const file = path.join(editorDir, 'quarvel.tmLanguage.json');
      return vsctm.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
    },
  });
  const grammar = await registry.loadGrammar('source.quarvel');

  // The innermost scope of every character of a file, line by line.
  const scopesOf = (lines) => {
    const rows = [];
    let stack = vsctm.INITIAL;
    for (const line of lines) {
      const result = grammar.tokenizeLine(line, stack);
      const row = [];
      for (const token of result.tokens) {
        for (let c = token.startIndex; c < token.endIndex; c++) {
          row[c] = token.scopes[token.scopes.length - 1];
        }
      }
      rows.push(row);
      stack = result.ruleStack;
    }
    return rows;
  };
  const lines = fs.readFileSync(path.join(root, 'tests/editors/sample.qv'), 'utf8')
      .split('\n');
  const scopeAt = scopesOf(lines);

  // The examples and the benchmarks are sound programs: nothing in them is
  // marked invalid.
  const programs = soundPrograms(root);
  for (const program of programs) {
    const rows = scopesOf(fs.readFileSync(path.join(root, program), 'utf8').split('\n'));
    rows.forEach((row, l) => {
      const c = row.findIndex((scope) => scope && scope.startsWith('invalid'));
      if (c >= 0) faults.push(`${program}:${l + 1}:${c + 1} is marked invalid`);
    });
  }

  faults.push(...expectedFaults(root, lines, (l, c, cls) => {
    const scope = scopeAt[l][c];
    return scopes[cls].test(scope) ? null : String(scope);
  }).faults);

  // The manifest names the grammar's scope, its files and the suffix, and
  // the configuration pairs the list brackets and the comment delimiters.
  const manifest = JSON.parse(fs.readFileSync(path.join(editorDir, 'package.json'), 'utf8'));
  const language = manifest.contributes.languages[0];
  const grammarEntry = manifest.contributes.grammars[0];
  if (grammarEntry.scopeName !== 'source.quarvel' || grammarEntry.language !== language.id) {
    faults.push('package.json: the grammar entry does not name source.quarvel for its language');
  }
  for (const file of [grammarEntry.path, language.configuration]) {
    if (!fs.existsSync(path.join(editorDir, file))) faults.push(`package.json: ${file} is missing`);
  }
  if (!language.extensions.includes('.qv')) faults.push('package.json: no .qv suffix');
  const config = JSON.parse(fs.readFileSync(path.join(editorDir, language.configuration), 'utf8'));
  if (JSON.stringify(config.brackets) !== '[["(",")"]]') faults.push('configuration: brackets');
  if (JSON.stringify(config.comments.blockComment) !== '["/*","*/"]') {
    faults.push('configuration: block comment');
  }
  if (new RegExp(config.wordPattern).exec('(x=y "a")')[0] !== 'x=y') {
    faults.push('configuration: a word is not a whole name');
  }

  for (const fault of faults) console.log(fault);
  console.log(faults.length === 0 ? 'textmate: every check passed' : 'textmate: checks failed');
  process.exit(faults.length === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log(error);
  process.exit(1);
});
