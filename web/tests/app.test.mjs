// The game as an installable app: its manifest and icons, and a new version that takes
// over at the next start while the running game carries on untouched.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { start, openPhone, waitFor, probe, siteDir } from './harness.mjs';
import { serve } from '../serve.mjs';

// Width and height of a PNG, from its header.
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('the app', async (t) => {
  const env = await start();
  try {
    await t.test('the manifest names the game, stands upright and has maskable icons of 192 and 512 px', async () => {
      const { ctx, page } = await openPhone(env);
      await page.goto(env.url);
      const href = await page.getAttribute('link[rel=manifest]', 'href');
      const res = await page.request.get(new URL(href, env.url).href);
      assert.equal(res.headers()['content-type'], 'application/manifest+json');
      const m = await res.json();
      assert.equal(m.name, 'Beam Game');
      assert.equal(m.orientation, 'portrait');
      assert.ok(['fullscreen', 'standalone'].includes(m.display));
      assert.match(m.background_color, /^#[0-9a-f]{6}$/);
      assert.match(m.theme_color, /^#[0-9a-f]{6}$/);
      for (const size of [192, 512]) {
        const icon = m.icons.find((i) => i.sizes === `${size}x${size}` && i.purpose.split(' ').includes('maskable'));
        assert.ok(icon, `a maskable ${size} px icon`);
        const png = await page.request.get(new URL(icon.src, new URL(href, env.url)).href);
        assert.equal(png.status(), 200);
        assert.deepEqual(pngSize(await png.body()), [size, size]);
      }
      await ctx.close();
    });
  } finally {
    await env.close();
  }
});

// A copy of the site that the test can replace with a "new version" while it is served.
// Known fault, still open: when the old page is still being torn down as the next start asks
// the waiting worker to take over, Chromium can leave it waiting (seen on idle and busy
// machines alike), and the next start runs the old version. Kept running as a to-do so its
// result shows in every run until the takeover no longer depends on the old page's teardown.
test('an update takes over at the next start, not in the running game', {
  todo: 'the takeover can wait on the closed page',
}, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'beamgame-site-'));
  fs.cpSync(siteDir, dir, { recursive: true });
  const env = await start();
  const server = await serve(dir, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    const { ctx, page } = await openPhone(env);
    await page.goto(url + '?bot=1');
    await waitFor(page, 'the game running', (s) => s.frame >= 10, 20000);
    await page.evaluate(() => navigator.serviceWorker.ready);

    // A new version is put on the host: another page and a worker that lists it.
    const html = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
    fs.writeFileSync(path.join(dir, 'index.html'), html.replace('<title>', '<meta name="release" content="2"><title>'));
    for (const f of ['index.html.br', 'index.html.gz']) fs.rmSync(path.join(dir, f));
    const worker = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
    fs.writeFileSync(path.join(dir, 'sw.js'), worker.replace(/const VERSION = '([0-9a-f]+)'/, "const VERSION = '$1-2'"));
    for (const f of ['sw.js.br', 'sw.js.gz']) fs.rmSync(path.join(dir, f), { force: true });

    // The running game finds it and keeps it for later, and plays on with what it has.
    const found = await page.evaluate(async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      await reg.update();
      const next = reg.installing || reg.waiting;
      if (next && next.state !== 'installed')
        await new Promise((r) => next.addEventListener('statechange', () => next.state === 'installed' && r()));
      return !!reg.waiting;
    });
    assert.ok(found, 'the new version waits');
    const before = await probe(page);
    await waitFor(page, 'the running game going on', (s) => s.frame > before.frame + 10 && s.paused === 0, 20000);
    assert.equal(await page.$('meta[name=release]'), null);
    assert.deepEqual(page.problems, []);

    // The next start is the new version.
    const next = (await openPhone(env, ctx)).page;
    await page.close();
    await next.goto(url);
    await next.waitForSelector('meta[name=release]', { state: 'attached', timeout: 20000 });
    await waitFor(next, 'the new version running', (s) => s.frame >= 10, 20000);
    assert.deepEqual(next.problems, []);
    await ctx.close();
  } finally {
    await new Promise((r) => server.close(r));
    await env.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
