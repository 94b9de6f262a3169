// Builds the page into dist/ (or the folder given with --out): the bundle
// of the page and of its worker, the interpreter's WebAssembly build, the
// examples and the service worker for hosts that cannot send headers.
// Every file but index.html and the service worker carries a hash of its
// contents in its name, so that a server may let browsers keep it for good
// (serve.mjs does); index.html names them.
//
// Usage: node build.mjs [--wasm DIR] [--out DIR]
//   DIR of --wasm holds quarvel.js and quarvel.wasm (default ../build-wasm,
//   or $QUARVEL_WASM_DIR).
import * as esbuild from 'esbuild';
import crypto from 'node:crypto';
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
// The hashed files of an earlier build go: only this build's stay.
for (const name of fs.readdirSync(out)) {
  if (/^(app|worker|checker|style|quarvel)(-[A-Za-z0-9]{8,12})?\.(js|css|wasm)(\.map)?$/.test(name))
    fs.rmSync(path.join(out, name));
}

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

// The name of a built file, without its folder, by the entry it came from.
function outputs(result) {
  const names = {};
  for (const [file, info] of Object.entries(result.metafile.outputs)) {
    if (file.endsWith('.map')) continue;
    const base = path.basename(file);
    if (base.endsWith('.css')) names.css = base;
    else if (info.entryPoint) names.js = base;
  }
  return names;
}

const common = { bundle: true, minify: true, sourcemap: true, target: 'es2022',
                 logLevel: 'warning', metafile: true, entryNames: '[name]-[hash]' };
const app = outputs(await esbuild.build({
  ...common, entryPoints: { app: path.join(here, 'src/main.js') },
  outdir: out, format: 'iife', plugins: [examplesPlugin] }));
const worker = outputs(await esbuild.build({
  ...common, entryPoints: { worker: path.join(here, 'src/worker.js') },
  outdir: out, format: 'iife' }));
const checker = outputs(await esbuild.build({
  ...common, entryPoints: { checker: path.join(here, 'src/checker.js') },
  outdir: out, format: 'iife' }));

// A copy under a name with a hash of its contents.
function hashed(from, name) {
  const data = fs.readFileSync(from);
  const hash = crypto.createHash('sha256').update(data).digest('hex').slice(0, 12);
  const ext = path.extname(name);
  const named = `${path.basename(name, ext)}-${hash}${ext}`;
  fs.writeFileSync(path.join(out, named), data);
  return named;
}
const style = hashed(path.join(here, 'style.css'), 'style.css');
const quarvel = hashed(path.join(wasmDir, 'quarvel.js'), 'quarvel.js');
const wasm = hashed(path.join(wasmDir, 'quarvel.wasm'), 'quarvel.wasm');

const assets = JSON.stringify({ worker: worker.js, checker: checker.js, quarvel, wasm });
let html = fs.readFileSync(path.join(here, 'index.html'), 'utf8');
const replacements = [
  ['href="app.css"', `href="${app.css}"`],
  ['href="style.css"', `href="${style}"`],
  ['src="app.js"', `src="${app.js}"`],
  ['<script type="application/json" id="assets">{}</script>',
   `<script type="application/json" id="assets">${assets}</script>`],
];
for (const [from, to] of replacements) {
  if (!html.includes(from)) {
    console.error(`build.mjs: index.html has no ${from}`);
    process.exit(1);
  }
  html = html.replace(from, to);
}
fs.writeFileSync(path.join(out, 'index.html'), html);
fs.copyFileSync(path.join(here, 'node_modules/coi-serviceworker/coi-serviceworker.min.js'),
                path.join(out, 'coi-serviceworker.js'));
console.log('built the page in ' + out);
