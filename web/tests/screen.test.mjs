// The screen the game sees: a phone's notch and home bar (the CSS safe-area insets) become
// the safe area, in pixels from the bottom left, as far as they reach into the canvas; a phone
// on its side is asked to turn upright; the first tap asks for the whole screen; a wide
// desktop window shows a portrait column of the window's full height, where the mouse is the
// finger.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, openPhone, probe, waitFor, phone, saveShot } from './harness.mjs';

// The game in a phone's page (a context of its own, or a new phone's) whose safe-area
// insets are `insets`, once it runs.
async function runWithInsets(env, context, insets, query = '', ready = (st) => st.frame >= 5) {
  const { ctx, page } = await openPhone(env, context);
  const cdp = await ctx.newCDPSession(page);
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
  await page.goto(env.url + query);
  const s = await waitFor(page, 'the game running', ready, 20000);
  return { ctx, page, s };
}

test('the screen follows the page', async (t) => {
  const env = await start();
  try {
    await t.test('the safe-area insets are the safe area', async () => {
      const insets = { top: 47, bottom: 34, left: 0, right: 0 };
      const { ctx, page, s } = await runWithInsets(env, undefined, insets);
      const r = phone.deviceScaleFactor;
      assert.deepEqual(
        [s.safeX, s.safeY, s.safeWidth, s.safeHeight],
        [0, insets.bottom * r, s.width, s.height - (insets.top + insets.bottom) * r],
      );
      assert.deepEqual(page.problems, []);
      await ctx.close();
    });

    await t.test('a phone on its side is asked to turn upright, and the game waits for it', async () => {
      // The notch and the rounded corners sit at the page's sides; the portrait column in the
      // middle only meets the home bar at the bottom.
      const insets = { top: 0, bottom: 21, left: 47, right: 47 };
      const { ctx, page, s } = await runWithInsets(
        env,
        await env.browser.newContext({ ...phone, viewport: { width: 844, height: 390 } }),
        insets,
        '?bot=1',
        (st) => st.width > 0,
      );
      const r = phone.deviceScaleFactor;
      assert.ok(s.width < 844 - 2 * insets.left, `a column narrower than the page: ${s.width}`);
      assert.deepEqual(
        [s.safeX, s.safeY, s.safeWidth, s.safeHeight],
        [0, insets.bottom * r, s.width, s.height - insets.bottom * r],
      );
      assert.ok(await page.isVisible('#turn'));
      assert.match(await page.textContent('#turn'), /Turn your phone upright/);
      saveShot('landscape.png', await page.screenshot());
      const held = await waitFor(page, 'the game held', (st) => st.paused === 1, 5000);
      await page.waitForTimeout(1000);
      assert.ok((await probe(page)).time - held.time < 0.15);

      // Upright again: the pause screen, then a tap and the game goes on.
      await page.setViewportSize(phone.viewport);
      await page.waitForFunction(() => !document.getElementById('turn').checkVisibility());
      assert.ok(await page.isVisible('#pause'));
      assert.equal((await probe(page)).paused, 1);
      const box = await page.locator('#pause').boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      await waitFor(page, 'the game going on', (st) => st.paused === 0 && st.time > held.time + 0.3, 5000);
      assert.deepEqual(page.problems, []);
      await ctx.close();
    });

    await t.test('the first tap on a phone asks for the whole screen', async () => {
      const { ctx, page } = await runWithInsets(env, undefined, { top: 0, bottom: 0, left: 0, right: 0 });
      assert.equal(await page.evaluate(() => !!document.fullscreenElement), false);
      await page.touchscreen.tap(195, 600);
      await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 5000 });
      assert.deepEqual(page.problems, []);
      await ctx.close();
    });

    await t.test('a wide window shows a portrait column', async () => {
      const ctx = await env.browser.newContext({ viewport: { width: 1280, height: 720 } });
      const { page } = await openPhone(env, ctx);
      await page.goto(env.url);
      const s = await waitFor(page, 'the game running', (st) => st.frame >= 5, 20000);
      const box = await page.evaluate(() => {
        const b = document.getElementById('canvas').getBoundingClientRect();
        return { left: b.left, width: b.width, height: b.height };
      });
      assert.equal(box.height, 720);
      assert.equal(box.width, 405);
      assert.equal(box.left, (1280 - 405) / 2);
      assert.deepEqual([s.width, s.height], [405, 720]);

      // A click starts the level; dragging with the button held turns the view.
      const x = 640, y = 360;
      await page.mouse.click(x, y);
      await page.waitForTimeout(300);
      const before = (await probe(page)).items;
      await page.mouse.move(x, y);
      await page.mouse.down();
      for (let i = 1; i <= 10; ++i) {
        await page.mouse.move(x + i * 4, y);
        await page.waitForTimeout(16);
      }
      await page.waitForTimeout(100);
      const after = (await probe(page)).items;
      await page.mouse.up();
      // Every item still loose has moved on the screen (one may have been taken meanwhile).
      assert.ok(after.length > 0);
      const moved = (it) => before.every((b) => Math.hypot(it.x - b.x, it.y - b.y) > 30);
      assert.ok(after.every(moved), `the view turned: ${JSON.stringify({ before, after })}`);
      assert.deepEqual(page.problems, []);
      await ctx.close();
    });
  } finally {
    await env.close();
  }
});
