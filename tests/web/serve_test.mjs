// The page's server (web/serve.mjs) with requests a browser would not send:
// only files inside the folder it serves are given out, whatever the path
// holds (encoded slashes, a sibling folder whose name begins with the
// served one's), and a malformed escape or a NUL is answered with an error
// without stopping the server. Then its caching: every answer has an ETag,
// a request that names it gets 304, a file with a content hash in its name
// may be kept for good and the others must be asked for again, and a
// browser that takes gzip gets the bytes compressed.
//
// Usage: node serve_test.mjs
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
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

fs.writeFileSync(path.join(root, 'app-ABCD2345.js'), 'x'.repeat(4000));

// The path is sent as it is written (no normalisation by a URL parser).
function get(rawPath, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: rawPath, headers }, (res) => {
      const chunks = [];
      res.on('data', (d) => chunks.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers,
                                    bytes: Buffer.concat(chunks),
                                    body: Buffer.concat(chunks).toString('latin1') }));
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
  ['/%00', 400, null],
  ['/sub/a.txt%00.html', 400, null],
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

// Caching and compression.
const first = await get('/index.html');
const etag = first.headers.etag;
const again = await get('/index.html', { 'If-None-Match': etag });
const hashed = await get('/app-ABCD2345.js', { 'Accept-Encoding': 'gzip, deflate' });
const changed = (fs.writeFileSync(path.join(root, 'index.html'), 'page, changed\n'),
                 await get('/index.html', { 'If-None-Match': etag }));
const caching = [
  ['an answer has an ETag', /^"[^"]+"$/.test(etag || '')],
  ['an unhashed file is asked for again', first.headers['cache-control'] === 'no-cache'],
  ['the ETag named gives 304', again.status === 304 && again.bytes.length === 0],
  ['a hashed file is kept for good', /immutable/.test(hashed.headers['cache-control'] || '')],
  ['gzip for a browser that takes it', hashed.headers['content-encoding'] === 'gzip' &&
    zlib.gunzipSync(hashed.bytes).toString() === 'x'.repeat(4000)],
  ['a changed file has a new ETag', changed.status === 200 && changed.headers.etag !== etag &&
    changed.body === 'page, changed\n'],
];
for (const [what, ok] of caching) if (!ok) failures.push(what);
server.close();
fs.rmSync(top, { recursive: true, force: true });
for (const f of failures) console.log('FAIL ' + f);
console.log(`${cases.length + caching.length - failures.length} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
