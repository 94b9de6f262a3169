// The playground page: the console, the editor and the files, and the
// interpreter's worker behind them.
import '@xterm/xterm/css/xterm.css';
import * as ch from './channel.js';
import { Console } from './console.js';
import { FileStore } from './store.js';
import { makeEditor } from './editor.js';
import { readLink, makeLink, fileNameFault } from './link.js';
import { TreePane, TREE_CAP } from './tree.js';
import examples from 'examples';

const encoder = new TextEncoder();
const decoder = new TextDecoder();
const $ = (id) => document.getElementById(id);

// The bundle's files under their content-hashed names (build.mjs).
const assets = Object.assign({ worker: 'worker.js', checker: 'checker.js', quarvel: 'quarvel.js',
                               wasm: 'quarvel.wasm' },
                             JSON.parse(($('assets') || {}).textContent || '{}'));

// What a test or a curious person can read of the page's state.
const state = {
  phase: 'loading',  // loading, running, waiting, ended
  mode: 0,           // the input the interpreter waits for: 0 a line, 1 a key
  prompt: null,      // what it waits for: query, more, yesno, return, line, key
  waits: 0,          // how often it has waited for input in this session
  sessions: 0,
  status: null,      // the exit status of the last session
  error: null,       // the message of a runtime error
  readyMs: null,     // from the start of loading to the first prompt
  interruptible: false,  // the page can hand Ctrl-C to the interpreter
  reports: {},       // file name -> how often the worker reported it
  checks: 0,         // how many checks have come back
  text: () => term.text(),
  line: () => term.line,
  idle: () => term.idle(),
  cursorRow: () => term.term.buffer.active.cursorY,
  cols: () => term.term.cols,
  editorText: () => editor.text(),
  marks: () => currentMarks,
};
window.quarvel = state;

let store;
let term;
let editor;
let session = null;
let currentFile = null;  // name of the file in the editor
let tree;                // the search tree pane
let currentMarks = [];   // the markers shown in the editor
const consultErrors = new Map();  // file name -> parse errors of its last consult
const linkFiles = new Map();  // the files of a link's folder, not kept

function setStatus(text) {
  $('status').textContent = text;
}

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = !text;
}

// An action of a control: a failure shows as a message.
function act(what, fn) {
  return (...args) => Promise.resolve().then(() => fn(...args)).catch((e) => {
    showMessage(what + ' failed: ' + (e && e.message ? e.message : e));
  });
}

// ---- a session: one run of the interpreter in its worker

class Session {
  // `folder`: /work for the user's files, /link for a link's own.
  constructor(args, { query = null, folder = '/work', files } = {}) {
    this.buffers = ch.makeBuffers();
    this.inputHead = new Int32Array(this.buffers.input, 0, 4);
    this.inputData = new Uint8Array(this.buffers.input, ch.INPUT_HEADER);
    this.queue = [];
    this.query = query;
    this.folder = folder;
    this.live = true;
    this.flag = null;  // the interpreter's interrupt flag
    this.completions = [];  // resolvers of the completions asked for
    state.sessions++;
    state.waits = 0;
    state.phase = 'running';
    state.prompt = null;
    state.status = null;
    state.error = null;
    state.interruptible = false;
    setStatus('running');
    this.worker = new Worker(assets.worker);
    this.worker.onmessage = (event) => this.received(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.failed(event.message || 'the worker failed');
    };
    this.worker.postMessage({
      type: 'start',
      script: new URL(assets.quarvel, location.href).href,
      wasm: new URL(assets.wasm, location.href).href,
      args,
      folder,
      files: files || store.list().map((f) => ({ name: f.name, data: f.data })),
      input: this.buffers.input,
      output: this.buffers.output,
      treeCap: TREE_CAP,
    });
    this.timer = setInterval(() => this.drain(), 16);
    showControls();
  }

  drain() {
    const bytes = ch.drainOutput(this.buffers.output);
    if (bytes.length) term.write(bytes);
  }

