// The interpreter's worker: runs the WebAssembly build of the interpreter
// in a folder of its own (/work for the user's files, /link for a link's),
// whose files the page sends at the start. Standard input blocks in
// Atomics.wait on the input mailbox, so the interpreter reads its keyboard
// as at a terminal and needs no change; standard output and standard error
// go to the output ring byte for byte. Before each wait the worker tells
// the page what kind of input the interpreter wants (a line, or one key)
// and which files the program has written since the last wait.
//
// Ctrl-C: the module's memory is shared, and the page stores SIGINT in the
// interpreter's interrupt flag there (host/prweb.h), then wakes this worker
// if it waits for input; a read that finds the flag set ends with EINTR,
// as at a terminal.
import * as ch from './channel.js';
import { PortEvents } from './treeports.js';

const decoder = new TextDecoder();
const encoder = new TextEncoder();
const EINTR = 27;  // the runtime's errno numbers (WASI's)

let folder = '/work';
let inputHead, inputData, outputHead, outputRing;
let FS = null;
let module = null;
let interruptFlag = null;  // Int32Array over the module's memory, and
let interruptIndex = 0;    // the flag's index in it
let mode = 0;              // 0: a line is wanted; 1: one key
let pending = new Uint8Array(0);  // keys taken from the mailbox, not yet read
let pendingAt = 0;
let endPending = false;    // the end of input is next
const dirty = new Set();   // files of the folder written since the last report
let applying = false;      // the page's own write: not the program's
let reporting = false;     // reading files for a report: not the program's
let lastReport = 0;        // performance.now() of the last report
let finished = false;
let ports = null;          // the search tree's port events (treeports.js)
let outputLine = '';       // the line of output being written meanwhile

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

// A parse error the interpreter reports after it opened one of the
// folder's files for reading (a consult, a see), up to its next wait for
// input, is that file's: the page marks its line.
const PARSE_ERROR = /^Parse error, +line (\d+): *(.*)$/;
let lastRead = null;
function watchOutput(bytes) {
  if (!lastRead) return;
  // (a copy: the bytes lie in the module's shared memory, which a
  // TextDecoder does not read)
  const text = outputLine + decoder.decode(bytes.slice());
  const lines = text.split('\n');
  outputLine = lines.pop().slice(-200);
  for (const line of lines) {
    const match = PARSE_ERROR.exec(line.replace(/\r$/, ''));
    if (match) {
      post({ type: 'parse-error', name: lastRead, line: Number(match[1]),
             message: match[2].trim() });
    }
  }
}

function inFolder(path) {
  return !applying && !reporting && typeof path === 'string' &&
      path.startsWith(folder + '/') && path.indexOf('/', folder.length + 1) < 0;
}

// The files written since the last report, with their contents; files
// removed are reported with data null. Reading them opens and closes them,
// which the hooks below must not take for the program's.
function reportFiles() {
  if (!FS || dirty.size === 0 || reporting) return;
  const paths = [...dirty];
  dirty.clear();
  const changed = [];
  const transfer = [];
  reporting = true;
  try {
    for (const path of paths) {
      const name = path.slice(folder.length + 1);
      let data = null;
      try {
        if (FS.isFile(FS.stat(path).mode)) data = FS.readFile(path);
      } catch (e) {
        data = null;
      }
      changed.push({ name, data });
      if (data) transfer.push(data.buffer);
    }
  } finally {
    reporting = false;
  }
  lastReport = performance.now();
  post({ type: 'files', changed }, transfer);
}

// Applies a file the page sends while the interpreter runs.
function applyFile(kind, bytes, nameLength) {
  const name = decoder.decode(bytes.subarray(0, nameLength));
  if (!name || name.includes('/')) return;
  const path = folder + '/' + name;
  applying = true;
  try {
    if (kind === ch.WRITE_FILE) FS.writeFile(path, bytes.slice(nameLength));
    else FS.unlink(path);
  } catch (e) {
    // a file that is not there cannot be deleted: nothing to do
  }
  applying = false;
}

