// The search tree pane: the tree of a query's attempts (searchtree.js),
// laid out by d3-hierarchy's tidy tree and drawn as SVG while the query
// runs, step by step with the tracer's keys, or for a whole query with
// the Tree action, which runs the query on the console's line traced
// without asking for keys. Pan by dragging, zoom with the wheel, a pinch
// or the buttons; arrow keys walk the tree; a node clicked (or Enter)
// shows its goal as called and as exited, the clause it used and the
// bindings it made. The drawing can be saved as an SVG file.
//
// Each node's group carries its state for tests and tools: data-port (the
// last port of the attempt), data-goal (the goal as called), data-exit,
// data-status (running, success, fail), data-cut (alternatives cut off),
// data-abandoned (left by the reverse step) and data-attempt.
import { hierarchy, tree as tidyTree } from 'd3-hierarchy';
import { SearchTree } from './searchtree.js';
import './tree.css';

const SVG = 'http://www.w3.org/2000/svg';
const NODE_WIDTH = 230;
const NODE_HEIGHT = 38;
const GAP_X = 14;
const GAP_Y = 30;
const LABEL_CHARS = 25;  // of the goal, at about 7.2 px each
const REDRAW_MS = 120;  // while events stream in, at most a drawing this often
export const TREE_CAP = 2000;

// The drawing's own styles, inside the SVG so that a saved file shows the
// same picture.
const DRAWING_STYLE = `
.edge { fill: none; stroke: #8a8f94; stroke-width: 1.2px; }
.edge.abandoned { stroke: #c4c4c4; stroke-dasharray: 4 3; }
.node rect { fill: #ffffff; stroke: #4a6fa5; stroke-width: 1.5px; rx: 5px; }
.node text { font: 12px ui-monospace, "DejaVu Sans Mono", monospace; fill: #1b1b1b; }
.node text.note { font-size: 10.5px; fill: #3d3d3d; }
.node text.mark { font: bold 13px system-ui, sans-serif; }
.node.success rect { fill: #e3f3e6; stroke: #2e7d32; }
.node.success text.mark { fill: #1b5e20; }
.node.fail rect { fill: #fde8e8; stroke: #c62828; }
.node.fail text.mark { fill: #b71c1c; }
.node.running rect { stroke-dasharray: 5 3; }
.node.cut rect { stroke: #b45f06; stroke-width: 2.5px; }
.node text.cutmark { fill: #8a4500; font: bold 13px system-ui, sans-serif; }
.node.abandoned rect { fill: #eeeeee; stroke: #9e9e9e; stroke-dasharray: 3 3; }
.node.abandoned text, .node.abandoned text.mark, .node.abandoned text.note { fill: #555555; }
.node.query rect { fill: #e8eef7; stroke: #2b3a42; }
.node.selected rect { stroke: #0b57a4; stroke-width: 3.5px; }
.node:focus { outline: none; }
.node:focus rect { stroke: #0b57a4; stroke-width: 3.5px; }
`;

function svgElement(name, attributes = {}) {
  const element = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) element.setAttribute(k, v);
  return element;
}

function cut(text, length) {
  return text.length > length ? text.slice(0, length - 1) + '…' : text;
}

function statusName(node) {
  if (node.abandoned) return 'abandoned by the reverse step';
  if (node.status === 'success') return 'success';
  if (node.status === 'fail') return node.undefined ? 'failure (undefined)' : 'failure';
  return 'running';
}

function mark(node) {
  if (node.status === 'success') return '✓';
  if (node.status === 'fail') return '✗';
  return '…';
}

// The second line of a node: what the attempt found, after "try 2" on a
// retry and "again" on the run again of the reverse step.
function note(node) {
  if (node.id === 0) return node.status === 'success' ? 'yes' :
      node.status === 'fail' ? 'No' : '';
  const which = node.again ? 'again' : node.attempt > 1 ? 'try ' + node.attempt : '';
  let found = '';
  if (node.undefined) found = 'undefined predicate';
  else if (node.bindings.length) found = node.bindings.join(', ');
  else if (node.clause && node.clause.file) found = node.clause.file + ':' + node.clause.line;
  return which && found ? which + ': ' + found : which || found;
}

