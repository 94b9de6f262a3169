// Runs the WebAssembly build under node the way the native interpreter runs:
//   node tests/wasm/quarvel.js BUILD/quarvel.js [argument ...]
// The interpreter sees the real files (mounted with NODEFS) from the real
// working directory, but the runtime's own /dev, with /dev/full added; it
// reads this process's standard input byte by byte, and its standard output
// and error reach this process's own unchanged, byte for byte; the exit
// status is the interpreter's. When standard input is a terminal it counts
// as one, and the terminal is switched to one-key mode (raw, Return read as
// a line feed) while the interpreter waits for a key, as a native run does.
'use strict';
const fs = require('fs');
const path = require('path');
const tty = require('tty');

const [modulePath, ...args] = process.argv.slice(2);
const createQuarvel = require(path.resolve(modulePath));

const pause = new Int32Array(new SharedArrayBuffer(4));
function sleep(ms) {
  Atomics.wait(pause, 0, 0, ms);
}

// Output waits in a buffer per descriptor until input is read, the buffer
// fills or the process ends.
const pending = {1: [], 2: []};
function flush(fd) {
  const bytes = Buffer.from(pending[fd]);
  pending[fd] = [];
  for (let done = 0; done < bytes.length;) {
    try {
      done += fs.writeSync(fd, bytes, done, bytes.length - done);
    } catch (e) {
      if (e.code !== 'EAGAIN') throw e;
      sleep(1);
    }
  }
}
function flushAll() {
  flush(1);
  flush(2);
}
function output(fd) {
  return (byte) => {
    pending[fd].push(byte);
    if (pending[fd].length >= 65536) flush(fd);
  };
}
process.on('exit', flushAll);

const terminal = tty.isatty(0);
let terminalStream = null;
let keyMode = false;
function onInputMode(mode) {
  if (!terminal || (mode === 1) === keyMode) return;
  keyMode = mode === 1;
  if (!terminalStream) terminalStream = new tty.ReadStream(0);
  terminalStream.setRawMode(keyMode);
}
process.on('exit', () => {
  if (keyMode) terminalStream.setRawMode(false);
});

const input = Buffer.alloc(4096);
let inputLength = 0;
let inputNext = 0;
let inputEnded = false;
function stdin() {
  if (inputNext === inputLength && !inputEnded) {
    flushAll();
    inputNext = inputLength = 0;
    for (;;) {
      try {
        inputLength = fs.readSync(0, input, 0, input.length, null);
        break;
      } catch (e) {
        if (e.code === 'EAGAIN') {
          sleep(1);
          continue;
        }
        if (e.code !== 'EOF') throw e;
        inputLength = 0;
        break;
      }
    }
    if (inputLength === 0) inputEnded = true;
  }
  if (inputEnded) return null;
  const byte = input[inputNext++];
  return keyMode && byte === 13 ? 10 : byte;
}

createQuarvel({
  arguments: args,
  thisProgram: 'quarvel',
  wasmBinary: fs.readFileSync(modulePath.replace(/\.js$/, '.wasm')),
  stdin,
  stdout: output(1),
  stderr: output(2),
  terminal,
  onInputMode,
  preRun: [(module) => {
    const FS = module.FS;
    const NODEFS = FS.filesystems.NODEFS;
    // The runtime reads a link's target relative to the mount's root
    // wherever it points; a link is read here as the path it names.
    NODEFS.node_ops.readlink = (node) => {
      const link = NODEFS.realPath(node);
      try {
        return '/host' + path.resolve(path.dirname(link), fs.readlinkSync(link));
      } catch (e) {
        throw new FS.ErrnoError(NODEFS.convertNodeCode(e));
      }
    };
    // The host's device that refuses every write, for the tests of full
    // disks; the runtime has its own /dev, without it.
    FS.createDevice('/dev', 'full', () => 0, () => {
      throw new Error('no space left on the device');
    });
    FS.mkdir('/host');
    FS.mount(NODEFS, {root: '/'}, '/host');
    FS.chdir('/host' + process.cwd());
  }],
});
