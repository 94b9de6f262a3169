// The search tree's model (web/src/searchtree.js) under node, fed port
// events as the interpreter tells them (host/prweb.h): the bindings read
// from a goal as called and as exited, retries beside the attempt before,
// the reverse step's greying, cuts marked only once the cut exits, and
// queries that leave the tree drawn as it is.
//   node tests/web/searchtree_test.mjs
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { SearchTree, PORT, bindings } =
    await import(path.join(here, '..', '..', 'web', 'src', 'searchtree.js'));

let failed = 0;
function check(what, ok, detail) {
  if (ok) return;
  failed++;
  console.log('FAIL ' + what + (detail ? '\n' + detail : ''));
}

// Goal as called, goal as exited, the bindings shown.
const cases = [
  ['(parent tom _2_0)', '(parent tom bob)', ['_2_0 = bob']],
  ['(app _0_0 _1_0 (1 2))', '(app (1) (2) (1 2))', ['_0_0 = (1)', '_1_0 = (2)']],
  // An open tail stands for the rest of the list, closed or open.
  ['(app (1|_3_1) _1_0 (1 2 3))', '(app (1 2 3) () (1 2 3))', ['_3_1 = (2 3)', '_1_0 = ()']],
  ['(f (1|_3_1))', '(f (1 2|_4_2))', ['_3_1 = (2|_4_2)']],
  ['(f (1|_3_1))', '(f (1))', ['_3_1 = ()']],
  // A variable met twice is one binding; strings with parentheses are words.
  ['(f _1_0 _1_0 "a (b")', '(f (x (y)) (x (y)) "a (b")', ['_1_0 = (x (y))']],
  // Bound to another variable; nothing bound; a text cut short.
  ['(f _1_0)', '(f _7_3)', ['_1_0 = _7_3']],
  ['(f _1_0 a)', '(f _1_0 a)', []],
  ['(f _1_0 (a', '(f b (a', []],
];
for (const [called, exited, expected] of cases) {
  const found = bindings(called, exited);
  check(`bindings of ${called} exited as ${exited}`,
        JSON.stringify(found) === JSON.stringify(expected), JSON.stringify(found));
}

// Events: [port, body, cell, upBody, upCell, text, file, line].
const ev = (port, body, cell, up, text = '') => [port, body, cell, up ? up[0] : 0,
                                                  up ? up[1] : 0, text, '', 0];
const goals = (n) => n.children.map((c) => c.goal + '#' + c.attempt + ':' +
                                    (c.abandoned ? 'grey' : c.status) + (c.cut ? '+cut' : ''));

let t = new SearchTree();
const Q = [1, 2];  // the query's frame and the cell of its goal
t.event(ev(PORT.QUERY, 0, 0, null, '((p X))'));
t.event(ev(PORT.CALL, ...Q, null, '(p _0_0)'));
t.event(ev(PORT.CALL, 9, 10, Q, '(q _0_0)'));
t.event(ev(PORT.EXIT, 9, 10, Q, '(q a)'));
t.event(ev(PORT.CALL, 9, 11, Q, '(r a)'));
t.event(ev(PORT.FAIL, 9, 11, Q, '(r a)'));
t.event(ev(PORT.REDO, 9, 10, Q, '(q _0_0)'));
t.event(ev(PORT.EXIT, 9, 10, Q, '(q b)'));
t.event(ev(PORT.CALL, 9, 11, Q, '(r b)'));
let p = t.root.children[0];
check('a retry is a new attempt beside the one before, and the calls after it are its ' +
      'siblings', JSON.stringify(goals(p)) === JSON.stringify(
  ['(q _0_0)#1:success', '(q _0_0)#2:success', '(r a)#1:fail', '(r b)#1:running']),
      JSON.stringify(goals(p)));
check('the retry found its own binding', p.children[1].bindings[0] === '_0_0 = b');
// A cut in (r b)'s body removes (q _0_0)'s alternatives, but only once it
// exits: B at its Call leaves them.
const R = [9, 11];
t.event(ev(PORT.CALL, 20, 21, R, 'cut'));
t.event(ev(PORT.CUT, 9, 10, Q));
t.event(ev(PORT.FAIL, 20, 21, R, 'cut'));
check('a cut that did not exit marks nothing', !p.children[1].cut);
t.event(ev(PORT.CALL, 20, 22, R, 'cut'));
t.event(ev(PORT.CUT, 9, 10, Q));
t.event(ev(PORT.CUT, ...R));
t.event(ev(PORT.EXIT, 20, 22, R, 'cut'));
check('a cut that exits marks the calls whose alternatives it removed',
      p.children[1].cut && p.children[3].cut && !p.children[0].cut, JSON.stringify(goals(p)));
t.event(ev(PORT.EXIT_BODY, ...R, Q, '(r b)'));
t.event(ev(PORT.EXIT_BODY, ...Q, null, '(p b)'));
t.event(ev(PORT.ANSWER, 0, 0, null, 'yes'));
check('the query takes its answer', t.root.status === 'success' && p.status === 'success' &&
      p.bindings[0] === '_0_0 = b');
// The reverse step: the attempt it runs again and all under it go grey;
// the new attempt stands beside them and its calls are its own.
t.event(ev(PORT.AGAIN, ...Q, null, '(p _0_0)'));
t.event(ev(PORT.CALL, 9, 10, Q, '(q _0_0)'));
const [old, again] = t.root.children;
check('P greys the attempt it leaves and everything under it, and runs a new one',
      old.abandoned && old.children.every((c) => c.abandoned) && again.again &&
      again.attempt === 2 && !again.abandoned && again.children.length === 1 &&
      t.root.status === 'running', JSON.stringify(goals(t.root)));
// A query that is not traced, or only switches the tracer, keeps the tree.
t.event(ev(PORT.QUERY, 0, 0, null, '((parent tom X))'));
t.event(ev(PORT.ANSWER, 0, 0, null, 'yes'));
t.event(ev(PORT.QUERY, 0, 0, null, '((notrace))'));
t.event(ev(PORT.CALL, 5, 6, null, '(notrace)'));
check('an untraced query and notrace leave the tree', t.root.goal === '((p X))' &&
      t.count === 9, t.root.goal + ' ' + t.count);
t.event(ev(PORT.QUERY, 0, 0, null, '((q Y))'));
t.event(ev(PORT.CALL, 5, 7, null, '(q _0_0)'));
check('the next traced query starts a tree', t.root.goal === '((q Y))' && t.count === 1);
// Ports of a call whose Call was not seen (tracing switched on inside the
// query) make its attempt where they are first seen.
t.event(ev(PORT.EXIT, 30, 31, [5, 7], '(s 1)'));
check('an Exit without its Call is an attempt under its parent',
      t.root.children[0].children[0].status === 'success' && t.count === 2);

console.log(failed ? failed + ' failed' : 'all passed');
process.exit(failed ? 1 : 0);