export class TreePane {
  // section: the pane's element; runTree(): runs the console's query as a
  // tree, false when it cannot. The button that opens and closes the pane
  // (#tree-toggle) goes into the page's header, after its title.
  constructor(section, { runTree }) {
    this.section = section;
    const toggle = document.createElement('button');
    toggle.id = 'tree-toggle';
    toggle.type = 'button';
    toggle.textContent = 'Search tree';
    toggle.title = 'Show or hide the search tree of the traced query';
    toggle.setAttribute('aria-controls', section.id);
    const title = document.querySelector('header h1');
    if (title) title.after(toggle);
    else section.before(toggle);
    this.toggle = toggle;
    this.runTree = runTree;
    this.model = new SearchTree();
    this.elements = new Map();  // node id -> its group
    this.edges = new Map();     // node id -> the path to it from its parent
    this.layoutOf = new Map();  // node id -> {x, y} as last laid out
    this.view = { k: 1, x: 0, y: 0 };
    this.follow = true;         // keep the newest node in sight
    this.selected = null;
    this.timer = null;
    this.lastDraw = 0;
    this.stats = { events: 0, batches: 0, drawMs: 0, drawnAt: 0, lastBatchAt: 0, ranMs: 0 };
    this.build();
    const open = localStorage.getItem('quarvel.tree') === 'open';
    this.setOpen(open);
    // Opened, the pane comes into sight (below a long page on a phone).
    toggle.onclick = () => {
      if (this.setOpen(this.section.hidden)) this.section.scrollIntoView({ block: 'nearest' });
    };
  }

  build() {
    const s = this.section;
    s.replaceChildren();
    const bar = document.createElement('div');
    bar.className = 'tree-bar';
    bar.setAttribute('role', 'toolbar');
    bar.setAttribute('aria-label', 'Search tree');
    const button = (text, title, action, label) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.dataset.action = text === '+' ? 'in' : text === '−' ? 'out' :
          text.toLowerCase().replace(/ .*/, '');
      b.textContent = text;
      b.title = title;
      if (label) b.setAttribute('aria-label', label);
      b.onclick = action;
      bar.append(b);
      return b;
    };
    const heading = document.createElement('h2');
    heading.id = 'tree-heading';
    heading.textContent = 'Search tree';
    bar.append(heading);
    this.runButton = button('Tree', 'Run the query on the console\'s line (or the last ' +
                            'one) traced without asking for keys, and draw its whole tree',
                            () => this.run());
    this.runButton.id = 'tree-run';
    button('+', 'Zoom in', () => this.zoomBy(1.25), 'Zoom in');
    button('−', 'Zoom out', () => this.zoomBy(0.8), 'Zoom out');
    button('Fit', 'The whole tree in view', () => this.fit(0));
    this.followButton = button('Follow', 'Keep the newest step in view',
                               () => this.setFollow(!this.follow));
    this.followButton.setAttribute('aria-pressed', 'true');
    button('Save SVG', 'Save the drawing as an SVG file', () => this.save());
    this.status = document.createElement('span');
    this.status.className = 'tree-status';
    this.status.setAttribute('role', 'status');
    this.status.textContent = 'Trace a query, or press Tree, to draw its search tree.';
    bar.append(this.status);

    const body = document.createElement('div');
    body.className = 'tree-body';
    this.svg = svgElement('svg', { class: 'tree-view', role: 'group',
                                   'aria-labelledby': 'tree-heading' });
    const style = svgElement('style');
    style.textContent = DRAWING_STYLE;
    this.zoomGroup = svgElement('g', { class: 'tree-zoom' });
    this.edgeGroup = svgElement('g', { class: 'edges' });
    this.nodeGroup = svgElement('g', { class: 'nodes' });
    this.zoomGroup.append(this.edgeGroup, this.nodeGroup);
    this.svg.append(style, this.zoomGroup);
    this.detail = document.createElement('div');
    this.detail.className = 'tree-detail';
    this.detail.setAttribute('aria-live', 'polite');
    this.detail.setAttribute('role', 'region');
    this.detail.setAttribute('aria-label', 'The node selected');
    this.detail.tabIndex = 0;
    body.append(this.svg, this.detail);

