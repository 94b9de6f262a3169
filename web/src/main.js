// The playground page: the console, the editor and the files, and the
// interpreter's worker behind them.
import '@xterm/xterm/css/xterm.css';
import * as ch from './channel.js';
import { Console } from './console.js';
import { FileStore } from './store.js';
import { makeEditor } from './editor.js';
import { readLink, makeLink } from './link.js';
import { TreePane, TREE_CAP } from './tree.js';
import examples from 'examples';

const encoder = new TextEncoder();
const decoder = new TextDecoder();
const $ = (id) => document.getElementById(id);

// What a test or a curious person can read of the page's state.
const state = {
  phase: 'loading',  // loading, running, waiting, ended
  mode: 0,           // the input the interpreter waits for: 0 a line, 1 a key
  waits: 0,          // how often it has waited for input in this session
  sessions: 0,
  status: null,      // the exit status of the last session
  error: null,       // the message of a runtime error
  readyMs: null,     // from the start of loading to the first prompt
  text: () => term.text(),
  editorText: () => editor.text(),
};
window.quarvel = state;

let store;
let term;
let editor;
let session = null;
let currentFile = null;  // name of the file in the editor
let tree;                // the search tree pane

function setStatus(text) {
  $('status').textContent = text;
}

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = !text;
}

// One run of the interpreter in its worker.
class Session {
  constructor(args, query) {
    this.buffers = ch.makeBuffers();
    this.inputHead = new Int32Array(this.buffers.input, 0, 4);
    this.inputData = new Uint8Array(this.buffers.input, ch.INPUT_HEADER);
    this.queue = [];
    this.query = query;
    this.live = true;
    state.sessions++;
    state.waits = 0;
    state.phase = 'running';
    state.status = null;
    state.error = null;
    setStatus('running');
    $('stop').disabled = false;
    this.worker = new Worker('worker.js');
    this.worker.onmessage = (event) => this.received(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.failed(event.message || 'the worker failed');
    };
    const files = store.list().map((f) => ({ name: f.name, data: f.data }));
    this.worker.postMessage({
      type: 'start',
      script: new URL('quarvel.js', location.href).href,
      args,
      files,
      input: this.buffers.input,
      output: this.buffers.output,
      treeCap: TREE_CAP,
    });
    this.timer = setInterval(() => this.drain(), 16);
  }

  drain() {
    const bytes = ch.drainOutput(this.buffers.output);
    if (bytes.length) term.write(bytes);
  }

  received(message) {
    if (!this.live) return;
    this.drain();
    switch (message.type) {
      case 'want':
        state.mode = message.mode;
        term.setMode(message.mode);
        state.phase = 'waiting';
        state.waits++;
        if (state.readyMs === null) {
          state.readyMs = Math.round(performance.now());
          console.log('ready to type after ' + state.readyMs + ' ms');
        }
        setStatus(message.mode === 1 ? 'waiting for a key' : 'waiting for input');
        if (this.query && message.mode === 0) {
          const query = this.query;
          this.query = null;
          // On the line, not run: what a link asks is done only when the
          // user presses Enter (no line end or other control key of the
          // link's text acts for them).
          term.typed(query.replace(/[\x00-\x1f\x7f]+/g, ' '));
        }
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
        filesWritten(message.changed);
        break;
      case 'exit':
        this.end();
        state.status = message.status;
        setStatus('ended with status ' + message.status);
        break;
      case 'error':
        this.failed(message.message);
        break;
    }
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
  }

  send(kind, bytes, name) {
    if (!this.live) return;
    const nameBytes = name ? encoder.encode(name) : new Uint8Array(0);
    if (nameBytes.length + bytes.length > ch.INPUT_SIZE) {
      showMessage(name + ' is too large to hand to the interpreter');
      return;
    }
    this.queue.push({ kind, bytes, nameBytes });
    this.deliver();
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
      setStatus('running');
    }
  }

  end() {
    this.live = false;
    $('stop').disabled = true;
    clearInterval(this.timer);
    this.drain();
    this.worker.terminate();
    state.phase = 'ended';
  }

  stop() {
    if (!this.live) return;
    this.end();
    setStatus('stopped');
    term.notice('-- stopped --');
  }
}

function start(args = [], query = null) {
  if (session) session.stop();
  showMessage('');
  term.reset();
  tree.reset();
  session = new Session(args, query);
  term.focus();
}

