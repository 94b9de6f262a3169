// The search tree of a query, built from the tracer's port events
// (host/prweb.h, passed on by the worker). Each attempt of a goal is a
// node; its children are the calls of the clause body it entered. A retry
// (Redo) is a new attempt beside the one before it, and so is the run
// again of the reverse step (Again), which also greys every attempt it
// abandons. Outcomes: success (Exit, ...exit), failure (Fail), and the
// alternatives a cut removed (cut, on the attempt whose later clauses or
// answers it removed); the query's own node takes its answer, yes or No.
//
// The interpreter knows a call by two addresses, the frame of the body
// that called it and the list cell of its goal; the pair stays the same
// through all the call's attempts, and the newest node of a pair is the
// call's current attempt.

export const PORT = {
  QUERY: 0, CALL: 1, EXIT: 2, EXIT_BODY: 3, FAIL: 4, REDO: 5, AGAIN: 6,
  TRY: 7, UNDEFINED: 8, CUT: 9, ANSWER: 10,
};
const SWITCHES = new RegExp('^\\(?(trace|notrace|suspend_trace|resume_trace|' +
                            'reverse_trace_mode|no_reverse_trace_mode)\\)?$');
const PORT_NAMES = ['Query', 'Call', 'Exit', '...exit', 'Fail', 'Redo', 'Again'];

export class SearchTree {
  constructor() {
    this.reset('');
    this.pending = null;  // the query told, before its first port
  }

  reset(query) {
    this.count = 0;      // attempts: every node but the root
    this.nextId = 1;
    this.capped = false; // the worker stopped at its cap
    this.calls = new Map();  // the pair of a call -> its current attempt
    this.lastCall = null;
    this.changed = new Set();  // nodes to redraw
    this.latest = null;        // the node the newest event is about
    this.structure = true;     // nodes were added: lay out again
    this.root = this.makeNode(null, query, 0);
    this.root.id = 0;
    this.root.status = 'running';
    this.root.port = 'Query';
    this.changed.add(this.root);
  }

  makeNode(parent, goal, attempt) {
    return {
      id: this.nextId++, parent, children: [], goal, attempt,
      port: 'Call', status: 'running', exit: null, bindings: [],
      clause: null, tries: 0, undefined: false, cut: false,
      abandoned: false, again: false, cuts: [],
    };
  }

  // Adds an attempt as the last child of parent, or right after `after`.
  attach(node, parent, after) {
    const list = parent.children;
    const at = after ? list.indexOf(after) : -1;
    if (at >= 0) list.splice(at + 1, 0, node);
    else list.push(node);
    this.count++;
    this.structure = true;
    this.touch(node);
  }

  touch(node) {
    this.changed.add(node);
    this.latest = node;
  }

  // The node of a call that has no attempt yet (a port seen without its
  // Call: tracing switched on inside the query, or a cap lifted).
  current(key, upKey, text) {
    let node = this.calls.get(key);
    if (node) return node;
    node = this.makeNode(this.calls.get(upKey) || this.root, text, 1);
    this.calls.set(key, node);
    this.attach(node, node.parent, null);
    return node;
  }

