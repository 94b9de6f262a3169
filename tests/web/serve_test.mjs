// The page's server (web/serve.mjs) with requests a browser would not send:
// only files inside the folder it serves are given out, whatever the path
// holds (encoded slashes, a sibling folder whose name begins with the
// served one's), and a malformed escape is answered with an error without
// stopping the server.
//
// Usage: node serve_test.mjs
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { serve } = await import(path.join(here, '..', '..', 'web', 'serve.mjs'));

const top = fs.mkdtempSync(path.join(os.tmpdir(), 'quarvel-serve-'));
const root = path.join(top, 'dist');
fs.mkdirSync(path.join(root, 'sub'), { recursive: true });
fs.mkdirSync(path.join(top, 'dist-private'));
fs.writeFileSync(path.join(root, 'index.html'), 'page\n');
fs.writeFileSync(path.join(root, 'sub', 'a.txt'), 'inside\n');
fs.writeFileSync(path.join(top, 'dist-private', 'secret.txt'), 'secret\n');
fs.writeFileSync(path.join(top, 'secret.txt'), 'secret\n');

const server = await serve(root, 0);
const port = server.address().port;

// The path is sent as it is written (no normalisation by a URL parser).
function get(rawPath) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: rawPath }, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

const cases = [
  // path, status wanted, body wanted (null: any)
  ['/', 200, 'page\n'],
  ['/sub/a.txt', 200, 'inside\n'],
  ['/sub%2fa.txt', 200, 'inside\n'],
  ['/..%2fdist-private/secret.txt', 403, null],
  ['/..%2fsecret.txt', 403, null],
  ['/sub/..%2f..%2fsecret.txt', 403, null],
  ['/%ZZ', 400, null],
  ['/%E0%A4%A', 400, null],
  ['/missing.txt', 404, null],
  ['/', 200, 'page\n'],  // still serving after the bad requests
];
const failures = [];
for (const [rawPath, status, body] of cases) {
  let got;
  try {
    got = await get(rawPath);
  } catch (e) {
    failures.push(`${rawPath}: ${e.message}`);
    continue;
  }
  if (got.status !== status || (body !== null && got.body !== body))
    failures.push(`${rawPath}: ${got.status} ${JSON.stringify(got.body)}, wanted ${status}`);
}
server.close();
fs.rmSync(top, { recursive: true, force: true });
for (const f of failures) console.log('FAIL ' + f);
console.log(`${cases.length - failures.length} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
