// A static server for the built page on 127.0.0.1, sending the two headers
// that make the page cross-origin isolated (it needs SharedArrayBuffer).
//
// Usage: node serve.mjs [--port N] [DIR]   (default port 8080, DIR dist/)
// Port 0 takes a free port; the first line printed is the page's address.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm',
  '.map': 'application/json', '.json': 'application/json',
};

// `isolate` false leaves the headers out, as a host that cannot set them.
export function serve(root, port = 8080, isolate = true) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let name;
    try {
      name = decodeURIComponent(url.pathname);
    } catch {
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
    if (file.endsWith(path.sep)) file = path.join(file, 'index.html');
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      };
      if (isolate) {
        headers['Cross-Origin-Opener-Policy'] = 'same-origin';
        headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      }
      res.writeHead(200, headers);
      res.end(data);
    });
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
