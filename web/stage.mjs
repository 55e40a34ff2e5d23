// Lays out the site a static host serves, from the linked game in BUILD (beamgame.js,
// .wasm, .data) and the page's files in web/:
//   node web/stage.mjs BUILD SITE
// - the game's three files under content-hashed names (beamgame.<hash>.js ...), which never
//   change and so may be cached for a year; the page names them and their sizes;
// - index.html, sw.js and manifest.webmanifest under fixed names, to be revalidated on
//   every visit (the service worker's list of files and version change with the game);
// - beside every text or program file over 1 KiB, a brotli (.br) and a gzip (.gz) copy for
//   hosts that serve precompressed files with a Content-Encoding (web/serve.mjs does).
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [build, site] = process.argv.slice(2);
if (!build || !site) {
  console.error('usage: node web/stage.mjs BUILD SITE');
  process.exit(2);
}

const hash = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);
fs.rmSync(site, { recursive: true, force: true });
fs.mkdirSync(path.join(site, 'icons'), { recursive: true });
const written = [];
function write(rel, bytes) {
  fs.writeFileSync(path.join(site, rel), bytes);
  written.push(rel);
}

// The game under hashed names.
const files = {};
for (const [key, ext] of [['js', '.js'], ['wasm', '.wasm'], ['data', '.data']]) {
  const bytes = fs.readFileSync(path.join(build, 'beamgame' + ext));
  const name = `beamgame.${hash(bytes)}${ext}`;
  write(name, bytes);
  files[key] = { url: name, size: bytes.length };
}
for (const size of [192, 512]) write(`icons/icon-${size}.png`, fs.readFileSync(path.join(here, 'icons', `icon-${size}.png`)));
write('manifest.webmanifest', fs.readFileSync(path.join(here, 'manifest.webmanifest')));

const page = fs.readFileSync(path.join(here, 'index.html'), 'utf8');
const marked = /\/\*FILES\*\/.*?\/\*END\*\//s;
if (!marked.test(page)) throw new Error('web/index.html: no /*FILES*/.../*END*/ list of files to fill in');
const filled = page.replace(marked, () => JSON.stringify(files));
const kept = [...written];
const workerSource = fs.readFileSync(path.join(here, 'sw.js'), 'utf8').replace('__FILES__', JSON.stringify(kept));

// One version for the page and its worker, over everything the worker keeps, so any change
// makes a new worker; the page names it when it asks that worker to take over.
const version = hash(Buffer.concat([Buffer.from(filled), Buffer.from(workerSource), ...kept.map((f) => fs.readFileSync(path.join(site, f)))]));
for (const [name, text] of [['index.html', filled], ['sw.js', workerSource]]) {
  if (!text.includes("'__VERSION__'")) throw new Error(`web/${name}: no '__VERSION__' to fill in`);
  write(name, text.replaceAll("'__VERSION__'", `'${version}'`));
}

// Precompressed copies where they pay (PNGs are compressed already).
let plain = 0, br = 0, gz = 0;
for (const rel of [...written]) {
  const bytes = fs.readFileSync(path.join(site, rel));
  plain += bytes.length;
  if (rel.endsWith('.png') || bytes.length < 1024) {
    br += bytes.length;
    gz += bytes.length;
    continue;
  }
  const b = zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
      [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
  const g = zlib.gzipSync(bytes, { level: 9 });
  fs.writeFileSync(path.join(site, rel + '.br'), b);
  fs.writeFileSync(path.join(site, rel + '.gz'), g);
  br += b.length;
  gz += g.length;
}
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
console.log(`web/stage.mjs: ${site}: ${mb(plain)} as is, ${mb(br)} with brotli, ${mb(gz)} with gzip (version ${version})`);