  received(message) {
    if (!this.live) return;
    this.drain();
    switch (message.type) {
      case 'interrupt':
        this.flag = { words: new Int32Array(message.memory), index: message.index,
                      signal: message.signal };
        state.interruptible = true;
        break;
      case 'want':
        state.mode = message.mode;
        term.setMode(message.mode);
        state.phase = 'waiting';
        state.waits++;
        if (state.readyMs === null) {
          state.readyMs = Math.round(performance.now());
          console.log('ready to type after ' + state.readyMs + ' ms');
          // The checker's own module loads once the interpreter's has, so
          // as not to slow the first prompt.
          startChecker();
        }
        setStatus(message.mode === 1 ? 'waiting for a key' : 'waiting for input');
        this.waited(message.mode);
        this.deliver();
        break;
      case 'taken':
        this.deliver();
        break;
      case 'drain':
        break;
      case 'ports':
        tree.take(message);
        break;
      case 'files':
        act('Keeping a file', filesWritten)(message.changed, this.folder);
        break;
      case 'parse-error':
        noteParseError(message);
        break;
      case 'completions': {
        const resolve = this.completions.shift();
        if (resolve) resolve(message.names);
        break;
      }
      case 'exit':
        this.end();
        state.status = message.status;
        setStatus('ended with status ' + message.status);
        showControls();
        break;
      case 'error':
        this.failed(message.message);
        break;
    }
  }

  // What the interpreter waits for, read from its prompt once the console
  // shows it; a link's query or a line put aside goes on the line.
  async waited(mode) {
    const waits = state.waits;
    await term.settled();
    if (!this.live || waits !== state.waits) return;
    const prompt = term.promptText();
    state.prompt = mode === 1 ? 'key'
      : /\?-$/.test(prompt) ? 'query'
      : /More \?$/.test(prompt) ? 'more'
      : /\(y\/n\)$/.test(prompt) ? 'yesno'
      : /Press Return/.test(prompt) ? 'return' : 'line';
    if (state.prompt === 'query') {
      const text = this.query !== null ? this.query : putAside;
      this.query = null;
      putAside = null;
      // On the line, not run: what a link asks is done only when the user
      // presses Enter (no line end or other control key of the link's
      // text acts for them).
      if (text) term.setLine(text.replace(/[\x00-\x1f\x7f]+/g, ' '));
    }
    showControls();
  }

  failed(text) {
    if (!this.live) return;
    this.drain();
    this.end();
    state.error = text;
    setStatus('stopped by an error');
    showMessage('The interpreter stopped: ' + text +
                '. Restart starts it again; your files are kept.');
    term.notice('-- the interpreter stopped: ' + text + ' --');
    showControls();
  }

  send(kind, bytes, name) {
    if (!this.live) return false;
    const nameBytes = name ? encoder.encode(name) : new Uint8Array(0);
    if (nameBytes.length + bytes.length > ch.INPUT_SIZE) {
      showMessage(name + ' is too large to hand to the interpreter');
      return false;
    }
    this.queue.push({ kind, bytes, nameBytes });
    this.deliver();
    return true;
  }

  deliver() {
    if (!this.queue.length || Atomics.load(this.inputHead, ch.FULL) !== 0)
      return;
    const { kind, bytes, nameBytes } = this.queue.shift();
    this.inputData.set(nameBytes, 0);
    this.inputData.set(bytes, nameBytes.length);
    Atomics.store(this.inputHead, ch.KIND, kind);
    Atomics.store(this.inputHead, ch.LENGTH, nameBytes.length + bytes.length);
    Atomics.store(this.inputHead, ch.NAME_LENGTH, nameBytes.length);
    Atomics.store(this.inputHead, ch.FULL, 1);
    Atomics.notify(this.inputHead, ch.FULL);
    if (kind === ch.KEYS || kind === ch.END) {
      state.phase = 'running';
      state.prompt = null;
      setStatus('running');
      showControls();
    }
  }

  // The names Tab completes, from the interpreter while it waits.
  complete(prefix, inString) {
    if (!this.live || state.phase !== 'waiting') return Promise.resolve([]);
    return new Promise((resolve) => {
      this.completions.push(resolve);
      if (!this.send(ch.COMPLETE, encoder.encode((inString ? '"' : ' ') + prefix))) {
        this.completions.pop();
        resolve([]);
      }
    });
  }

  // Ctrl-C: the flag in the interpreter's memory, which it looks at where
  // it looks for the signal at a terminal; a read that waits is woken.
  interrupt() {
    if (!this.live || !this.flag) return;
    this.queue = this.queue.filter((m) => m.kind !== ch.KEYS);
    Atomics.store(this.flag.words, this.flag.index, this.flag.signal);
    Atomics.notify(this.inputHead, ch.FULL);
  }

  end() {
    this.live = false;
    clearInterval(this.timer);
    this.drain();
    this.worker.terminate();
    for (const resolve of this.completions) resolve([]);
    this.completions = [];
    state.phase = 'ended';
    state.prompt = null;
    term.ended();
  }