  // Takes one event: [port, body, cell, upBody, upCell, text, file, line].
  event(e) {
    const [port, body, cell, upBody, upCell, text, file, line] = e;
    // A query that is not traced sends nothing more: the tree drawn
    // stays until a query's first port.
    if (port === PORT.QUERY) {
      this.pending = text;
      return;
    }
    if (port === PORT.ANSWER) {
      if (this.pending !== null) return;  // a query drawn in no tree
      this.root.status = text === 'yes' ? 'success' : 'fail';
      this.touch(this.root);
      return;
    }
    if (this.pending !== null) {
      // Nor does one that only switches the tracer (notrace after a
      // trace): the tree of the query traced stays.
      if (SWITCHES.test(text)) return;
      this.reset(this.pending);
      this.pending = null;
    }
    const key = body + ':' + cell;
    const upKey = upBody + ':' + upCell;
    switch (port) {
      case PORT.CALL: {
        const parent = upBody ? this.calls.get(upKey) || this.root : this.root;
        const node = this.makeNode(parent, text, 1);
        this.calls.set(key, node);
        this.attach(node, parent, null);
        this.lastCall = node;
        reopen(this, parent);
        break;
      }
      case PORT.CUT:
        if (this.lastCall) this.lastCall.cuts.push(key);
        break;
      case PORT.TRY: {
        const node = this.current(key, upKey, '');
        node.clause = { text: text.replace(/\n$/, ''), file, line };
        node.tries++;
        this.touch(node);
        break;
      }
      case PORT.UNDEFINED: {
        const node = this.current(key, upKey, '');
        node.undefined = true;
        this.touch(node);
        break;
      }
      case PORT.EXIT:
      case PORT.EXIT_BODY: {
        const node = this.current(key, upKey, text);
        node.status = 'success';
        node.port = PORT_NAMES[port];
        node.exit = text;
        node.bindings = bindings(node.goal, text);
        for (const k of node.cuts) {
          const pruned = this.calls.get(k);
          if (pruned && !pruned.cut) {
            pruned.cut = true;
            this.touch(pruned);
          }
        }
        node.cuts = [];
        this.touch(node);
        break;
      }
      case PORT.FAIL: {
        const node = this.current(key, upKey, text);
        node.status = 'fail';
        node.port = 'Fail';
        node.cuts = [];
        this.touch(node);
        break;
      }
      case PORT.REDO:
      case PORT.AGAIN: {
        const before = this.current(key, upKey, text);
        const parent = before.parent;
        if (port === PORT.AGAIN) abandon(this, before);
        const node = this.makeNode(parent, text, before.attempt + 1);
        node.port = PORT_NAMES[port];
        node.again = port === PORT.AGAIN;
        this.calls.set(key, node);
        this.attach(node, parent, before);
        reopen(this, parent);
        break;
      }
      default:
        break;
    }
  }
}

// The attempts from node up to the root are running again (backtracking
// came back into them, or a body goes on).
function reopen(tree, node) {
  for (let n = node; n; n = n.parent) {
    if (n.status === 'running') return;
    n.status = 'running';
    tree.touch(n);
  }
}

// Greys the attempt and everything under it: the reverse step left them.
function abandon(tree, node) {
  const stack = [node];
  while (stack.length) {
    const n = stack.pop();
    if (!n.abandoned) {
      n.abandoned = true;
      tree.touch(n);
    }
    for (const c of n.children) stack.push(c);
  }
}

// The terms of a goal's text: lists, and the words between, each with the
// span of text it takes.
function parse(text) {
  let at = 0;
  const token = /\s*(?:("(?:[^"\\]|\\.)*")|([()|])|([^\s()|"]+))/y;
  function item() {
    token.lastIndex = at;
    const m = token.exec(text);
    if (!m) return null;
    const start = m.index + m[0].length - (m[1] || m[2] || m[3]).length;
    at = token.lastIndex;
    if (m[2] === '(') {
      const items = [];
      let tail = null;
      for (;;) {
        token.lastIndex = at;
        const next = token.exec(text);
        if (!next) return null;
        if (next[2] === ')') {
          at = token.lastIndex;
          break;
        }
        if (next[2] === '|') {
          at = token.lastIndex;
          tail = item();
          if (!tail) return null;
          continue;
        }
        const inner = item();
        if (!inner) return null;
        items.push(inner);
      }
      return { items, tail, start, end: at };
    }
    if (m[2]) return null;  // a stray ) or |
    return { word: m[1] || m[3], start, end: at };
  }
  return item();
}

const VARIABLE = /^_\d+_\d+$/;

// The bindings a call made: each variable of the goal as called, with
// what stands in its place in the goal as exited ("_2_0 = bob").
export function bindings(called, exited) {
  const a = parse(called || '');
  const b = parse(exited || '');
  const found = [];
  const seen = new Set();
  function bind(word, value) {
    if (!VARIABLE.test(word) || seen.has(word) || value === word) return;
    seen.add(word);
    found.push(word + ' = ' + value);
  }
  function align(x, y) {
    if (!x || !y) return;
    if (x.word !== undefined) {
      bind(x.word, exited.slice(y.start, y.end));
      return;
    }
    if (y.word !== undefined) return;
    const n = Math.min(x.items.length, y.items.length);
    for (let i = 0; i < n; i++) align(x.items[i], y.items[i]);
    // An open tail (always a variable as called) stands for the rest of
    // the list as exited.
    if (!x.tail || x.tail.word === undefined) return;
    if (y.items.length > n) {
      const last = y.tail || y.items[y.items.length - 1];
      bind(x.tail.word, '(' + exited.slice(y.items[n].start, last.end) + ')');
    } else if (y.tail) {
      align(x.tail, y.tail);
    } else {
      bind(x.tail.word, '()');
    }
  }
  align(a, b);
  return found;
}
