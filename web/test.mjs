// npm test: the page's tests, run as CTest runs them (tests/web). The
// tests under node alone (the page's server, the search tree's model),
// then those the WebAssembly build of the interpreter registers: the port
// events under node (wasm/ports), and the page and its search tree pane
// built from that build and driven in headless chromium (web/page,
// web/tree). The build is ../build-wasm of the wasm preset, or the folder
// $QUARVEL_WASM_DIR names (as for build.mjs); the preset's folder is
// configured when it is not yet, and the interpreter is built first either
// way. Needs cmake, Debian's emscripten and chromium besides the packages
// of npm ci.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..');
const wasmDir = path.resolve(here, process.env.QUARVEL_WASM_DIR || '../build-wasm');

// Runs the command in the source folder; ends npm test with its status
// when it fails.
function run(command, ...args) {
  console.log(`> ${command} ${args.join(' ')}`);
  const r = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
  if (r.error) {
    console.error(`test.mjs: ${command}: ${r.error.message}`);
    process.exit(1);
  }
  if (r.status !== 0) process.exit(r.status ?? 1);
}

for (const test of ['serve_test.mjs', 'searchtree_test.mjs'])
  run(process.execPath, path.join(root, 'tests', 'web', test));
const preset = wasmDir === path.join(root, 'build-wasm');
if (!fs.existsSync(path.join(wasmDir, 'CMakeCache.txt'))) {
  if (!preset) {
    console.error(`test.mjs: ${wasmDir} is no configured build (emcmake cmake -S .. -B it)`);
    process.exit(1);
  }
  run('cmake', '--preset', 'wasm');
}
run('cmake', '--build', wasmDir, '--target', 'quarvel', '--parallel', '8');
// CTest leaves the browser's tests out when node or chromium was not found
// as the build was configured, and reports them skipped, with status 0,
// while the packages are missing: here either is a failure, as nothing was
// tested.
const tests = '^(web|wasm)/';
const listed = spawnSync('ctest', ['--test-dir', wasmDir, '-N', '-R', tests],
                         { cwd: root, encoding: 'utf8' }).stdout || '';
for (const name of ['wasm/ports', 'web/page', 'web/tree']) {
  if (!listed.includes(` ${name}\n`)) {
    console.error(`test.mjs: ${wasmDir} has no test ${name} (node and chromium ` +
                  'must be found when it is configured)');
    process.exit(1);
  }
}
if (!fs.existsSync(path.join(here, 'node_modules', 'puppeteer-core'))) {
  console.error('test.mjs: the packages are not installed: npm ci');
  process.exit(1);
}
run('ctest', '--test-dir', wasmDir, '-R', tests, '--output-on-failure');
