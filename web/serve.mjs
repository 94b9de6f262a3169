// A static server for the built page on 127.0.0.1, sending the two headers
// that make the page cross-origin isolated (it needs SharedArrayBuffer).
// Every answer carries an ETag (a hash of the file), so that a reload or a
// Restart asks again and gets 304 for what has not changed; a file whose
// name carries a content hash (build.mjs) may be kept for good. Text and
// the module go out compressed when the browser takes gzip.
//
// Usage: node serve.mjs [--port N] [DIR]   (default port 8080, DIR dist/)
// Port 0 takes a free port; the first line printed is the page's address.
import http from 'node:http';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm',
  '.map': 'application/json', '.json': 'application/json',
};
const HASHED = /-[A-Za-z0-9]{8,12}\.(js|css|wasm)$/;

// What is known of a file: its bytes, their hash and their gzip, while its
// size and time stay the same.
const known = new Map();
function describe(file, info) {
  const key = `${info.size}:${info.mtimeMs}`;
  const cached = known.get(file);
  if (cached && cached.key === key) return cached;
  const data = fs.readFileSync(file);
  const entry = {
    key, data,
    etag: '"' + crypto.createHash('sha256').update(data).digest('base64url').slice(0, 22) + '"',
    gzip: data.length > 512 && path.extname(file) !== '.map' ? zlib.gzipSync(data) : null,
  };
  known.set(file, entry);
  return entry;
}

function answer(req, res, root, isolate) {
  const url = new URL(req.url, 'http://127.0.0.1');
  let name;
  try {
    name = decodeURIComponent(url.pathname);
  } catch {
    res.writeHead(400).end();
    return;
  }
  if (name.includes('\0')) {
    res.writeHead(400).end();
    return;
  }
  // Only files inside the folder: an encoded slash may carry a "..".
  const top = path.resolve(root);
  let file = path.join(top, name);
  if (file !== top && !file.startsWith(top + path.sep)) {
    res.writeHead(403).end();
    return;
  }
  if (file.endsWith(path.sep) || file === top) file = path.join(file, 'index.html');
  let entry;
  try {
    const info = fs.statSync(file);
    if (!info.isFile()) throw new Error('not a file');
    entry = describe(file, info);
  } catch {
    res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  const headers = {
    'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': HASHED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
    'ETag': entry.etag,
    'Vary': 'Accept-Encoding',
  };
  if (isolate) {
    headers['Cross-Origin-Opener-Policy'] = 'same-origin';
    headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
  }
  const tags = (req.headers['if-none-match'] || '').split(',').map((t) => t.trim());
  if (tags.includes(entry.etag) || tags.includes('*')) {
    res.writeHead(304, headers).end();
    return;
  }
  let body = entry.data;
  if (entry.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
    headers['Content-Encoding'] = 'gzip';
    body = entry.gzip;
  }
  headers['Content-Length'] = body.length;
  res.writeHead(200, headers);
  res.end(req.method === 'HEAD' ? undefined : body);
}

// `isolate` false leaves the headers out, as a host that cannot set them.
export function serve(root, port = 8080, isolate = true) {
  const server = http.createServer((req, res) => {
    try {
      answer(req, res, root, isolate);
    } catch (e) {
      // Nothing a request holds may stop the server.
      if (!res.headersSent) res.writeHead(500);
      res.end();
    }
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const at = args.indexOf('--port');
  const port = at >= 0 ? Number(args.splice(at, 2)[1]) : 8080;
  const here = path.dirname(fileURLToPath(import.meta.url));
  const root = path.resolve(args[0] || path.join(here, 'dist'));
  const server = await serve(root, port);
  console.log(`http://127.0.0.1:${server.address().port}/`);
}
