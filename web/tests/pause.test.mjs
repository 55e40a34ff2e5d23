// The page losing focus pauses the game until focus comes back. The page being hidden, or
// its GL context lost, pauses it behind a pause screen that waits for a tap: game time stands
// still until then, and the level is the one that was being played.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, openPhone, probe, waitFor, saveShot } from './harness.mjs';

const hide = () => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
  document.dispatchEvent(new Event('visibilitychange'));
};
const show = () => {
  delete document.hidden;
  delete document.visibilityState;
  document.dispatchEvent(new Event('visibilitychange'));
};
// The extension is kept: a lost context gives out none.
const gl = (what) => {
  window.loseContext ||= document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
  window.loseContext[what]();
};

// Game time does not move for a second.
async function standsStill(page) {
  const paused = await waitFor(page, 'the pause', (s) => s.paused === 1, 3000);
  await page.waitForTimeout(1000);
  const later = await probe(page);
  assert.equal(later.paused, 1);
  assert.ok(later.time - paused.time < 0.15, `game time went on by ${later.time - paused.time} s`);
  return later;
}

async function tapPause(page) {
  const box = await page.locator('#pause').boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

test('pauses', async (t) => {
  const env = await start();
  try {
    await t.test('the page loses focus and gets it back', async () => {
      const { ctx, page } = await openPhone(env);
      await page.goto(env.url + '?bot=1');
      await waitFor(page, 'the game running', (s) => s.frame >= 20, 20000);
      await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
      const later = await standsStill(page);
      assert.equal(await page.isVisible('#pause'), false);
      await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
      const resumed = await waitFor(page, 'the game going on', (s) => s.paused === 0 && s.time > later.time + 0.3, 5000);
      assert.ok(resumed.frame > later.frame);
      assert.deepEqual(page.problems, []);
      await ctx.close();
    });

    await t.test('after the page was hidden the pause screen waits for a tap', async () => {
      const { ctx, page } = await openPhone(env);
      await page.goto(env.url + '?bot=1');
      const running = await waitFor(page, 'the game running', (s) => s.frame >= 20, 20000);
      await page.evaluate(hide);
      await standsStill(page);
      await page.evaluate(show);
      await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
      // Back, and still paused behind the pause screen.
      const back = await standsStill(page);
      assert.ok(await page.isVisible('#pause'));
      assert.match(await page.textContent('#pause'), /Tap to go on/);
      saveShot('pause.png', await page.screenshot());
      await tapPause(page);
      const resumed = await waitFor(page, 'the game going on', (s) => s.paused === 0 && s.time > back.time + 0.3, 5000);
      assert.equal(resumed.level, running.level);
      assert.equal(await page.isVisible('#pause'), false);
      assert.deepEqual(page.problems, []);
      await ctx.close();
    });

    await t.test('a lost GL context is restored with the level as it was', async () => {
      const { ctx, page } = await openPhone(env);
      // No bot: the level stays the one on screen.
      await page.goto(env.url);
      const running = await waitFor(page, 'the game running', (s) => s.frame >= 20, 20000);
      await page.evaluate(gl, 'loseContext');
      await standsStill(page);
      assert.match(await page.textContent('#pause'), /picture back/);
      // A tap while there is no picture does nothing.
      await tapPause(page);
      await page.waitForTimeout(300);
      assert.equal((await probe(page)).paused, 1);
      await page.evaluate(gl, 'restoreContext');
      await page.waitForFunction(() => /Tap to go on/.test(document.getElementById('pause').textContent));
      await tapPause(page);
      const resumed = await waitFor(page, 'the game going on', (s) => s.paused === 0 && s.frame > running.frame + 30, 10000);
      assert.equal(resumed.level, running.level);
      assert.ok(resumed.time > running.time);
      // The picture is drawn again: the frame is not one flat colour.
      const png = await page.screenshot();
      saveShot('context-restored.png', png);
      const colours = await page.evaluate(async (src) => {
        const img = new Image();
        img.src = src;
        await img.decode();
        const g = document.createElement('canvas');
        g.width = 64;
        g.height = 64;
        const x = g.getContext('2d');
        x.drawImage(img, 0, 0, 64, 64);
        const d = x.getImageData(0, 0, 64, 64).data;
        const set = new Set();
        for (let i = 0; i < d.length; i += 4) set.add((d[i] >> 4) * 256 + (d[i + 1] >> 4) * 16 + (d[i + 2] >> 4));
        return set.size;
      }, 'data:image/png;base64,' + png.toString('base64'));
      assert.ok(colours > 20, `${colours} colours in the frame`);
      assert.deepEqual(page.problems, []);
      await ctx.close();
    });
  } finally {
    await env.close();
  }
});