  // Ends the session at the user's word; `quietly` when a new one follows.
  stop(quietly) {
    if (!this.live) return;
    this.end();
    setStatus('ended');
    if (!quietly) term.notice('-- session ended: Run or Restart starts a new one --');
    showControls();
  }
}

let putAside = null;  // a line Consult put aside, for the next "?-"

function start(args = [], options = {}) {
  if (session) session.stop(true);
  showMessage('');
  term.reset();
  tree.reset();
  if (options.folder !== '/link') {
    linkFiles.clear();
    showFiles();
  }
  session = new Session(args, options);
  term.focus();
}

// ---- the controls and the hint: what can be done now

const HINTS = {
  loading: 'Loading the interpreter…',
  running: 'Running: Ctrl-C or Stop query abandons the query',
  query: 'Type a query and press Enter (Tab completes a name)',
  more: 'More ? y shows another answer, n (or Enter) stops',
  yesno: 'y or n, then Enter',
  return: 'Press Enter to go on',
  line: 'The program reads a line: type it and press Enter',
  key: 'The tracer waits for a key: Enter steps, s skips, a abandons, n ends tracing',
  ended: 'The session has ended: Run or Restart starts a new one',
};

function showControls() {
  const live = session && session.live;
  const waiting = live && state.phase === 'waiting';
  const atQuery = waiting && state.prompt === 'query';
  $('consult').disabled = !currentFile || !atQuery;
  $('run').disabled = !currentFile;
  $('interrupt').disabled = !live || !state.interruptible || atQuery;
  $('stop').disabled = !live;
  const answers = waiting && (state.prompt === 'more' || state.prompt === 'yesno');
  $('answers').hidden = !answers;
  const kind = !session ? 'loading' : !live ? 'ended'
    : state.phase === 'running' ? 'running' : state.prompt || 'running';
  const hint = HINTS[kind];
  if ($('hint').textContent !== hint) $('hint').textContent = hint;
  placeCursorHint(live && waiting ? CURSOR_HINTS[state.prompt] : null);
}

// The short form beside the cursor's row.
const CURSOR_HINTS = {
  query: 'a query', more: 'y or n', yesno: 'y or n', return: 'Enter',
  line: 'a line', key: 'a key for the tracer',
};

function placeCursorHint(text) {
  const float = $('cursor-hint');
  const row = text && term ? term.cursorRow() : null;
  if (!row) {
    float.hidden = true;
    return;
  }
  const parent = $('terminal').getBoundingClientRect();
  float.textContent = text;
  float.style.top = (row.top - parent.top) + 'px';
  float.style.lineHeight = row.height + 'px';
  float.hidden = false;
}

// A line typed at the console; one typed at the prompt is the query a
// link offers to carry.
function typedLine(line, prompt) {
  const query = line.replace(/\n$/, '').trim();
  if (prompt.endsWith('?-') && query) $('query').value = query.replace(/\s*\n\s*/g, ' ');
  if (session) session.send(ch.KEYS, encoder.encode(line));
}

function answer(text) {
  if (!session || !session.live || $('answers').hidden) return;
  term.setLine(text);
  term.typed('\r');
  term.focus();
}

// ---- files

// Files the program wrote: kept, listed, and shown in the editor when it
// has no changes of the user's. A link's folder keeps its files apart.
async function filesWritten(changed, folder) {
  for (const { name, data } of changed) {
    state.reports[name] = (state.reports[name] || 0) + 1;
    if (folder === '/link') {
      if (data) linkFiles.set(name, { name, data, written: true });
      else linkFiles.delete(name);
      continue;
    }
    if (data) await store.put(name, data, true);
    else await store.remove(name);
    if (name === currentFile && !editor.changed()) {
      if (data) editor.load(decoder.decode(data));
      else openFile(null);
    }
  }
  showFiles();
}

