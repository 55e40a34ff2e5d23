// What every browser test shares: the built game served on 127.0.0.1, the system's
// Chromium (headless, software WebGL 2) and a phone: a portrait viewport with touch.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const buildDir = process.env.WEB_BUILD_DIR || path.join(root, 'build', 'web');
export const siteDir = path.join(buildDir, 'site');
export const shotDir = path.join(path.dirname(buildDir), 'web-shots');

export const phone = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 2,
  isMobile: true,
  hasTouch: true,
};

// Chromium from the CHROMIUM setting, else from PATH.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no Chromium on PATH (set CHROMIUM to its path)');
}

export async function start() {
  if (!fs.existsSync(path.join(siteDir, 'index.html')))
    throw new Error(`no web build in ${siteDir} (web/build makes it)`);
  const server = await serve(siteDir, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: [
      '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync',
      // A test page that loses focus must still draw frames.
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows',
    ],
  });
  return {
    url,
    browser,
    server,
    async close() {
      await browser.close();
      await new Promise((r) => server.close(r));
    },
  };
}

// A new phone-sized page that records console problems and page errors.
export async function openPhone(env, context) {
  const ctx = context || (await env.browser.newContext(phone));
  const page = await ctx.newPage();
  page.problems = [];
  page.lines = [];
  page.on('console', (m) => {
    page.lines.push(m.text());
    if (m.type() === 'error') page.problems.push(m.text());
  });
  page.on('pageerror', (e) => page.problems.push(String(e)));
  return { ctx, page };
}

export async function probe(page) {
  return page.evaluate(() =>
    typeof Module !== 'undefined' && Module.calledRun && Module._web_probe
      ? JSON.parse(UTF8ToString(Module._web_probe()))
      : { running: false });
}

// Polls the game until `test` holds for its state; fails with the last state after `ms`.
export async function waitFor(page, what, test, ms) {
  const end = Date.now() + ms;
  let s;
  for (;;) {
    s = await probe(page);
    if (s.frame !== undefined && test(s)) return s;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(s)}`);
    await page.waitForTimeout(100);
  }
}

// Polls the game until `test` (which may be async) holds for its state, within `frames` of
// the game's frames from now: for what the game does in its own frames, however slowly a loaded machine draws them.
// Fails with the last state (a wall clock of `ms` stops a game that draws no frames at all).
export async function waitForFrames(page, what, test, frames, ms = 180000) {
  const end = Date.now() + ms;
  let first;
  for (;;) {
    const s = await probe(page);
    if (s.frame !== undefined) {
      if (first === undefined) first = s.frame;
      if (await test(s)) return s;
      if (s.frame > first + frames)
        throw new Error(`no ${what} within ${frames} frames; last state ${JSON.stringify(s)}`);
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(s)}`);
    await page.waitForTimeout(20);
  }
}

// Game pixels (origin bottom left) to page coordinates (CSS pixels, origin top left).
export async function toPage(page, s, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return { x: r.left + (x / s.width) * r.width, y: r.top + ((s.height - y) / s.height) * r.height };
}

// One finger through the Chrome DevTools protocol, as a phone's touch screen sends it.
export async function finger(page) {
  const cdp = await page.context().newCDPSession(page);
  const send = (type, x, y) =>
    cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
    });
  return {
    down: (x, y) => send('touchStart', x, y),
    move: (x, y) => send('touchMove', x, y),
    up: () => send('touchEnd', 0, 0),
  };
}

export function saveShot(name, png) {
  fs.mkdirSync(shotDir, { recursive: true });
  const file = path.join(shotDir, name);
  fs.writeFileSync(file, png);
  return file;
}
