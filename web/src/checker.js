// The checker's worker: a second instance of the interpreter's module,
// never started (noInitialRun), whose quarvel_check_text checks the file
// in the editor as the user types, while the interpreter's own worker may
// be busy with a query. The user's files are in its folder, for the files
// the checked one consults.
//
// Messages: { type: 'start', script, wasm } once; then { type: 'check', id,
// name, text, files } where files are { name, data } to write first. Each
// check is answered with { type: 'diagnostics', id, name, list } where list
// holds { line, column, severity, message } of the file itself, or with
// list null when the module has no checker.
const FOLDER = '/work';
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const REPORT = /^(.*?):(\d+):(\d+): (error|warning): (.*)$/;

let ready = null;

function start({ script, wasm }) {
  importScripts(script);
  ready = self.createQuarvel({
    noInitialRun: true,
    locateFile: (name) => (wasm && name.endsWith('.wasm') ? wasm : name),
    print() {},
    printErr() {},
    preRun: [(module) => {
      module.FS.mkdir(FOLDER);
      module.FS.chdir(FOLDER);
    }],
  });
  // A module that cannot load checks nothing: each check is answered with
  // no list (the interpreter's own worker reports the failure).
  ready.catch(() => {});
}

// The bytes of `data` in the module's memory, NUL-ended; free them after.
function place(module, data) {
  const at = module._malloc(data.length + 1);
  const memory = new Uint8Array(module.wasmMemory.buffer);
  memory.set(data, at);
  memory[at + data.length] = 0;
  return at;
}

function check(module, name, text) {
  const nameAt = place(module, encoder.encode(name));
  const bytes = encoder.encode(text);
  const textAt = place(module, bytes);
  let size = 1 << 16;
  let report = '';
  for (;;) {
    const out = module._malloc(size);
    const whole = module._quarvel_check_text(nameAt, textAt, bytes.length, out, size);
    if (whole >= 0 && whole < size) {
      const memory = new Uint8Array(module.wasmMemory.buffer);
      report = decoder.decode(memory.slice(out, out + whole));
    }
    module._free(out);
    if (whole < size || whole < 0) break;
    size = whole + 1;
  }
  module._free(textAt);
  module._free(nameAt);
  const list = [];
  for (const line of report.split('\n')) {
    const match = REPORT.exec(line);
    if (match && match[1] === name) {
      list.push({ line: Number(match[2]), column: Number(match[3]), severity: match[4],
                  message: match[5] });
    }
  }
  return list;
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'start') {
    start(message);
    return;
  }
  if (message.type !== 'check' || !ready) return;
  let list = null;
  try {
    const module = await ready;
    if (typeof module._quarvel_check_text === 'function') {
      for (const file of message.files || []) {
        if (!file.name.includes('/')) module.FS.writeFile(FOLDER + '/' + file.name, file.data);
      }
      list = check(module, message.name, message.text);
    }
  } catch (e) {
    list = null;
  }
  self.postMessage({ type: 'diagnostics', id: message.id, name: message.name, list });
};
