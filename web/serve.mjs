// A static file server for the browser build (the site web/stage.mjs lays out), on
// 127.0.0.1 only.
//   node web/serve.mjs [FOLDER] [PORT]   (default: build/web/site, 8080; port 0 picks a free one)
// It serves what any static host can be set up to serve: a file's brotli or gzip copy (FILE.br,
// FILE.gz) with its Content-Encoding when the browser takes it; content-hashed names
// (beamgame.<hash>.wasm) cached for a year; everything else revalidated on each visit
// through its ETag.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};
const hashed = /\.[0-9a-f]{12}\.[a-z]+$/;

// The encodings the request accepts (q=0 refuses one).
function accepted(header) {
  const out = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.find((p) => p.trim().startsWith('q='));
    if (name && !(q && Number(q.trim().slice(2)) === 0)) out.add(name);
  }
  return out;
}

function statFile(file) {
  try {
    const st = fs.statSync(file);
    return st.isFile() ? st : null;
  } catch {
    return null;
  }
}

// Serves the files of `root` (nothing outside it); resolves with the server once listening.
// `server.bytesSent` counts the bytes of the bodies sent, as they went over the wire.
export function serve(root, port = 0) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(base, '.' + rel);
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    const st = statFile(file);
    if (!st) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const ok = accepted(req.headers['accept-encoding']);
    let body = file, size = st.size, encoding = null, mtime = st.mtimeMs;
    for (const [enc, ext] of [['br', '.br'], ['gzip', '.gz']]) {
      const alt = ok.has(enc) && statFile(file + ext);
      if (alt) {
        body = file + ext;
        size = alt.size;
        encoding = enc;
        mtime = alt.mtimeMs;
        break;
      }
    }
    const etag = `"${size.toString(16)}-${Math.floor(mtime).toString(16)}${encoding ? '-' + encoding : ''}"`;
    const headers = {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': hashed.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      ETag: etag,
      'Last-Modified': new Date(st.mtimeMs).toUTCString(),
      Vary: 'Accept-Encoding',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    const match = String(req.headers['if-none-match'] || '').split(',').map((t) => t.trim().replace(/^W\//, ''));
    if (match.includes(etag)) {
      res.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    server.bytesSent += size;
    fs.createReadStream(body).pipe(res);
  });
  server.bytesSent = 0;
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const root = process.argv[2] || path.join(here, '..', 'build', 'web', 'site');
  const port = Number(process.argv[3] ?? 8080);
  let server;
  try {
    server = await serve(root, port);
  } catch (e) {
    if (e.code !== 'EADDRINUSE') throw e;
    server = await serve(root, 0);
  }
  console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/`);
}
