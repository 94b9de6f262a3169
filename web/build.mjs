// Builds the page into dist/ (or the folder given with --out): the bundle
// of the page and of its worker, the interpreter's WebAssembly build, the
// examples and the service worker for hosts that cannot send headers.
//
// Usage: node build.mjs [--wasm DIR] [--out DIR]
//   DIR of --wasm holds quarvel.js and quarvel.wasm (default ../build-wasm,
//   or $QUARVEL_WASM_DIR).
import * as esbuild from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
function option(name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 ? path.resolve(args[at + 1]) : fallback;
}
const wasmDir = option('--wasm', path.resolve(here, process.env.QUARVEL_WASM_DIR ||
                                              '../build-wasm'));
const out = option('--out', path.join(here, 'dist'));
const examplesDir = path.join(here, '..', 'examples');

for (const name of ['quarvel.js', 'quarvel.wasm']) {
  if (!fs.existsSync(path.join(wasmDir, name))) {
    console.error(`build.mjs: no ${name} in ${wasmDir}; build the interpreter ` +
                  'for WebAssembly first (see the README, "In the browser")');
    process.exit(1);
  }
}
fs.mkdirSync(out, { recursive: true });

// The examples, as a module of name -> bytes.
const examplesPlugin = {
  name: 'examples',
  setup(build) {
    build.onResolve({ filter: /^examples$/ }, () => ({ path: 'examples', namespace: 'examples' }));
    build.onLoad({ filter: /.*/, namespace: 'examples' }, () => {
      const names = fs.readdirSync(examplesDir).filter((n) =>
        fs.statSync(path.join(examplesDir, n)).isFile()).sort();
      const entries = names.map((n) => {
        const text = fs.readFileSync(path.join(examplesDir, n), 'latin1');
        return `[${JSON.stringify(n)}, ${JSON.stringify(text)}]`;
      });
      return {
        contents: `const bytes = (t) => Uint8Array.from(t, (c) => c.charCodeAt(0));
export default new Map([${entries.join(',\n')}].map(([n, t]) => [n, bytes(t)]));`,
        loader: 'js',
        watchFiles: names.map((n) => path.join(examplesDir, n)),
      };
    });
  },
};

const common = { bundle: true, minify: true, sourcemap: true, target: 'es2022',
                 logLevel: 'warning' };
await esbuild.build({ ...common, entryPoints: { app: path.join(here, 'src/main.js') },
                      outdir: out, format: 'iife', plugins: [examplesPlugin] });
await esbuild.build({ ...common, entryPoints: { worker: path.join(here, 'src/worker.js') },
                      outdir: out, format: 'iife' });

for (const name of ['index.html', 'style.css'])
  fs.copyFileSync(path.join(here, name), path.join(out, name));
fs.copyFileSync(path.join(here, 'node_modules/coi-serviceworker/coi-serviceworker.min.js'),
                path.join(out, 'coi-serviceworker.js'));
for (const name of ['quarvel.js', 'quarvel.wasm'])
  fs.copyFileSync(path.join(wasmDir, name), path.join(out, name));
console.log('built the page in ' + out);