// A line typed at the console; one typed at the prompt is the query a
// link offers to carry.
function typedLine(line, prompt) {
  const query = line.replace(/\n$/, '').trim();
  if (prompt.endsWith('?-') && query) $('query').value = query;
  if (session) session.send(ch.KEYS, encoder.encode(line));
}

// Files the program wrote: kept, listed, and shown in the editor when it
// has no changes of the user's.
async function filesWritten(changed) {
  for (const { name, data } of changed) {
    if (data) await store.put(name, data, true);
    else await store.remove(name);
    if (name === currentFile && !editor.changed()) {
      if (data) editor.load(decoder.decode(data));
      else openFile(null);
    }
  }
  showFiles();
}

// The file list: open, download, delete.
function showFiles() {
  const list = $('files');
  list.replaceChildren();
  const select = $('file-select');
  select.replaceChildren();
  for (const file of store.list()) {
    const item = document.createElement('li');
    item.dataset.name = file.name;
    const open = document.createElement('button');
    open.className = 'name';
    open.textContent = file.name;
    open.title = 'Open in the editor';
    open.onclick = () => openFile(file.name);
    const size = document.createElement('span');
    size.className = 'size';
    size.textContent = file.data.length + ' bytes';
    item.append(open, size);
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
    link.onclick = () => {
      const now = store.get(file.name);
      if (!now) return false;
      const url = URL.createObjectURL(new Blob([now.data]));
      link.href = url;
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      return true;
    };
    const remove = document.createElement('button');
    remove.className = 'remove';
    remove.textContent = 'delete';
    remove.onclick = () => deleteFile(file.name);
    item.append(link, remove);
    list.append(item);
    const option = document.createElement('option');
    option.value = option.textContent = file.name;
    select.append(option);
  }
  if (currentFile) select.value = currentFile;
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
  if (!name) return;
  if (name.includes('/') || name.startsWith('.')) {
    showMessage('A file name has no "/" and does not start with "."');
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

// Consult: saves the file and types the consult at the prompt.
async function consultFile() {
  if (!currentFile) return;
  await saveFile();
  if (session && session.live && state.phase === 'waiting' &&
      state.mode === 0 && term.line === '') {
    term.typed('(consult "' + currentFile + '")\r');
  }
  term.focus();
}

async function shareLink() {
  if (!currentFile) return;
  const url = await makeLink(location.href, currentFile, editor.text(),
                             $('query').value.trim());
  history.replaceState(null, '', url);
  $('link').value = url;
  $('link').hidden = false;
  $('link').select();
  try {
    await navigator.clipboard.writeText(url);
    setStatus('link copied');
  } catch (e) {
    setStatus('link in the address bar');
  }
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
  });
  tree = new TreePane($('tree-pane'), { runTree });
  state.tree = () => tree.testState();
  store = await FileStore.open(examples);
  editor = makeEditor($('editor'), {
    onSave: saveFile,
    onChange: (changed) => $('file-name').classList.toggle('changed', changed),
  });

  const exampleMenu = $('examples');
  for (const name of examples.keys()) {
    const option = document.createElement('option');
    option.value = option.textContent = name;
    exampleMenu.append(option);
  }
  exampleMenu.onchange = () => {
    if (exampleMenu.value) openExample(exampleMenu.value);
    exampleMenu.value = '';
  };
  $('file-select').onchange = () => openFile($('file-select').value);
  $('save').onclick = saveFile;
  $('new').onclick = newFile;
  $('consult').onclick = consultFile;
  $('stop').onclick = () => session && session.stop();
  $('restart').onclick = () => start();
  $('share').onclick = shareLink;

  // A link's program is kept under its name, or beside a different file
  // of the user's of that name, never over it.
  const link = await readLink(location.href);
  if (link) {
    const data = encoder.encode(link.program);
    link.name = freeName(link.name, data);
    await store.put(link.name, data, false);
  }
  showFiles();
  const last = localStorage.getItem('quarvel.open');
  const first = [link && link.name, last, 'family.pl'].find((n) => n && store.get(n));
  openFile(first || (store.list()[0] || {}).name || null);
  if (link) {
    $('query').value = link.query || '';
    start([link.name], link.query || null);
  } else {
    start();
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

main().catch((e) => {
  showMessage('The page could not start: ' + (e && e.message ? e.message : e));
});
