// The page on a phone: it loads without console errors, in little to download, draws its
// first frame quickly and fills the portrait viewport.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, openPhone, waitFor, phone } from './harness.mjs';

test('the game loads on a phone without errors, small and fast', async () => {
  const env = await start();
  try {
    const { page } = await openPhone(env);
    // What the page downloads, by the sizes the server declares.
    const sizes = new Map();
    page.on('response', (r) => {
      if (r.status() >= 400) page.problems.push(`${r.status()} ${r.url()}`);
      sizes.set(r.url(), Number(r.headers()['content-length'] || 0));
    });
    await page.goto(env.url);
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.firstFrameAt > 0, null, { timeout: 20000 });
    const firstFrame = await page.evaluate(() => Module.firstFrameAt);
    const s = await waitFor(page, 'a few frames', (st) => st.frame >= 30, 20000);
    const canvas = await page.evaluate(() => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      const c = document.getElementById('canvas');
      return { w: b.width, h: b.height, pw: c.width, ph: c.height };
    });
    const bytes = [...sizes.values()].reduce((a, b) => a + b, 0);
    const files = [...sizes.keys()].map((u) => new URL(u).pathname);
    console.log(`first frame ${firstFrame.toFixed(0)} ms after navigation; downloaded ${(bytes / 1e6).toFixed(2)} MB in ${files.join(' ')}`);
    assert.ok(firstFrame <= 3000, `first frame after ${firstFrame} ms`);
    assert.ok(bytes <= 8e6, `downloaded ${bytes} bytes`);
    for (const f of ['/', '/beamgame.js', '/beamgame.wasm', '/beamgame.data']) assert.ok(files.includes(f), f);
    // The canvas fills the viewport at the device's pixel ratio, and the game sees that size.
    assert.equal(canvas.w, phone.viewport.width);
    assert.equal(canvas.h, phone.viewport.height);
    assert.equal(canvas.pw, phone.viewport.width * phone.deviceScaleFactor);
    assert.equal(s.width, canvas.pw);
    assert.equal(s.height, canvas.ph);
    assert.deepEqual(page.problems, []);
  } finally {
    await env.close();
  }
});
