// The search tree's port events of the WebAssembly build (host/prweb.h),
// under node, without a browser: runs the interpreter in examples/ with
// onPort and treeQuery given, the keys piped in, and checks what it is told.
//   node tests/wasm/ports_test.js BUILD/quarvel.js EXAMPLES_DIR
'use strict';
const fs = require('fs');
const path = require('path');

const [modulePath, examples] = process.argv.slice(2);
const createQuarvel = require(path.resolve(modulePath));
const wasmBinary = fs.readFileSync(modulePath.replace(/\.js$/, '.wasm'));
const NAMES = ['Query', 'Call', 'Exit', '...exit', 'Fail', 'Redo', 'Again', 'Try',
               'Undefined', 'Cut', 'Answer'];

let failed = 0;
function check(what, ok, detail) {
  if (ok) return;
  failed++;
  console.log('FAIL ' + what + (detail ? '\n' + detail : ''));
}

// Runs a session in `folder`; `trees` lists the queries (counted from 1)
// to run as trees; the port events stop after `cap` attempts of a query
// (the answer is told all the same), or when `onPort` answers 1.
function session(input, trees = [], cap = Infinity, onPort = null, folder = examples) {
  return new Promise((resolve) => {
    const bytes = Buffer.from(input);
    const out = [];
    const events = [];
    let at = 0;
    let asked = 0;
    let attempts = 0;
    createQuarvel({
      arguments: [], wasmBinary,
      stdin: () => (at < bytes.length ? bytes[at++] : null),
      stdout: (b) => out.push(b), stderr: (b) => out.push(b),
      onPort(port, body, cell, upBody, upCell, text, file, line) {
        if (onPort && onPort(port, body, cell, upBody, upCell, text, file, line)) return 1;
        if (port === 0) attempts = 0;
        if ((port === 1 || port === 5 || port === 6) && ++attempts > cap) return 1;
        events.push({ port: NAMES[port], key: body + ':' + cell, up: upBody + ':' + upCell,
                      text, file, line });
        return 0;
      },
      treeQuery: () => trees.includes(++asked),
      preRun: [(m) => {
        m.FS.mkdir('/x');
        m.FS.mount(m.FS.filesystems.NODEFS, { root: path.resolve(folder) }, '/x');
        m.FS.chdir('/x');
      }],
      onExit: () => resolve({ out: Buffer.from(out).toString('latin1'), events }),
      // The session's end ends the module, not node.
      quit: (status, toThrow) => {
        throw toThrow;
      },
    });
  });
}

// The events of the query whose Query event's text is `query`.
function of(events, query) {
  const from = events.findIndex((e) => e.port === 'Query' && e.text === query);
  const to = events.findIndex((e, i) => i > from && e.port === 'Query');
  return events.slice(from + 1, to < 0 ? events.length : to);
}

