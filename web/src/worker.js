// The interpreter's worker: runs the WebAssembly build of the interpreter
// in the folder /work, whose files are the user's. Standard input blocks in
// Atomics.wait on the input mailbox, so the interpreter reads its keyboard
// as at a terminal and needs no change; standard output and standard error
// go to the output ring byte for byte. Before each wait the worker tells
// the page what kind of input the interpreter wants (a line, or one key)
// and which files the program has written since the last wait.
import * as ch from './channel.js';
import { PortEvents } from './treeports.js';

const FOLDER = '/work';
const decoder = new TextDecoder();

let inputHead, inputData, outputHead, outputRing;
let FS = null;
let mode = 0;              // 0: a line is wanted; 1: one key
let pending = new Uint8Array(0);  // keys taken from the mailbox, not yet read
let pendingAt = 0;
let endPending = false;    // the end of input is next
const dirty = new Set();   // files of /work written since the last report
let applying = false;      // the page's own write: not the program's
let lastReport = 0;        // performance.now() of the last report
let finished = false;
let ports = null;          // the search tree's port events (treeports.js)

function post(message, transfer) {
  self.postMessage(message, transfer || []);
}

function writeOutput(bytes) {
  let at = 0;
  while (at < bytes.length) {
    const written = Atomics.load(outputHead, ch.WRITTEN);
    const taken = Atomics.load(outputHead, ch.TAKEN);
    const room = ch.OUTPUT_SIZE - ((written - taken) >>> 0);
    if (room === 0) {
      // The page has not drained the ring: wait until it does.
      post({ type: 'drain' });
      Atomics.wait(outputHead, ch.TAKEN, taken, 1000);
      continue;
    }
    const count = Math.min(room, bytes.length - at);
    for (let i = 0; i < count; i++)
      outputRing[(written + i) & (ch.OUTPUT_SIZE - 1)] = bytes[at + i];
    Atomics.store(outputHead, ch.WRITTEN, (written + count) | 0);
    at += count;
  }
}

function inFolder(path) {
  return !applying && typeof path === 'string' && path.startsWith(FOLDER + '/') &&
      path.indexOf('/', FOLDER.length + 1) < 0;
}

// The files written since the last report, with their contents; files
// removed are reported with data null.
function reportFiles() {
  if (!FS || dirty.size === 0) return;
  const changed = [];
  const transfer = [];
  for (const path of dirty) {
    const name = path.slice(FOLDER.length + 1);
    let data = null;
    try {
      if (FS.isFile(FS.stat(path).mode)) data = FS.readFile(path);
    } catch (e) {
      data = null;
    }
    changed.push({ name, data });
    if (data) transfer.push(data.buffer);
  }
  dirty.clear();
  lastReport = performance.now();
  post({ type: 'files', changed }, transfer);
}

// Applies a file the page sends while the interpreter runs.
function applyFile(kind, bytes, nameLength) {
  const name = decoder.decode(bytes.subarray(0, nameLength));
  if (!name || name.includes('/')) return;
  const path = FOLDER + '/' + name;
  applying = true;
  try {
    if (kind === ch.WRITE_FILE) FS.writeFile(path, bytes.slice(nameLength));
    else FS.unlink(path);
  } catch (e) {
    // a file that is not there cannot be deleted: nothing to do
  }
  applying = false;
}

// Blocks until the page sends keys or the end of input; files the page
// sends meanwhile are written at once. The page hears of the wait once.
function waitForInput() {
  let announced = false;
  for (;;) {
    if (Atomics.load(inputHead, ch.FULL) === 0) {
      if (!announced) {
        reportFiles();
        ports.flush(true);
        post({ type: 'want', mode });
        announced = true;
      }
      while (Atomics.load(inputHead, ch.FULL) === 0)
        Atomics.wait(inputHead, ch.FULL, 0);
    }
    const kind = Atomics.load(inputHead, ch.KIND);
    const length = Atomics.load(inputHead, ch.LENGTH);
    const nameLength = Atomics.load(inputHead, ch.NAME_LENGTH);
    const bytes = inputData.slice(0, length);
    Atomics.store(inputHead, ch.FULL, 0);
    post({ type: 'taken' });
    if (kind === ch.KEYS && length > 0) {
      pending = bytes;
      pendingAt = 0;
      return;
    }
    if (kind === ch.END) {
      endPending = true;
      return;
    }
    if (kind === ch.WRITE_FILE || kind === ch.DELETE_FILE)
      applyFile(kind, bytes, nameLength);
    if (kind === ch.TREE) ports.treeNext = true;
  }
}

