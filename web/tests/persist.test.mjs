// The player's progress lives in the browser's IndexedDB: after a reload the level and the
// money are those of the last save, and a page closed in the middle of storing a save keeps a
// complete state (the one before or the new one, never a torn file).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, openPhone, probe, waitFor } from './harness.mjs';

const stored = (page) => page.evaluate(() => Module.savesStored || 0);
const savedText = (page) =>
  page.evaluate(() => {
    try {
      return FS.readFile('/save/prefs.json', { encoding: 'utf8' });
    } catch {
      return null;
    }
  });

test('a reload keeps the level and the money', async () => {
  const env = await start();
  try {
    const { page } = await openPhone(env);
    await page.goto(env.url + '?bot=1&levels=1');
    const done = await waitFor(page, 'the first level won and the run over', (s) => s.over === 1, 60000);
    assert.ok(done.results[0].won);
    assert.equal(done.level, 1);
    assert.ok(done.money > 0);
    await page.waitForFunction(() => Module.savesStored > 0, null, { timeout: 10000 });
    // A player's page: no bot, the same storage.
    await page.goto(env.url);
    const back = await waitFor(page, 'the game after the reload', (s) => s.frame >= 5, 20000);
    assert.equal(back.level, done.level);
    assert.equal(back.money, done.money);
    assert.deepEqual(page.problems, []);
  } finally {
    await env.close();
  }
});

test('a page closed while a save is being stored keeps a complete state', async () => {
  const env = await start();
  try {
    const { ctx, page } = await openPhone(env);
    await page.goto(env.url + '?bot=1&levels=1');
    await waitFor(page, 'the first level over', (s) => s.over === 1, 60000);
    await page.waitForFunction(() => Module.savesStored > 0, null, { timeout: 10000 });
    const before = await savedText(page);
    assert.ok(before && JSON.parse(before));

    // Another level, and the page goes away as its save is handed to storage.
    const second = (await openPhone(env, ctx)).page;
    await page.close();
    await second.goto(env.url + '?bot=1&levels=1');
    await waitFor(second, 'the second level over', (s) => s.over === 1, 60000);
    const closing = (await openPhone(env, ctx)).page;
    await second.evaluate(() => {
      // A larger save than any so far, so the copy is still going when the page closes; it
      // stays under the game's 1 MiB limit for a preference file, which refuses anything larger.
      const big = JSON.parse(FS.readFile('/save/prefs.json', { encoding: 'utf8' }));
      big.Padding = 'x'.repeat(3 << 18);
      FS.writeFile('/save/prefs.json.tmp', JSON.stringify(big));
      FS.rename('/save/prefs.json.tmp', '/save/prefs.json');
      Module.persistSave();
    });
    await second.close({ runBeforeUnload: false });

    await closing.goto(env.url);
    const s = await waitFor(closing, 'the game after the close', (st) => st.frame >= 5, 20000);
    const after = await savedText(closing);
    assert.ok(after, 'a preference file is there');
    const values = JSON.parse(after);
    // Either the whole new save (padding included) or a complete earlier one.
    if (values.Padding !== undefined) assert.equal(values.Padding.length, 3 << 18);
    assert.ok(s.level >= 1, `level ${s.level}`);
    assert.deepEqual(closing.problems, []);
  } finally {
    await env.close();
  }
});