function fileItem(file, kept) {
  const item = document.createElement('li');
  item.dataset.name = file.name;
  if (kept) {
    const open = document.createElement('button');
    open.className = 'name';
    open.textContent = file.name;
    open.setAttribute('aria-label', 'Open ' + file.name + ' in the editor');
    open.onclick = () => openFile(file.name);
    item.append(open);
  } else {
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = file.name;
    item.append(name);
  }
  const size = document.createElement('span');
  size.className = 'size';
  size.textContent = file.data.length + ' bytes';
  item.append(size);
  if (file.written) {
    const mark = document.createElement('span');
    mark.className = 'written';
    mark.textContent = 'written by the program';
    item.append(mark);
  }
  // The link's address is made at the click, from the file as it is
  // then, and given up a minute later, when the download has its data.
  const link = document.createElement('a');
  link.className = 'download';
  link.href = '#';
  link.download = file.name;
  link.textContent = 'download';
  link.setAttribute('aria-label', 'Download ' + file.name);
  link.onclick = () => {
    const now = kept ? store.get(file.name) : linkFiles.get(file.name);
    if (!now) return false;
    const url = URL.createObjectURL(new Blob([now.data]));
    link.href = url;
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    return true;
  };
  item.append(link);
  if (kept) {
    const remove = document.createElement('button');
    remove.className = 'remove';
    remove.textContent = 'delete';
    remove.setAttribute('aria-label', 'Delete ' + file.name);
    remove.onclick = act('Deleting ' + file.name, () => deleteFile(file.name));
    item.append(remove);
  }
  return item;
}

// The file list: open, download, delete.
function showFiles() {
  if (!store) return;
  const list = $('files');
  list.replaceChildren();
  const select = $('file-select');
  select.replaceChildren();
  for (const file of store.list()) {
    list.append(fileItem(file, true));
    const option = document.createElement('option');
    option.value = option.textContent = file.name;
    select.append(option);
  }
  if (currentFile) select.value = currentFile;
  $('link-files').replaceChildren(...[...linkFiles.values()].map((f) => fileItem(f, false)));
  $('link-files-box').hidden = linkFiles.size === 0;
}

function openFile(name) {
  if (currentFile && editor.changed() && name !== currentFile &&
      !confirm(currentFile + ' has changes that are not saved. Open ' +
               name + ' all the same?')) {
    $('file-select').value = currentFile;
    return;
  }
  currentFile = name;
  const file = name ? store.get(name) : null;
  editor.load(file ? decoder.decode(file.data) : '');
  $('file-name').textContent = name || 'no file';
  $('file-select').value = name || '';
  localStorage.setItem('quarvel.open', name || '');
  showMarks();
  showControls();
}

async function saveFile() {
  if (!currentFile) return;
  const data = encoder.encode(editor.text());
  await store.put(currentFile, data, false);
  editor.saved();
  if (session) session.send(ch.WRITE_FILE, data, currentFile);
  showFiles();
}

async function newFile() {
  const name = prompt('Name of the new file:', 'mine.pl');
  if (name === null) return;
  const fault = fileNameFault(name);
  if (fault) {
    showMessage('That name cannot be used: ' + fault + '.');
    return;
  }
  if (!store.get(name)) {
    await store.put(name, new Uint8Array(0), false);
    if (session) session.send(ch.WRITE_FILE, new Uint8Array(0), name);
  }
  showFiles();
  openFile(name);
}

async function deleteFile(name) {
  if (!confirm('Delete ' + name + ' from the page\'s storage?')) return;
  await store.remove(name);
  if (session) session.send(ch.DELETE_FILE, new Uint8Array(0), name);
  if (name === currentFile) {
    currentFile = null;
    openFile(null);
  }
  showFiles();
}

async function openExample(name) {
  const data = examples.get(name);
  const mine = store.get(name);
  const same = mine && decoder.decode(mine.data) === decoder.decode(data);
  if (mine && !same && !confirm('Replace your ' + name + ' with the example?')) {
    openFile(name);
    return;
  }
  await store.put(name, data, false);
  if (session) session.send(ch.WRITE_FILE, data, name);
  showFiles();
  if (currentFile === name) {
    editor.load(decoder.decode(data));
  } else {
    openFile(name);
  }
}

// ---- running a file: afresh, or consulted into the session

// Run: a fresh session that consults the file in the editor.
async function runFile() {
  if (!currentFile) return;
  await saveFile();
  consultErrors.delete(currentFile);
  showMarks();
  start([currentFile]);
}

// Consult: adds the file's clauses to the session, typed at "?-"; what
// was on the line comes back at the next "?-".
async function consultFile() {
  if (!currentFile || !session || !session.live || state.prompt !== 'query') return;
  await saveFile();
  if (!session.live || state.prompt !== 'query') return;
  if (fileNameFault(currentFile)) {
    showMessage('A file of that name cannot be consulted from here.');
    return;
  }
  const line = term.line.trim();
  if (term.held.length) return;
  putAside = line || null;
  consultErrors.delete(currentFile);
  showMarks();
  term.setLine('(consult "' + currentFile + '")');
  term.typed('\r');
  term.focus();
}

