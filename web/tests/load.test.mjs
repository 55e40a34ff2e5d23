// The page on a phone: it loads compressed and without console errors, draws its first
// frame quickly and fills the portrait viewport; a second visit comes from the cache and one
// with no network from the service worker; the loading screen has one bar over every byte;
// a browser without WebGL 2 is told so before anything large is downloaded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, openPhone, waitFor, phone, saveShot } from './harness.mjs';

const firstFrame = (page, ms = 30000) =>
  page
    .waitForFunction(() => typeof Module !== 'undefined' && Module.firstFrameAt > 0, null, { timeout: ms })
    .then(() => page.evaluate(() => Module.firstFrameAt));

test('loading', async (t) => {
  const env = await start();
  try {
    // One phone's profile for the first visit, the second and the offline start.
    const ctx = await env.browser.newContext(phone);

    await t.test('the first visit: compressed files under lasting names, small and fast', async () => {
      const { page } = await openPhone(env, ctx);
      const responses = [];
      page.on('response', (r) => {
        if (r.status() >= 400) page.problems.push(`${r.status()} ${r.url()}`);
        responses.push(r);
      });
      const sent = env.server.bytesSent;
      await page.goto(env.url);
      const frameAt = await firstFrame(page);
      const s = await waitFor(page, 'a few frames', (st) => st.frame >= 30, 20000);
      // The offline copy is made from the browser's cache once the game has arrived.
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForTimeout(300);
      const bytes = env.server.bytesSent - sent;
      console.log(`first frame ${frameAt.toFixed(0)} ms after navigation; ${(bytes / 1e6).toFixed(2)} MB sent`);
      assert.ok(frameAt <= 3000, `first frame after ${frameAt} ms`);
      assert.ok(bytes <= 2.2e6, `sent ${bytes} bytes`);
      const game = new Map();
      for (const r of responses) {
        const m = new URL(r.url()).pathname.match(/^\/beamgame\.[0-9a-f]{12}\.(js|wasm|data)$/);
        if (m) game.set(m[1], r.headers());
      }
      assert.deepEqual([...game.keys()].sort(), ['data', 'js', 'wasm']);
      for (const [kind, h] of game) {
        assert.equal(h['content-encoding'], 'br', kind);
        assert.match(h['cache-control'], /max-age=31536000/, kind);
      }
      const html = responses.find((r) => new URL(r.url()).pathname === '/').headers();
      assert.equal(html['cache-control'], 'no-cache');
      assert.ok(html.etag);
      // The canvas fills the viewport at the device's pixel ratio, and the game sees that size.
      const canvas = await page.evaluate(() => {
        const b = document.getElementById('canvas').getBoundingClientRect();
        const c = document.getElementById('canvas');
        return { w: b.width, h: b.height, pw: c.width, ph: c.height };
      });
      assert.equal(canvas.w, phone.viewport.width);
      assert.equal(canvas.h, phone.viewport.height);
      assert.equal(canvas.pw, phone.viewport.width * phone.deviceScaleFactor);
      assert.deepEqual([s.width, s.height], [canvas.pw, canvas.ph]);
      // No message points the player at a desktop's files.
      assert.deepEqual(page.lines.filter((l) => /\/home\/|\.config\/|credentials/.test(l)), []);
      assert.deepEqual(page.problems, []);
      await page.close();
    });

    await t.test('a second visit comes from the cache', async () => {
      const { page } = await openPhone(env, ctx);
      const sent = env.server.bytesSent;
      await page.goto(env.url);
      await firstFrame(page);
      await waitFor(page, 'a few frames', (st) => st.frame >= 10, 20000);
      const bytes = env.server.bytesSent - sent;
      console.log(`second visit: ${bytes} bytes sent`);
      assert.ok(bytes <= 50e3, `sent ${bytes} bytes`);
      assert.deepEqual(page.problems, []);
      await page.close();
    });

    await t.test('with the network gone the game starts from its offline copy', async () => {
      await ctx.setOffline(true);
      const { page } = await openPhone(env, ctx);
      const sent = env.server.bytesSent;
      await page.goto(env.url + '?seed=3');
      await waitFor(page, 'the game running offline', (st) => st.frame >= 10, 20000);
      assert.equal(env.server.bytesSent, sent);
      assert.deepEqual(page.problems, []);
      await ctx.close();
    });

    await t.test('one bar over everything downloaded', async () => {
      const { ctx: slow, page } = await openPhone(env);
      const cdp = await slow.newCDPSession(page);
      await cdp.send('Network.enable');
      // Slow enough to watch the bar move.
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 40, downloadThroughput: 1e6, uploadThroughput: 1e6,
      });
      // Every value the bar shows, recorded in the page as it changes.
      await page.addInitScript(() => {
        window.barValues = [];
        document.addEventListener('DOMContentLoaded', () => {
          const bar = document.getElementById('bar');
          new MutationObserver(() => window.barValues.push(Number(bar.getAttribute('aria-valuenow')))).observe(bar, {
            attributes: true,
            attributeFilter: ['aria-valuenow'],
          });
        });
      });
      await page.goto(env.url, { waitUntil: 'commit' });
      await page.waitForFunction(() => window.barValues && window.barValues.some((v) => v >= 30 && v < 90), null, {
        timeout: 60000,
      });
      saveShot('loading.png', await page.screenshot());
      await page.waitForFunction(() => document.getElementById('loading').hidden, null, { timeout: 60000 });
      const seen = await page.evaluate(() => window.barValues);
      const levels = [...new Set(seen)];
      assert.ok(levels.length >= 5, `the bar moved through ${levels.join(', ')}`);
      for (let i = 1; i < seen.length; ++i) assert.ok(seen[i] >= seen[i - 1], `the bar went back: ${seen.join(',')}`);
      assert.equal(seen.at(-1), 100);
      assert.deepEqual(page.problems, []);
      await slow.close();
    });

    await t.test('a browser without WebGL 2 is told so before the download', async () => {
      const { ctx: bare, page } = await openPhone(env);
      await page.addInitScript(() => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
          return type === 'webgl2' ? null : get.call(this, type, ...rest);
        };
      });
      const sent = env.server.bytesSent;
      await page.goto(env.url);
      await page.waitForTimeout(1500);
      const text = await page.textContent('#status');
      saveShot('no-webgl.png', await page.screenshot());
      assert.match(text, /needs WebGL 2/);
      assert.doesNotMatch(text, /window|context/);
      const bytes = env.server.bytesSent - sent;
      assert.ok(bytes < 50e3, `sent ${bytes} bytes`);
      await bare.close();
    });
  } finally {
    await env.close();
  }
});