    const legend = document.createElement('p');
    legend.className = 'tree-legend';
    legend.innerHTML =
        '<span class="l-success">✓ success</span> <span class="l-fail">✗ failure</span> ' +
        '<span class="l-cut">✂ alternatives cut off</span> ' +
        '<span class="l-running">… running</span> ' +
        '<span class="l-abandoned">grey: left by the reverse step (P)</span>';
    s.append(bar, body, legend);
    this.clear();
    this.wireView();
  }

  setOpen(open) {
    this.section.hidden = !open;
    this.toggle.setAttribute('aria-expanded', String(open));
    localStorage.setItem('quarvel.tree', open ? 'open' : 'closed');
    if (open) this.draw();
    return open;
  }

  setFollow(on) {
    this.follow = on;
    this.followButton.setAttribute('aria-pressed', String(on));
    if (on && !this.fit(0.55)) this.reveal(this.model.latest);
  }

  run() {
    if (!this.runTree()) {
      this.status.textContent = 'Tree needs the interpreter waiting at ?- and a query ' +
                                'on the console\'s line (or one typed before).';
      return;
    }
    this.setFollow(true);
  }

  // A new session: no tree.
  reset() {
    this.model = new SearchTree();
    this.clear();
    this.status.textContent = 'Trace a query, or press Tree, to draw its search tree.';
  }

  clear() {
    this.elements.clear();
    this.edges.clear();
    this.layoutOf.clear();
    this.nodeGroup.replaceChildren();
    this.edgeGroup.replaceChildren();
    this.selected = null;
    this.detail.innerHTML = '<p>Select a node to see its goal, clause and bindings.</p>';
  }

  // A batch of port events from the worker.
  take(message) {
    const before = this.model.root;
    for (const e of message.events) this.model.event(e);
    if (this.model.root !== before) this.clear();
    if (message.capped) this.model.capped = true;
    this.stats.events += message.events.length;
    this.stats.batches++;
    this.stats.lastBatchAt = performance.now();
    if (message.final) this.stats.ranMs = message.ran;
    if (this.section.hidden) return;
    // While ports stream in, the page spends at most a fifth of its time
    // drawing; the last batch before a wait is drawn at once.
    const pause = Math.max(REDRAW_MS, 4 * this.stats.drawMs);
    if (message.final || performance.now() - this.lastDraw >= pause) {
      this.draw();
    } else if (!this.timer) {
      this.timer = setTimeout(() => this.draw(), pause - (performance.now() - this.lastDraw));
    }
  }

  draw() {
    if (this.timer) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    if (this.section.hidden) return;
    const start = performance.now();
    const model = this.model;
    if (model.structure) {
      for (const node of this.layout()) {
        if (this.elements.has(node.id)) this.place(node);
        else model.changed.add(node);
      }
      model.structure = false;
    }
    for (const node of model.changed) this.paint(node);
    model.changed.clear();
    const count = model.count;
    this.status.textContent = count === 0 ? 'No ports yet.' :
        count + (count === 1 ? ' attempt' : ' attempts') +
        (model.capped ? ' — the tree stopped at its cap (' + TREE_CAP + ' attempts, or ' +
                        'their ports); the query ran on without it' : '');
    this.section.classList.toggle('capped', model.capped);
    if (this.follow && !this.fit(0.55)) this.reveal(model.latest);
    const end = performance.now();
    this.lastDraw = end;
    this.stats.drawMs = end - start;
    this.stats.drawnAt = end;
  }

  // Lays the tree out again; the nodes that moved are placed anew.
  layout() {
    const root = hierarchy(this.model.root, (n) => n.children);
    tidyTree().nodeSize([NODE_WIDTH + GAP_X, NODE_HEIGHT + GAP_Y])
        .separation((a, b) => (a.parent === b.parent ? 1 : 1.15))(root);
    let left = Infinity;
    let right = -Infinity;
    let bottom = 0;
    const moved = [];
    root.each((d) => {
      left = Math.min(left, d.x);
      right = Math.max(right, d.x);
      bottom = Math.max(bottom, d.y);
      const before = this.layoutOf.get(d.data.id);
      if (!before || before.x !== d.x || before.y !== d.y) {
        this.layoutOf.set(d.data.id, { x: d.x, y: d.y });
        moved.push(d.data);
      }
    });
    this.bounds = { left: left - NODE_WIDTH / 2, right: right + NODE_WIDTH / 2,
                    top: 0, bottom: bottom + NODE_HEIGHT };
    return moved;
  }

  // Puts a node's group where the layout has it, with the edges to it
  // and to its children.
  place(node) {
    const g = this.elements.get(node.id);
    if (!g) return;
    const at = this.layoutOf.get(node.id);
    g.setAttribute('transform', `translate(${at.x - NODE_WIDTH / 2},${at.y})`);
    if (node.parent) this.paintEdge(node);
    for (const child of node.children)
      if (this.elements.has(child.id)) this.paintEdge(child);
  }

  // Draws one node as it now is, made the first time.
  paint(node) {
    if (!this.layoutOf.has(node.id)) return;
    let g = this.elements.get(node.id);
    if (!g) {
      g = svgElement('g', { tabindex: this.elements.size === 0 ? '0' : '-1',
                            role: 'button' });
      g.append(svgElement('rect', { width: NODE_WIDTH, height: NODE_HEIGHT }),
               svgElement('text', { class: 'mark', x: 7, y: 16 }),
               svgElement('text', { class: 'goal', x: 22, y: 16 }),
               svgElement('text', { class: 'note', x: 8, y: 31 }),
               svgElement('text', { class: 'cutmark', x: NODE_WIDTH - 20, y: 16 }),
               svgElement('title'));
      g.onclick = () => this.select(node, false);
      g.onkeydown = (e) => this.nodeKey(e, node);
      this.elements.set(node.id, g);
      this.nodeGroup.append(g);
      this.place(node);
    }
    const classes = ['node', node.abandoned ? 'abandoned' : node.status];
    if (node.id === 0) classes.push('query');
    if (node.cut) classes.push('cut');
    if (node === this.selected) classes.push('selected');
    g.setAttribute('class', classes.join(' '));
    g.dataset.id = node.id;
    g.dataset.port = node.port;
    g.dataset.goal = node.goal;
    g.dataset.status = node.status;
    g.dataset.attempt = node.attempt;
    if (node.exit !== null) g.dataset.exit = node.exit;
    if (node.cut) g.dataset.cut = '1';
    if (node.abandoned) g.dataset.abandoned = '1';
    const [, markText, goalText, noteText, cutText, title] = g.children;
    const query = node.id === 0;
    markText.textContent = query ? '' : mark(node);
    goalText.textContent = cut(query ? '?- ' + node.goal : node.goal,
                               query ? LABEL_CHARS + 4 : LABEL_CHARS);
    goalText.setAttribute('x', query ? 8 : 22);
    noteText.textContent = cut(note(node), 34);
    cutText.textContent = node.cut ? '✂' : '';
    // The whole goal, where the label is cut short, as the pointer rests.
    title.textContent = node.exit !== null && node.exit !== node.goal ?
        node.goal + '\n' + node.exit : node.goal;
    // The name begins with the text shown, as a name taken from it would.
    const shown = [markText, goalText, noteText, cutText].map((t) => t.textContent)
        .filter((t) => t).join(' ');
    g.setAttribute('aria-label', shown + '. ' + this.describe(node));
    if (node.parent) this.paintEdge(node);
  }

  paintEdge(node) {
    const from = this.layoutOf.get(node.parent.id);
    const at = this.layoutOf.get(node.id);
    if (!from || !at) return;
    let path = this.edges.get(node.id);
    if (!path) {
      path = svgElement('path');
      this.edges.set(node.id, path);
      this.edgeGroup.append(path);
    }
    const y0 = from.y + NODE_HEIGHT;
    const y1 = at.y;
    const middle = (y0 + y1) / 2;
    path.setAttribute('d', `M${from.x},${y0}C${from.x},${middle} ${at.x},${middle} ${at.x},${y1}`);
    path.setAttribute('class', node.abandoned ? 'edge abandoned' : 'edge');
  }

  describe(node) {
    if (node.id === 0) return 'Query ' + node.goal + ', ' + statusName(node);
    let text = node.goal + ', attempt ' + node.attempt + ', ' + statusName(node);
    if (node.cut) text += ', alternatives cut off';
    return text;
  }

  // The details of a node, beside the drawing.
  select(node, focus) {
    const previous = this.selected;
    this.selected = node;
    if (previous) this.paint(previous);
    this.paint(node);
    for (const g of this.elements.values()) g.setAttribute('tabindex', '-1');
    const g = this.elements.get(node.id);
    if (g) {
      g.setAttribute('tabindex', '0');
      if (focus) g.focus();
    }
    this.showDetail(node);
  }

  showDetail(node) {
    const d = this.detail;
    d.replaceChildren();
    const heading = document.createElement('h3');
    heading.textContent = node.id === 0 ? 'The query' :
        'Attempt ' + node.attempt + (node.again ? ' (run again by P)' :
                                     node.attempt > 1 ? ' (retry)' : '');
    const list = document.createElement('dl');
    const row = (term, value, code = true) => {
      const dt = document.createElement('dt');
      dt.textContent = term;
      const dd = document.createElement('dd');
      if (code) {
        const c = document.createElement('code');
        c.textContent = value;
        dd.append(c);
      } else {
        dd.textContent = value;
      }
      list.append(dt, dd);
    };
    row('Goal as called', node.goal);
    if (node.id !== 0) {
      row('As exited', node.exit === null ? 'did not exit' : node.exit, node.exit !== null);
      if (node.undefined) row('Clause used', 'none: the predicate has no clauses', false);
      else if (node.clause) {
        row(node.status === 'success' || node.status === 'running' ? 'Clause used' :
            'Last clause tried', node.clause.text);
        row('From', node.clause.file ? node.clause.file + ', line ' + node.clause.line :
            'not read from a file', false);
      } else {
        row('Clause used', node.status === 'success' ? 'a builtin' : 'none', false);
      }
      row('Bindings', node.bindings.length ? node.bindings.join('\n') : 'none',
          node.bindings.length > 0);
    }
    let outcome = statusName(node);
    if (node.cut) outcome += '; its remaining alternatives were cut off by a cut';
    row('Outcome', outcome, false);
    d.append(heading, list);
  }

  // Arrow keys walk the tree: up to the parent, down to the first child,
  // left and right along the siblings.
  nodeKey(event, node) {
    let next = null;
    const siblings = node.parent ? node.parent.children : [node];
    const at = siblings.indexOf(node);
    switch (event.key) {
      case 'ArrowUp': next = node.parent; break;
      case 'ArrowDown': next = node.children[0]; break;
      case 'ArrowLeft': next = siblings[at - 1]; break;
      case 'ArrowRight': next = siblings[at + 1]; break;
      case 'Enter':
      case ' ':
        this.select(node, true);
        event.preventDefault();
        return;
      case '+': this.zoomBy(1.25); return;
      case '-': this.zoomBy(0.8); return;
      default: return;
    }
    event.preventDefault();
    if (next && this.elements.has(next.id)) {
      this.select(next, true);
      this.setFollow(false);
      this.reveal(next);
    }
  }

  // Pan and zoom: the zoom group's transform.
  applyView() {
    const v = this.view;
    this.zoomGroup.setAttribute('transform', `translate(${v.x},${v.y}) scale(${v.k})`);
  }

  zoomAt(factor, px, py) {
    const v = this.view;
    const k = Math.min(3, Math.max(0.03, v.k * factor));
    v.x = px - (px - v.x) * (k / v.k);
    v.y = py - (py - v.y) * (k / v.k);
    v.k = k;
    this.applyView();
  }

  zoomBy(factor) {
    const box = this.svg.getBoundingClientRect();
    this.setFollow(false);
    this.zoomAt(factor, box.width / 2, box.height / 2);
  }

  // The whole tree in view, as large as it fits up to its full size. While
  // following, a tree that fits at no less than `smallest` of its size is
  // shown whole (the caller follows the newest node otherwise).
  fit(smallest) {
    if (!this.bounds) return false;
    const box = this.svg.getBoundingClientRect();
    if (!box.width) return false;
    const b = this.bounds;
    const width = b.right - b.left + 20;
    const height = b.bottom - b.top + 20;
    const k = Math.min(1, box.width / width, box.height / height);
    if (smallest && k < smallest) return false;
    this.view = { k, x: (box.width - (b.left + b.right) * k) / 2,
                  y: 10 * k + (box.height - height * k) / 2 };
    this.applyView();
    if (!smallest) this.setFollow(false);
    return true;
  }

  // Pans the least that puts node in sight.
  reveal(node) {
    if (!node) return;
    const at = this.layoutOf.get(node.id);
    if (!at) return;
    const box = this.svg.getBoundingClientRect();
    if (!box.width) return;
    const v = this.view;
    const x0 = (at.x - NODE_WIDTH / 2) * v.k + v.x;
    const x1 = (at.x + NODE_WIDTH / 2) * v.k + v.x;
    const y0 = at.y * v.k + v.y;
    const y1 = (at.y + NODE_HEIGHT) * v.k + v.y;
    const margin = 16;
    if (x0 < margin || x1 > box.width - margin)
      v.x = box.width / 2 - at.x * v.k;
    if (y0 < margin || y1 > box.height - margin)
      v.y = Math.min(margin, box.height / 2 - (at.y + NODE_HEIGHT / 2) * v.k);
    this.applyView();
  }

  wireView() {
    const svg = this.svg;
    const pointers = new Map();
    let moved = false;
    let pinch = null;
    svg.addEventListener('wheel', (e) => {
      e.preventDefault();
      const box = svg.getBoundingClientRect();
      this.setFollow(false);
      this.zoomAt(Math.exp(-e.deltaY * 0.0015), e.clientX - box.left, e.clientY - box.top);
    }, { passive: false });
    svg.addEventListener('pointerdown', (e) => {
      pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      moved = false;
      if (pointers.size === 2) {
        const [a, b] = [...pointers.values()];
        pinch = Math.hypot(a.x - b.x, a.y - b.y);
      }
    });
    svg.addEventListener('pointermove', (e) => {
      const last = pointers.get(e.pointerId);
      if (!last) return;
      const dx = e.clientX - last.x;
      const dy = e.clientY - last.y;
      if (!moved && Math.hypot(dx, dy) < 4) return;
      if (!moved) {
        moved = true;
        svg.setPointerCapture(e.pointerId);
        this.setFollow(false);
      }
      pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      if (pointers.size === 2 && pinch) {
        const [a, b] = [...pointers.values()];
        const distance = Math.hypot(a.x - b.x, a.y - b.y);
        const box = svg.getBoundingClientRect();
        this.zoomAt(distance / pinch, (a.x + b.x) / 2 - box.left, (a.y + b.y) / 2 - box.top);
        pinch = distance;
        return;
      }
      this.view.x += dx;
      this.view.y += dy;
      this.applyView();
    });
    const up = (e) => {
      pointers.delete(e.pointerId);
      if (pointers.size < 2) pinch = null;
    };
    svg.addEventListener('pointerup', up);
    svg.addEventListener('pointercancel', up);
    // A drag that began on a node is no click on it.
    svg.addEventListener('click', (e) => {
      if (!moved) return;
      e.stopPropagation();
      moved = false;
    }, true);
  }

  // The drawing as a standalone SVG file: the whole tree, at full size.
  svgText() {
    const b = this.bounds || { left: 0, right: NODE_WIDTH, top: 0, bottom: NODE_HEIGHT };
    const pad = 12;
    const width = Math.ceil(b.right - b.left + 2 * pad);
    const height = Math.ceil(b.bottom - b.top + 2 * pad);
    const copy = this.svg.cloneNode(true);
    copy.setAttribute('xmlns', SVG);
    copy.setAttribute('width', width);
    copy.setAttribute('height', height);
    copy.setAttribute('viewBox', `0 0 ${width} ${height}`);
    copy.removeAttribute('role');
    copy.removeAttribute('aria-labelledby');
    const title = document.createElementNS(SVG, 'title');
    title.textContent = 'Search tree of ?- ' + this.model.root.goal;
    copy.insertBefore(title, copy.firstChild);
    copy.querySelector('.tree-zoom').setAttribute('transform',
                                                  `translate(${pad - b.left},${pad - b.top})`);
    for (const g of copy.querySelectorAll('.node')) {
      g.removeAttribute('tabindex');
      g.removeAttribute('role');
    }
    return '<?xml version="1.0" encoding="UTF-8"?>\n' +
        new XMLSerializer().serializeToString(copy) + '\n';
  }

  // What a test reads: the counts and the times of the last drawing.
  testState() {
    return { attempts: this.model.count, capped: this.model.capped,
             open: !this.section.hidden, drawn: this.elements.size, ...this.stats };
  }

  save() {
    const url = URL.createObjectURL(new Blob([this.svgText()], { type: 'image/svg+xml' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = 'search-tree.svg';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
}