function noteParseError({ name, line, message }) {
  if (!consultErrors.has(name)) consultErrors.set(name, []);
  consultErrors.get(name).push({ line, message: 'Parse error: ' + message, severity: 'error',
                                 source: 'consult' });
  if (name === currentFile) showMarks();
}

function showMarks() {
  const checked = checks.name === currentFile ? checks.list : [];
  currentMarks = [...checked, ...(consultErrors.get(currentFile) || [])];
  editor.mark(currentMarks);
}

// ---- the checker: the file in the editor checked as the user types, in
// a worker of its own (a second instance of the module)

const checks = { worker: null, asked: 0, name: null, list: [], timer: null };

function startChecker() {
  if (checks.worker) return;
  checks.worker = new Worker(assets.checker);
  checks.worker.onmessage = (event) => {
    const { id, name, list } = event.data;
    if (id !== checks.asked || name !== currentFile) return;
    checks.name = name;
    checks.list = (list || []).map((d) => ({ ...d, source: 'checker' }));
    state.checks++;
    showMarks();
  };
  checks.worker.onerror = (event) => {
    event.preventDefault();
    checks.worker = null;  // no markers then; the page goes on
  };
  checks.worker.postMessage({ type: 'start',
                              script: new URL(assets.quarvel, location.href).href,
                              wasm: new URL(assets.wasm, location.href).href });
  checkSoon();
}

// The file is checked a moment after the last key.
function checkSoon() {
  clearTimeout(checks.timer);
  checks.timer = setTimeout(() => {
    if (!checks.worker || !currentFile) return;
    const files = store.list().filter((f) => f.name !== currentFile)
      .map((f) => ({ name: f.name, data: f.data }));
    checks.worker.postMessage({ type: 'check', id: ++checks.asked, name: currentFile,
                                text: editor.text(), files });
  }, 250);
}

// ---- links

async function shareLink() {
  if (!currentFile) return;
  const url = await makeLink(location.href, currentFile, editor.text(),
                             $('query').value.trim());
  $('link').value = url;
  $('link').hidden = false;
  $('link').select();
  try {
    await navigator.clipboard.writeText(url);
    setStatus('link copied');
  } catch (e) {
    setStatus('link ready to copy');
  }
}

// The files every session reads at its start: a link's program never
// takes their names, or opening a link once would change every later visit.
const STARTUP_FILES = new Set(['quarvel.inf', 'quarvel.ini', 'query.ini']);

// `name`, or name-2, name-3, ... (before the extension): the first that
// is no start-up file and is free or already holds `data`.
function freeName(name, data) {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const ext = dot > 0 ? name.slice(dot) : '';
  for (let n = 1; ; n++) {
    const candidate = n === 1 ? name : stem + '-' + n + ext;
    if (STARTUP_FILES.has(candidate)) continue;
    const file = store.get(candidate);
    if (!file || decoder.decode(file.data) === decoder.decode(data)) return candidate;
  }
}

// A link's program is kept in the page's storage under its name (a
// different file of the user's of that name is replaced only when the
// visitor agrees, and is otherwise left alone beside a new name), and runs
// in a folder of its own: the default start-up files and the program, so
// that what its query writes touches none of the user's files.
async function openLink(link) {
  const data = encoder.encode(link.program);
  let name = link.name;
  const mine = store.get(name);
  if (STARTUP_FILES.has(name) || (mine && decoder.decode(mine.data) !== link.program &&
      !confirm('The link carries a program named ' + name + ', and you have a different ' +
               name + '. Replace yours with it? (Cancel keeps yours and the link\'s ' +
               'program under another name.)'))) {
    name = freeName(name, data);
  }
  await store.put(name, data, false);
  const files = [...STARTUP_FILES].filter((n) => examples.has(n))
    .map((n) => ({ name: n, data: examples.get(n) }));
  files.push({ name, data });
  showFiles();
  return { name, files };
}

// The tree pane's Tree action: the query on the console's line, or else
// the last one typed, runs as a tree (traced without asking for keys).
function runTree() {
  const lines = term.text();
  const last = lines.length ? lines[lines.length - 1] : '';
  if (!session || !session.live || state.phase !== 'waiting' || state.mode !== 0 ||
      !last.startsWith('?-'))
    return false;
  const typed = term.line.trim() !== '';
  const query = typed ? '' : term.history[term.history.length - 1] || '';
  if (!typed && !query) return false;
  session.send(ch.TREE, new Uint8Array(0));
  term.typed(query + '\r');
  term.focus();
  return true;
}

