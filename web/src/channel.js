// The two shared buffers between the page and the interpreter's worker.
//
// Input is a mailbox: the page writes one message and sets FULL; the worker,
// blocked in Atomics.wait on FULL, takes it, clears FULL and asks for the
// next. A message is keyboard input, the end of input, or a file the page
// writes into (or deletes from) the interpreter's folder, or a word for Tab
// to complete (answered with a message while the interpreter waits).
//
// Output is a ring of bytes: the worker writes what the interpreter prints,
// as it prints it; the page drains the ring into the console as raw bytes,
// so that a prompt without a line end shows at once.

export const FULL = 0;        // input header: 1 while a message waits
export const KIND = 1;        // its kind, one of the below
export const LENGTH = 2;      // bytes of data (name and contents)
export const NAME_LENGTH = 3; // bytes of the file name at the start of data
export const INPUT_HEADER = 16;
export const INPUT_SIZE = 8 << 20;

export const KEYS = 1;        // bytes typed
export const END = 2;         // the end of input (Ctrl-D on an empty line)
export const WRITE_FILE = 3;  // name, then the file's contents
export const DELETE_FILE = 4; // name
export const TREE = 5;        // the next query read runs as a tree (no data)
export const COMPLETE = 6;    // '"' (in a string) or ' ', then the word

export const WRITTEN = 0;     // output header: bytes written so far (mod 2^32)
export const TAKEN = 1;       // bytes the page has taken
export const OUTPUT_HEADER = 8;
export const OUTPUT_SIZE = 1 << 20;  // a power of two

export function makeBuffers() {
  return {
    input: new SharedArrayBuffer(INPUT_HEADER + INPUT_SIZE),
    output: new SharedArrayBuffer(OUTPUT_HEADER + OUTPUT_SIZE),
  };
}

// The bytes in the output ring, taken; an empty array when there are none.
export function drainOutput(output) {
  const head = new Int32Array(output, 0, 2);
  const ring = new Uint8Array(output, OUTPUT_HEADER);
  const written = Atomics.load(head, WRITTEN);
  const taken = Atomics.load(head, TAKEN);
  const count = (written - taken) >>> 0;
  if (count === 0) return new Uint8Array(0);
  const bytes = new Uint8Array(count);
  const start = taken & (OUTPUT_SIZE - 1);
  const first = Math.min(count, OUTPUT_SIZE - start);
  bytes.set(ring.subarray(start, start + first));
  if (first < count) bytes.set(ring.subarray(0, count - first), first);
  Atomics.store(head, TAKEN, (taken + count) | 0);
  Atomics.notify(head, TAKEN);
  return bytes;
}