function readInput(stream, buffer, offset, length) {
  if (length === 0) return 0;
  if (pendingAt >= pending.length && !endPending) waitForInput();
  if (pendingAt >= pending.length) {
    endPending = false;  // the end of input is read once, as at a terminal
    return 0;
  }
  const count = Math.min(length, pending.length - pendingAt);
  buffer.set(pending.subarray(pendingAt, pendingAt + count), offset);
  pendingAt += count;
  return count;
}

function writeStream(stream, buffer, offset, length) {
  writeOutput(buffer.subarray(offset, offset + length));
  return length;
}

// Standard input and output become devices of ours: not terminals (the
// interpreter then echoes nothing itself), reading and writing whole
// buffers at a time.
function takeStandardStreams() {
  FS.init(() => null, () => {}, () => {});
  const input = FS.getStream(0);
  input.stream_ops = Object.assign({}, input.stream_ops, { read: readInput });
  for (const fd of [1, 2]) {
    const output = FS.getStream(fd);
    output.stream_ops = Object.assign({}, output.stream_ops,
                                      { write: writeStream });
  }
}

// Notes every file of /work the program opens for writing, writes, renames
// or removes, so that the page can keep it.
function watchFolder() {
  const open = FS.open;
  FS.open = function (path, flags, ...rest) {
    const stream = open.call(FS, path, flags, ...rest);
    if (typeof flags === 'string' ? flags !== 'r' : (flags & 3) !== 0) {
      if (inFolder(stream.path)) dirty.add(stream.path);
    }
    return stream;
  };
  // A file closed is reported at once, and files being written at most
  // once a second, so that Stop loses little of what a program wrote.
  const write = FS.write;
  FS.write = function (stream, ...rest) {
    if (inFolder(stream.path)) dirty.add(stream.path);
    const result = write.call(FS, stream, ...rest);
    if (dirty.size && performance.now() - lastReport > 1000) reportFiles();
    return result;
  };
  const close = FS.close;
  FS.close = function (stream) {
    const result = close.call(FS, stream);
    if (dirty.has(stream.path)) reportFiles();
    return result;
  };
  const unlink = FS.unlink;
  FS.unlink = function (path) {
    const result = unlink.call(FS, path);
    const full = absolute(path);
    if (inFolder(full)) dirty.add(full);
    return result;
  };
  const rename = FS.rename;
  FS.rename = function (from, to) {
    const result = rename.call(FS, from, to);
    for (const p of [absolute(from), absolute(to)])
      if (inFolder(p)) dirty.add(p);
    return result;
  };
}

function absolute(path) {
  return path.startsWith('/') ? path : FOLDER + '/' + path;
}

function finish(message) {
  if (finished) return;
  finished = true;
  try {
    reportFiles();
    if (ports) ports.flush(true);
  } catch (e) {
    // the report is lost with the runtime; the message below still goes
  }
  post(message);
}

function describe(what) {
  if (what instanceof Error) return what.message || String(what);
  return String(what);
}

self.addEventListener('error', (event) => {
  finish({ type: 'error', message: describe(event.error || event.message) });
});
self.addEventListener('unhandledrejection', (event) => {
  finish({ type: 'error', message: describe(event.reason) });
});

self.onmessage = (event) => {
  const start = event.data;
  if (start.type !== 'start') return;
  inputHead = new Int32Array(start.input, 0, 4);
  inputData = new Uint8Array(start.input, ch.INPUT_HEADER);
  outputHead = new Int32Array(start.output, 0, 2);
  outputRing = new Uint8Array(start.output, ch.OUTPUT_HEADER);
  try {
    importScripts(start.script);
  } catch (e) {
    finish({ type: 'error', message: 'cannot load the interpreter: ' +
                                      describe(e) });
    return;
  }
  ports = new PortEvents(post, start.treeCap);
  const module = {
    arguments: start.args,
    onPort: ports.take,
    treeQuery: () => ports.treeQuery(),
    noInitialRun: false,
    interactive: true,  // a stack overflow ends the query, not the session
    onInputMode(m) {
      mode = m;
    },
    print() {},
    printErr() {},
    preRun: [() => {
      FS = module.FS;
      FS.mkdir(FOLDER);
      for (const file of start.files)
        FS.writeFile(FOLDER + '/' + file.name, file.data);
      FS.chdir(FOLDER);
      takeStandardStreams();
      watchFolder();
    }],
    onExit(status) {
      finish({ type: 'exit', status });
    },
    onAbort(what) {
      finish({ type: 'error', message: describe(what) });
    },
  };
  self.createQuarvel(module).catch((e) => {
    // An exit through exit() also lands here in some runtimes: the exit
    // message has gone already.
    finish({ type: 'error', message: describe(e) });
  });
};
