// The bot (the "bot" URL parameter) plays in the browser as it does on the desktop: it wins
// the first two levels. A picture of a level in play is kept in build/web-shots/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, openPhone, waitFor, saveShot } from './harness.mjs';

test('the bot wins the first two levels', async () => {
  const env = await start();
  try {
    const { page } = await openPhone(env);
    await page.goto(env.url + '?bot=1');
    // The second level in play, an item at the gun.
    const playing = await waitFor(page, 'the second level in play', (s) => s.level >= 1 && s.held === 1, 60000);
    await page.waitForTimeout(150);
    console.log(`in play at frame ${playing.frame}: ${saveShot('level-in-play.png', await page.screenshot())}`);
    const s = await waitFor(page, 'two levels ended', (st) => st.results.length >= 2, 180000);
    console.log(`results: ${JSON.stringify(s.results)} after ${s.frame} frames`);
    assert.equal(s.results[0].index, 0);
    assert.equal(s.results[1].index, 1);
    assert.ok(s.results[0].won && s.results[1].won, JSON.stringify(s.results));
    assert.ok(s.money > 0);
    assert.deepEqual(page.problems, []);
  } finally {
    await env.close();
  }
});
