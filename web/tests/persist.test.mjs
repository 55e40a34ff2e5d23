// The player's progress lives in the browser's IndexedDB. A win is stored the moment it
// happens (the next level and the money in one save); a page closed at any moment keeps a
// complete state; a save the browser refuses (a full quota) leaves the game going with its
// state in memory, is said once, and is stored when the browser takes it again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, openPhone, waitFor, toPage, finger } from './harness.mjs';

const stored = (page) => page.evaluate(() => Module.savesStored);
const savedText = (page) =>
  page.evaluate(() => {
    try {
      return FS.readFile('/save/prefs.json', { encoding: 'utf8' });
    } catch {
      return null;
    }
  });
// What a reload in the same profile finds: level and money as the player sees them.
async function reopen(env, ctx) {
  const { page } = await openPhone(env, ctx);
  await page.goto(env.url);
  const s = await waitFor(page, 'the game after the reload', (st) => st.frame >= 5, 60000);
  return { page, s };
}
const won = (s) => s.results.length > 0 && s.results[0].won === 1;

test('saves that hold', async (t) => {
  const env = await start();
  try {
    await t.test('a reload keeps the level and the money', async () => {
      const { ctx, page } = await openPhone(env);
      await page.goto(env.url + '?bot=1&levels=1');
      const done = await waitFor(page, 'the first level won and the run over', (s) => s.over === 1, 60000);
      assert.ok(done.results[0].won);
      assert.equal(done.level, 1);
      assert.ok(done.money > 0);
      await page.waitForFunction(() => Module.savesStored > 0, null, { timeout: 10000 });
      assert.equal(await page.evaluate(() => Module.storeErrors), 0);
      const { page: back, s } = await reopen(env, ctx);
      assert.equal(s.level, done.level);
      assert.equal(s.money, done.money);
      assert.deepEqual([...page.problems, ...back.problems], []);
      await ctx.close();
    });

    await t.test('a tab closed right after a win keeps the win, and the level does not pay twice', async () => {
      const { ctx, page } = await openPhone(env);
      await page.goto(env.url + '?bot=1');
      const s = await waitFor(page, 'the first level won', won, 60000);
      assert.equal(s.level, 0, 'the won level is still on screen');
      await page.close();
      const { page: back, s: after } = await reopen(env, ctx);
      assert.equal(after.level, 1);
      assert.equal(after.money, s.money);
      assert.ok(after.money > 0);
      assert.deepEqual(back.problems, []);
      await ctx.close();
    });

    // The bonus taken at the win panel is kept by the game's last save as the page goes away
    // (pagehide): nothing else stores it before the panel closes. The page is one of a browser
    // that tells of a closing page only by pagehide (older Safari), not by its being hidden.
    await t.test('the last save as the page goes away keeps the bonus taken at the win panel', async () => {
      const { ctx, page } = await openPhone(env);
      await page.addInitScript(() =>
        window.addEventListener('visibilitychange', (e) => e.stopImmediatePropagation(), true),
      );
      await page.goto(env.url + '?bot=1');
      // Watched every frame in the page: the bonus is taken as soon as the panel is up.
      const s = await page
        .waitForFunction(
          () => {
            const p = typeof Module !== 'undefined' && Module._web_probe && JSON.parse(UTF8ToString(Module._web_probe()));
            return p && p.buttons && p.buttons.some((b) => !b.closing) ? p : null;
          },
          null,
          { polling: 'raf', timeout: 60000 },
        )
        .then((h) => h.jsonValue());
      const bonus = s.buttons.find((b) => !b.closing);
      const at = await toPage(page, s, bonus.x, bonus.y);
      const f = await finger(page);
      await f.down(at.x, at.y);
      await f.up();
      const paid = await waitFor(page, 'the bonus paid', (st) => st.money > s.money, 5000);
      const storedBefore = await stored(page);
      await page.close();
      const { s: after } = await reopen(env, ctx);
      assert.equal(after.level, 1);
      assert.equal(after.money, paid.money, `bonus kept (stored ${storedBefore} saves before the close)`);
      await ctx.close();
    });

    await t.test('with the storage full the game goes on, says so once, and stores the win once it can', async () => {
      const { ctx, page } = await openPhone(env);
      // Full from the start: the stored progress can be read, but nothing more written.
      const cdp = await ctx.newCDPSession(page);
      const origin = new URL(env.url).origin;
      await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
      await page.goto(env.url + '?bot=1');
      const s = await waitFor(page, 'the first level won', won, 60000);
      await page.waitForFunction(() => Module.storeErrors > 0, null, { timeout: 20000 });
      assert.equal(await stored(page), 0);
      const note = await page.textContent('#note');
      assert.match(note, /cannot be stored/);
      assert.ok(await page.isVisible('#note'));
      // The game goes on: the next level starts and runs.
      const later = await waitFor(page, 'the next level in play', (st) => st.level === 1 && st.frame > s.frame + 60, 60000);
      assert.equal(later.paused, 0);
      // Said once: one console error for the whole spell, whatever the retries.
      await page.waitForFunction(() => Module.storeErrors > 1, null, { timeout: 30000 });
      assert.deepEqual(
        page.problems.map((p) => p.replace(/browser: .*/, 'browser')),
        ['beamgame: progress could not be stored in the browser'],
      );

      // Room again: a retry stores the state, and the page says so.
      await cdp.send('Storage.overrideQuotaForOrigin', { origin });
      await page.waitForFunction(() => Module.savesStored > 0, null, { timeout: 60000 });
      assert.match(await page.textContent('#note'), /stored again/);
      await page.close();
      const { s: after } = await reopen(env, ctx);
      assert.ok(after.level >= 1, `level ${after.level}`);
      assert.ok(after.money >= s.money, `money ${after.money}, ${s.money} at the win`);
      await ctx.close();
    });

    await t.test('a page closed while a save is being stored keeps exactly one of the two saves', async () => {
      const { ctx, page } = await openPhone(env);
      await page.goto(env.url + '?bot=1&levels=1');
      await waitFor(page, 'the first level over', (s) => s.over === 1, 60000);
      await page.waitForFunction(() => Module.savesStored > 0, null, { timeout: 10000 });
      // Many stored files beside the preferences make every later copy read a long list of
      // keys from IndexedDB before it writes anything, so a close right after asking for one
      // lands before the copy is done.
      const n = await stored(page);
      await page.evaluate(() => {
        FS.mkdir('/save/filler');
        for (let i = 0; i < 3000; ++i) FS.writeFile('/save/filler/' + i, 'x');
        Module.persistSave();
      });
      await page.waitForFunction((k) => Module.savesStored > k, n, { timeout: 60000 });
      const before = await savedText(page);
      const old = JSON.parse(before);

      // A new complete save, handed to storage, and the tab closed at once.
      const asked = await page.evaluate(() => {
        const v = JSON.parse(FS.readFile('/save/prefs.json', { encoding: 'utf8' }));
        v.strings.Money = '987654';
        FS.writeFile('/save/prefs.json.tmp', JSON.stringify(v));
        FS.rename('/save/prefs.json.tmp', '/save/prefs.json');
        const k = Module.savesStored;
        Module.persistSave();
        return k;
      });
      await page.close({ runBeforeUnload: false });

      // What the browser kept, looked at from a page of the site that does not run the game:
      // IndexedDB still holds the earlier save whole (the copy had not finished when the page
      // went), and the page's last act kept the new one in localStorage.
      const look = await ctx.newPage();
      await look.goto(env.url + 'no-game-here');
      const kept = await look.evaluate(async () => {
        const db = await new Promise((ok, fail) => {
          const r = indexedDB.open('/save');
          r.onsuccess = () => ok(r.result);
          r.onerror = () => fail(r.error);
        });
        const entry = await new Promise((ok, fail) => {
          const r = db.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/save/prefs.json');
          r.onsuccess = () => ok(r.result);
          r.onerror = () => fail(r.error);
        });
        db.close();
        return { stored: new TextDecoder().decode(entry.contents), mirrored: localStorage.getItem('beamgame-unstored-save') };
      });
      await look.close();
      assert.deepEqual(JSON.parse(kept.stored), old, `the copy finished before the close (${asked} stored then)`);
      assert.equal(JSON.parse(kept.mirrored).strings.Money, '987654');

      // The game starts from exactly one of the two saves, complete: the new one.
      const { page: back, s } = await reopen(env, ctx);
      const values = JSON.parse(await savedText(back));
      assert.deepEqual(values, { ...old, strings: { ...old.strings, Money: '987654' } });
      assert.equal(s.money, 987654);
      assert.deepEqual(back.problems, []);
      await ctx.close();
    });
  } finally {
    await env.close();
  }
});