// ---- start-up

function leaveConsole() {
  const target = [...document.querySelectorAll('#terminal .bar button')]
    .find((b) => !b.disabled && b.offsetParent !== null);
  (target || $('run')).focus();
}

async function main() {
  if (!window.crossOriginIsolated) {
    showMessage('This page needs cross-origin isolation to hand keys to the ' +
                'interpreter: serve it with the headers ' +
                'Cross-Origin-Opener-Policy: same-origin and ' +
                'Cross-Origin-Embedder-Policy: require-corp (web/serve.mjs ' +
                'does), or over https, where its service worker adds them.');
    setStatus('not isolated');
    return;
  }
  term = new Console($('console'), {
    onLine: typedLine,
    onKey: (key) => session && session.send(ch.KEYS, encoder.encode(key)),
    onEnd: () => session && session.send(ch.END, new Uint8Array(0)),
    onInterrupt: () => session && session.interrupt(),
    onComplete: (prefix, inString) => (session ? session.complete(prefix, inString)
                                               : Promise.resolve([])),
    onLeave: leaveConsole,
    // The hint beside the cursor goes once something is typed.
    onEdit: (length) => {
      if (length > 0) $('cursor-hint').hidden = true;
    },
    onSearch: (text, found) => {
      $('hint').textContent = text === null ? '' : 'Search of the history' +
        (found === false ? ' (not found)' : '') + ': ' + text;
      if (text === null) showControls();
    },
  });
  tree = new TreePane($('tree-pane'), { runTree });
  state.tree = () => tree.testState();
  showControls();
  store = await FileStore.open(examples);
  editor = makeEditor($('editor'), {
    onSave: act('Saving', saveFile),
    onChange: (changed) => $('file-name').classList.toggle('changed', changed),
    onEdit: checkSoon,
  });

  const exampleMenu = $('examples');
  for (const name of examples.keys()) {
    const option = document.createElement('option');
    option.value = option.textContent = name;
    exampleMenu.append(option);
  }
  exampleMenu.onchange = act('Opening the example', async () => {
    const name = exampleMenu.value;
    exampleMenu.value = '';
    if (name) await openExample(name);
  });
  $('file-select').onchange = () => openFile($('file-select').value);
  $('save').onclick = act('Saving', saveFile);
  $('new').onclick = act('Making the file', newFile);
  $('run').onclick = act('Running the file', runFile);
  $('consult').onclick = act('Consulting', consultFile);
  $('interrupt').onclick = () => {
    if (session) session.interrupt();
    term.focus();
  };
  $('stop').onclick = () => session && session.stop();
  $('restart').onclick = () => start();
  $('share').onclick = act('Making the link', shareLink);
  $('yes').onclick = () => answer('y');
  $('no').onclick = () => answer('n');
  for (const example of document.querySelectorAll('#welcome .example')) {
    example.onclick = () => {
      if (session && session.live && state.prompt === 'query') term.setLine(example.textContent);
      term.focus();
    };
  }
  $('welcome-close').onclick = () => {
    $('welcome').hidden = true;
    localStorage.setItem('quarvel.welcomed', '1');
    term.focus();
  };
  if (!localStorage.getItem('quarvel.welcomed')) $('welcome').hidden = false;

  // A link is read once: its hash goes from the address, so that a reload
  // does not apply it again over what the user did since.
  const link = await readLink(location.href);
  if (link) history.replaceState(null, '', location.pathname + location.search);
  const opened = link && !link.fault ? await openLink(link) : null;
  showFiles();
  const last = localStorage.getItem('quarvel.open');
  const first = [opened && opened.name, last, 'family.pl'].find((n) => n && store.get(n));
  openFile(first || (store.list()[0] || {}).name || null);
  if (opened) {
    $('query').value = link.query || '';
    setStatus('a link: its own folder');
    start([opened.name], { query: link.query || null, folder: '/link', files: opened.files });
    showMessage('This link runs in a folder of its own: what it writes is listed under ' +
                '"The link\'s folder" and not kept. Its program is kept as ' + opened.name +
                '; Run starts a session with your files.');
  } else {
    start();
    if (link && link.fault) showMessage('The link was not opened: ' + link.fault + '.');
  }
}

main().catch((e) => {
  showMessage('The page could not start: ' + (e && e.message ? e.message : e));
});