(async () => {
  // The first session's trace, key by key.
  let { events } = await session(
    '(consult "family.pl")\n(trace)\n\n(grandparent tom ann)\n\n\n\n\n\n\nn\n(quit)\n');
  let q = of(events, '((grandparent tom ann))');
  const shown = q.filter((e) => e.port !== 'Try').map((e) => e.port + ' ' + e.text);
  check('the ports of the trace, as the tracer shows them', JSON.stringify(shown) === JSON.stringify([
    'Call (grandparent tom ann)', 'Call (parent tom _2_0)', 'Exit (parent tom bob)',
    'Call (parent bob ann)', 'Exit (parent bob ann)', '...exit (grandparent tom ann)',
    'Answer yes']),
  shown.join('\n'));
  const [rule, first, second] = q.filter((e) => e.port === 'Call');
  check('a call\'s pair stays through its ports, its parent is the pair of the rule\'s call',
        rule.up === '0:0' && first.up === rule.key && second.up === rule.key &&
        first.key !== second.key &&
        q.filter((e) => e.key === first.key).every((e) => e.up === rule.key) &&
        q.at(-2).key === rule.key, JSON.stringify(q));
  const tries = q.filter((e) => e.port === 'Try').map((e) => e.file + ':' + e.line + ' ' + e.text);
  check('each clause whose head is tried, with the file and line it was read from', JSON.stringify(tries) ===
        JSON.stringify(['family.pl:24 ((grandparent _0 _1)(parent _0 _2) (parent _2 _1))\n',
                        'family.pl:6 ((parent tom bob))\n', 'family.pl:9 ((parent bob ann))\n']),
        tries.join(''));

  // A query run as a tree: no port shown, no key asked; a cut names the
  // call whose alternatives it removes; an undefined predicate is told.
  let out;
  ({ out, events } = await session(
    '(consult "family.pl")\n(sibling ann S)\nn\n(relative ann X)\n(quit)\n', [2, 3]));
  check('a tree query shows no port and asks no key',
        out.includes('?-yes\nS = pat\nMore ?') && !/ (Call|Exit|Fail) /.test(out), out);
  q = of(events, '((sibling ann _0_0))');
  const cutCall = q.findIndex((e) => e.port === 'Call' && e.text === 'cut');
  const different = q.find((e) => e.port === 'Call' && e.text === '(different ann ann)');
  check('after the Call of a cut, the call whose alternatives it removes',
        q[cutCall + 1].port === 'Cut' && q[cutCall + 1].key === different.key &&
        q[cutCall + 2].port !== 'Cut', JSON.stringify(q.slice(cutCall, cutCall + 3)));
  check('a retry is told as Redo with the pair of its call',
        q.some((e) => e.port === 'Redo' && e.text === '(parent bob _0_0)'));
  q = of(events, '((relative ann _0_0))');
  check('an undefined predicate, then the failure',
        JSON.stringify(q.map((e) => e.port + ' ' + e.text)) ===
        JSON.stringify(['Call (relative ann _0_0)', 'Undefined relative',
                        'Fail (relative ann _0_0)', 'Answer No']), JSON.stringify(q));

  // The page's cap: told enough, a tree query runs on untraced to its
  // answer, and the trace is as it was for the next query.
  ({ out, events } = await session(
    '(consult "queens.pl")\n(queens 8 Q)\nn\n(queens 4 Q)\nn\n(quit)\n', [2], 100));
  q = of(events, '((queens 8 _0_0))');
  check('ports stop at the cap, and the query answers, which is told',
        q.filter((e) => e.port === 'Call' || e.port === 'Redo').length === 100 &&
        q.at(-1).port === 'Answer' && q.at(-1).text === 'yes' &&
        out.includes('Q = (1 5 8 6 3 7 2 4)'), out);
  check('the next query is not traced',
        JSON.stringify(of(events, '((queens 4 _0_0))').map((e) => e.port)) === '["Answer"]' &&
        out.includes('Q = (2 4 1 3)'));
  // P in reverse trace mode: Again, with the pair of the call run again.
  ({ events } = await session('(consult "family.pl")\n(reverse_trace_mode)\n(trace)\n\n' +
                              '(grandparent tom W)\n\n\n\nP\nn\nn\n(quit)\n'));
  q = of(events, '((grandparent tom _0_0))');
  const again = q.find((e) => e.port === 'Again');
  check('P is told as Again, for the call whose clause runs again',
        again && again.key === q[0].key && again.text === '(grandparent tom _0_0)',
        JSON.stringify(q));

  // The worker's batches (web/src/treeports.js) stop a query whose goals
  // try many clauses at 50 ports an attempt of the cap: here 300 goals
  // each try 400 clauses, in 900 attempts.
  const { PortEvents } = await import(path.join(__dirname, '..', '..', 'web', 'src',
                                                'treeports.js'));
  const batches = [];
  const worker = new PortEvents((m) => batches.push(m), 2000);
  const folder = fs.mkdtempSync(path.join(require('os').tmpdir(), 'quarvel-ports-'));
  const facts = Array.from({ length: 400 }, (_, i) => `(f X Y ${i + 1})`).join('\n');
  fs.writeFileSync(path.join(folder, 'many.pl'), facts +
                   '\n((loop 0))\n((loop N) (f a b 400) (iminus N 1 M) (loop M))\n');
  ({ out } = await session('(consult "many.pl")\n(loop 300)\nn\n(quit)\n', [2], Infinity,
                           worker.take, folder));
  fs.rmSync(folder, { recursive: true, force: true });
  const all = batches.flatMap((b) => b.events);
  const from = all.findIndex((e) => e[0] === 0 && e[5] === '((loop 300))');
  const told = all.slice(from + 1).filter((e) => e[0] !== 0 && e[0] !== 10).length;
  check('ports stop at 50 an attempt of the cap, and the query answers',
        told === 100000 && batches.some((b) => b.capped) &&
        all.slice(from).filter((e) => e[0] === 1 || e[0] === 5).length < 2000 &&
        out.includes('?-yes\nMore ??-Bye'), JSON.stringify({ told, out }));

  console.log(failed ? failed + ' failed' : 'all passed');
  process.exit(failed ? 1 : 0);
})();