// The names Tab may complete `prefix` to: inside a string the folder's
// files, elsewhere every atom's name.
function completions(prefix, inString) {
  if (inString) {
    const slash = prefix.lastIndexOf('/');
    const dir = slash < 0 ? '.' : prefix.slice(0, slash + 1) || '/';
    const base = prefix.slice(slash + 1);
    let names = [];
    try {
      names = FS.readdir(dir).filter((n) => n !== '.' && n !== '..' &&
          n.startsWith(base) && (!n.startsWith('.') || base.startsWith('.')));
    } catch (e) {
      return [];
    }
    return names.map((n) => {
      const full = (slash < 0 ? '' : prefix.slice(0, slash + 1)) + n;
      let isDir = false;
      try {
        isDir = FS.isDir(FS.stat(full).mode);
      } catch (e) {
        // a name that vanished: a file
      }
      return { name: full, dir: isDir };
    });
  }
  const bytes = encoder.encode(prefix).subarray(0, 255);
  const memory = new Uint8Array(module.wasmMemory.buffer);
  const at = module._web_completion_prefix();
  memory.set(bytes, at);
  memory[at + bytes.length] = 0;
  const length = module._web_complete();
  const names = module._web_completion_names();
  const text = decoder.decode(memory.slice(names, names + length));
  return text.split('\n').filter((n) => n).map((name) => ({ name, dir: false }));
}

function interrupted() {
  return interruptFlag !== null && Atomics.load(interruptFlag, interruptIndex) !== 0;
}

// Ctrl-C drops the keys typed ahead, and the read ends with EINTR.
function interruptRead() {
  pending = new Uint8Array(0);
  pendingAt = 0;
  throw new FS.ErrnoError(EINTR);
}

// Blocks until the page sends keys or the end of input; files the page
// sends meanwhile are written at once, and names to complete answered.
// The page hears of the wait once.
function waitForInput() {
  let announced = false;
  for (;;) {
    if (Atomics.load(inputHead, ch.FULL) === 0) {
      if (!announced) {
        reportFiles();
        lastRead = null;
        ports.flush(true);
        post({ type: 'want', mode });
        announced = true;
      }
      while (Atomics.load(inputHead, ch.FULL) === 0) {
        if (interrupted()) interruptRead();
        Atomics.wait(inputHead, ch.FULL, 0);
      }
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
    if (kind === ch.COMPLETE) {
      const text = decoder.decode(bytes);
      post({ type: 'completions', inString: text[0] === '"',
             names: completions(text.slice(1), text[0] === '"') });
    }
  }
}

function readInput(stream, buffer, offset, length) {
  if (length === 0) return 0;
  if (interrupted()) interruptRead();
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
  const bytes = buffer.subarray(offset, offset + length);
  writeOutput(bytes);
  watchOutput(bytes);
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

function writes(flags) {
  return typeof flags === 'string' ? flags !== 'r' : (flags & 3) !== 0;
}

// Notes every file of the folder the program opens for writing, writes,
// renames or removes, so that the page can keep it, and the files it
// opens for reading, for their parse errors.
function watchFolder() {
  const open = FS.open;
  FS.open = function (path, flags, ...rest) {
    const stream = open.call(FS, path, flags, ...rest);
    if (inFolder(stream.path)) {
      if (writes(flags)) dirty.add(stream.path);
      else if (FS.isFile(stream.node.mode)) {
        lastRead = stream.path.slice(folder.length + 1);
        outputLine = '';
      }
    }
    return stream;
  };
  // A file closed is reported at once, and files being written at most
  // once a second, so that ending a session loses little of what a program
  // wrote.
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
  return path.startsWith('/') ? path : folder + '/' + path;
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
  folder = start.folder || folder;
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
  module = {
    arguments: start.args,
    onPort: ports.take,
    treeQuery: () => ports.treeQuery(),
    noInitialRun: false,
    interrupt: true,    // Ctrl-C ends the query, not the session
    interactive: true,  // a stack overflow ends the query, not the session
    // The module's file under its content-hashed name.
    locateFile: (name) => (start.wasm && name.endsWith('.wasm') ? start.wasm : name),
    onInputMode(m) {
      mode = m;
    },
    print() {},
    printErr() {},
    preRun: [() => {
      FS = module.FS;
      FS.mkdir(folder);
      for (const file of start.files)
        FS.writeFile(folder + '/' + file.name, file.data);
      FS.chdir(folder);
      takeStandardStreams();
      watchFolder();
    }],
    onRuntimeInitialized() {
      // The flag, for the page to store SIGINT in while the interpreter runs.
      const memory = module.wasmMemory && module.wasmMemory.buffer;
      if (typeof SharedArrayBuffer !== 'undefined' && memory instanceof SharedArrayBuffer) {
        const address = module._web_interrupt_flag();
        interruptFlag = new Int32Array(memory);
        interruptIndex = address >>> 2;
        post({ type: 'interrupt', memory, index: interruptIndex,
               signal: module._web_interrupt_signal() });
      }
    },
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
