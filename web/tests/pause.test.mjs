// The page losing focus or being hidden pauses the game: game time stands still until it
// comes back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, openPhone, probe, waitFor } from './harness.mjs';

const cases = [
  {
    name: 'the page loses focus',
    away: () => window.dispatchEvent(new FocusEvent('blur')),
    back: () => window.dispatchEvent(new FocusEvent('focus')),
  },
  {
    name: 'the page is hidden',
    away: () => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    },
    back: () => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    },
  },
];

test('focus loss pauses the game', async (t) => {
  const env = await start();
  try {
    for (const c of cases) {
      await t.test(c.name, async () => {
        const { ctx, page } = await openPhone(env);
        await page.goto(env.url + '?bot=1');
        await waitFor(page, 'the game running', (s) => s.frame >= 20, 20000);
        await page.evaluate(c.away);
        const paused = await waitFor(page, 'the pause', (s) => s.paused === 1, 3000);
        await page.waitForTimeout(1000);
        const later = await probe(page);
        assert.equal(later.paused, 1);
        assert.ok(later.time - paused.time < 0.15, `game time went on by ${later.time - paused.time} s`);
        await page.evaluate(c.back);
        const resumed = await waitFor(page, 'the game going on', (s) => s.paused === 0 && s.time > later.time + 0.3, 5000);
        assert.ok(resumed.frame > later.frame);
        assert.deepEqual(page.problems, []);
        await ctx.close();
      });
    }
  } finally {
    await env.close();
  }
});
