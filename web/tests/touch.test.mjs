// A player's finger on a real item: press and hold, turn the view (by dragging) until the
// crosshair is on an item and the gun has taken it, drag on, let go: the item is thrown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, openPhone, probe, waitFor, toPage, finger } from './harness.mjs';

// A loose item (the nearest to the middle of the screen, or the one at `index`), in game
// pixels from the centre.
function nearest(s, index) {
  let best = null;
  s.items.forEach((it, i) => {
    const dx = it.x - s.width / 2, dy = it.y - s.height / 2;
    const d = Math.hypot(dx, dy);
    if (index === undefined ? !best || d < best.d : i === index) best = { dx, dy, d, i };
  });
  return best;
}

test('a touch takes a real item and throws it', async () => {
  const env = await start();
  try {
    const { page } = await openPhone(env);
    // Each pulse the page asks the phone for.
    await page.addInitScript(() => {
      window.vibrations = [];
      navigator.vibrate = (ms) => (window.vibrations.push(ms), true);
    });
    await page.goto(env.url);
    let s = await waitFor(page, 'the level with items', (st) => st.frame >= 30 && st.items.length > 0, 20000);
    // A phone's browser lets a page make sound only once it has been touched (headless
    // Chromium does not hold it back, so the sound is stopped here as a phone would).
    const audio = () => page.evaluate(() => Module.webAudio && Module.webAudio.ctx.state);
    await page.evaluate(() => Module.webAudio.ctx.suspend());
    assert.equal(await audio(), 'suspended');
    const f = await finger(page);
    const centre = await toPage(page, s, s.width / 2, s.height / 2);
    let at = { ...centre };
    const moveBy = async (dx, dy) => {
      // A real drag moves a little every frame.
      const steps = Math.max(1, Math.ceil(Math.hypot(dx, dy) / 8));
      for (let i = 0; i < steps; ++i) {
        at = { x: at.x + dx / steps, y: at.y + dy / steps };
        await f.move(at.x, at.y);
        await page.waitForTimeout(16);
      }
    };
    // Waits until the game has drawn a few frames since the last move, so a slow machine's
    // frames catch up before the next measurement or correction (else corrections pile up).
    const settle = async (frames = 3) => {
      const f0 = (await probe(page)).frame;
      const until = Date.now() + 5000;
      while ((await probe(page)).frame < f0 + frames && Date.now() < until) await page.waitForTimeout(10);
    };
    // The first tap starts the level.
    await f.down(at.x, at.y);
    await page.waitForTimeout(100);
    await f.up();
    await page.waitForTimeout(300);
    await page
      .waitForFunction(() => Module.webAudio.ctx.state === 'running', null, { timeout: 5000 })
      .catch(async () => assert.equal(await audio(), 'running'));
    // The mix is queued ahead of what the speaker plays.
    // (Polled: a slow machine may draw the next frame, which queues it, a while later.)
    await page
      .waitForFunction(() => Module.webAudio.next > Module.webAudio.ctx.currentTime, null, { timeout: 5000 })
      .catch(() => assert.fail('sound queued'));
    await f.down(at.x, at.y);
    await page.waitForTimeout(100);

    // How far an item on the screen moves for a drag of the finger, measured on each axis.
    const gain = {};
    const target = nearest(await probe(page));
    assert.ok(target, 'an item is in front');
    for (const axis of ['x', 'y']) {
      const before = nearest(await probe(page), target.i);
      await moveBy(axis === 'x' ? 30 : 0, axis === 'y' ? 30 : 0);
      await settle();
      const after = nearest(await probe(page), target.i);
      gain[axis] = (axis === 'x' ? after.dx - before.dx : after.dy - before.dy) / 30;
      assert.ok(Math.abs(gain[axis]) > 0.5, `dragging along ${axis} turns the view (${gain[axis]})`);
    }

    if (process.env.TOUCH_DEBUG) console.log('gain', JSON.stringify(gain));
    // Steer the crosshair onto the item, as a player would, until the gun holds it.
    const end = Date.now() + 30000;
    for (;;) {
      s = await probe(page);
      if (s.held) break;
      assert.ok(Date.now() < end, `no item taken; last state ${JSON.stringify(s)}`);
      const n = nearest(s, target.i);
      if (process.env.TOUCH_DEBUG) console.log(JSON.stringify({ gain, n, taking: s.taking, frame: s.frame }));
      if (!s.taking && n && n.d > 4) {
        const clamp = (v) => Math.max(-40, Math.min(40, v));
        await moveBy(clamp((-n.dx / gain.x) * 0.6), clamp((-n.dy / gain.y) * 0.6));
      }
      await settle(2);
    }
    assert.equal(s.takes, 1);
    assert.equal(s.throws, 0);
    // The gun gives a short pulse as it takes.
    const pulses = await page.evaluate(() => window.vibrations);
    assert.ok(pulses.length >= 1 && pulses.every((ms) => ms > 0 && ms < 100), JSON.stringify(pulses));

    // Turn a little with the item, then let go.
    await moveBy(0, 20);
    await page.waitForTimeout(150);
    await f.up();
    s = await waitFor(page, 'the throw', (st) => st.throws >= 1, 3000);
    assert.equal(s.held, 0);
    assert.deepEqual(page.problems, []);
  } finally {
    await env.close();
  }
});
