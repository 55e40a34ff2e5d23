// How the browser build loads on a phone (390x844 at pixel ratio 3, touch), in the system's
// headless Chromium against web/serve.mjs on the loopback:
//   node bench/web_load.mjs [SITE]     (default build/web/site; web/build makes it)
// Prints, each measured in a fresh browser profile:
//   first visit   bytes sent by the server, first frame after navigation (loopback)
//   second visit  bytes sent by the server for a reload, its first frame (and once more in a
//                 profile without service workers: the HTTP cache alone)
//   offline       first frame with the server gone (served by the service worker)
//   4G            first frame of a first visit on an emulated link: 9 Mbit/s down, 85 ms
//                 latency (Chromium's network emulation through the DevTools protocol)
// and the goals they are held to. Exits 1 when one is missed.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
if (process.argv[2]) process.env.WEB_BUILD_DIR = path.dirname(path.resolve(process.argv[2]));
const { start, phone } = await import(path.join(here, '..', 'web', 'tests', 'harness.mjs'));

const device = { ...phone, deviceScaleFactor: 3 };
const goals = { firstBytes: 2.2e6, secondBytes: 50e3, fourG: 3000 };

async function firstFrame(page, ms = 60000) {
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.firstFrameAt > 0, null, { timeout: ms });
  return page.evaluate(() => Module.firstFrameAt);
}
async function offlineReady(page) {
  // The worker has kept every file once it is active.
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
}

const env = await start();
const results = {};
try {
  // First and second visit, then offline, in one profile.
  const ctx = await env.browser.newContext(device);
  const page = await ctx.newPage();
  let before = env.server.bytesSent;
  await page.goto(env.url);
  results.firstFrame = await firstFrame(page);
  await offlineReady(page);
  await page.waitForTimeout(500);
  results.firstBytes = env.server.bytesSent - before;

  before = env.server.bytesSent;
  const again = await ctx.newPage();
  await page.close();
  await again.goto(env.url);
  results.secondFrame = await firstFrame(again);
  await again.waitForTimeout(500);
  results.secondBytes = env.server.bytesSent - before;
  await again.close();

  await ctx.setOffline(true);
  const off = await ctx.newPage();
  await off.goto(env.url);
  results.offlineFrame = await firstFrame(off);
  await ctx.close();

  // The second visit again in a profile whose browser runs no service worker: the HTTP cache
  // alone (long-lived hashed names, revalidated page).
  const plain = await env.browser.newContext({ ...device, serviceWorkers: 'block' });
  const v1 = await plain.newPage();
  await v1.goto(env.url);
  await firstFrame(v1);
  await v1.close();
  before = env.server.bytesSent;
  const v2 = await plain.newPage();
  await v2.goto(env.url);
  await firstFrame(v2);
  await v2.waitForTimeout(500);
  results.httpSecondBytes = env.server.bytesSent - before;
  await plain.close();

  // First visit on the emulated 4G link, in a new profile.
  const slow = await env.browser.newContext(device);
  const p4 = await slow.newPage();
  const cdp = await slow.newCDPSession(p4);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false,
    latency: 85,
    downloadThroughput: (9e6 / 8) | 0,
    uploadThroughput: (9e6 / 8) | 0,
  });
  await p4.goto(env.url);
  results.fourG = await firstFrame(p4);
  await slow.close();
} finally {
  await env.close();
}

const kb = (n) => `${(n / 1e3).toFixed(1)} kB`;
const lines = [
  ['first visit', `${kb(results.firstBytes)} sent, first frame ${results.firstFrame.toFixed(0)} ms`, results.firstBytes <= goals.firstBytes, `<= ${kb(goals.firstBytes)}`],
  ['second visit', `${kb(results.secondBytes)} sent, first frame ${results.secondFrame.toFixed(0)} ms`, results.secondBytes <= goals.secondBytes, `<= ${kb(goals.secondBytes)}`],
  ['second, no worker', `${kb(results.httpSecondBytes)} sent`, results.httpSecondBytes <= goals.secondBytes, `<= ${kb(goals.secondBytes)}`],
  ['offline', `first frame ${results.offlineFrame.toFixed(0)} ms`, results.offlineFrame > 0, 'starts'],
  ['4G (9 Mbit/s, 85 ms)', `first frame ${results.fourG.toFixed(0)} ms`, results.fourG <= goals.fourG, `<= ${goals.fourG} ms`],
];
let missed = 0;
for (const [what, figure, ok, goal] of lines) {
  if (!ok) ++missed;
  console.log(`${what.padEnd(22)} ${figure.padEnd(40)} goal ${goal}${ok ? '' : '  MISSED'}`);
}
process.exit(missed ? 1 : 0);
