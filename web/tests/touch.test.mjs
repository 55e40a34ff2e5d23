// A player's finger on a real item: press and hold, turn the view (by dragging) until the
// crosshair is on an item and the gun has taken it, drag on, let go: the item is thrown.
//
// The game's clock runs on its frames, each at most 8 physics steps long: a loaded machine
// that draws few frames makes each frame long in game time. So what the finger does is paced
// by the game's frames, and waits are counted in frames, not in the wall clock's seconds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, openPhone, probe, waitFor, waitForFrames, toPage, finger } from './harness.mjs';

// A loose item (the nearest to the middle of the screen, or the one with `key`), in game
// pixels from the centre. Items are followed by their key, not their place in the list: an
// item that passes behind the camera leaves the list and moves the others up.
function nearest(s, key) {
  let best = null;
  s.items.forEach((it) => {
    const dx = it.x - s.width / 2, dy = it.y - s.height / 2;
    const d = Math.hypot(dx, dy);
    if (key === undefined ? !best || d < best.d : it.key === key) best = { dx, dy, d, i: it.key };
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
    let s = await waitFor(page, 'the level with items', (st) => st.frame >= 30 && st.items.length > 0, 60000);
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
    // Waits until the view has stopped turning and the items lie still: the same look and the
    // same places over a few drawn frames. A loaded machine may take the moves in many frames
    // later, and a measurement or correction made before they land piles up with the next
    // one; an item still dropping into place moves by itself. (Something that never stops,
    // within 40 frames, is measured as it is.)
    const still = (p, q) =>
      Math.abs(p.lookX - q.lookX) + Math.abs(p.lookY - q.lookY) + Math.abs(p.lookZ - q.lookZ) < 1e-5 &&
      p.items.length === q.items.length &&
      p.items.every((it, i) => it.key === q.items[i].key && Math.abs(it.x - q.items[i].x) + Math.abs(it.y - q.items[i].y) < 0.5);
    const settle = async (frames = 3) => {
      const until = Date.now() + 60000;
      let last = await probe(page);
      let since = last.frame;
      const giveUp = last.frame + 40;
      while (Date.now() < until && last.frame < giveUp) {
        await page.waitForTimeout(10);
        const now = await probe(page);
        if (!still(now, last)) since = now.frame;
        else if (now.frame >= since + frames) return;
        last = now;
      }
    };
    // The first tap starts the level. It is a quick one, let go before the game's next frame
    // or the one after: a press held for half a second of game time takes the item under the
    // crosshair, and its release throws it away down the lane (with 100 ms of the wall clock
    // between the two, a loaded machine drew the frames between them 133 ms of game time each).
    await f.down(at.x, at.y);
    await f.up();
    await page
      .waitForFunction(() => Module.webAudio.ctx.state === 'running', null, { timeout: 20000 })
      .catch(async () => assert.equal(await audio(), 'running'));
    // The mix is queued ahead of what the speaker plays, from the next frame on.
    await waitForFrames(page, 'sound queued', () => page.evaluate(() => Module.webAudio.next > Module.webAudio.ctx.currentTime), 10);
    await settle();
    await f.down(at.x, at.y);
    await page.waitForTimeout(100);

    // A drag turns the view: sideways turns it about the vertical, up and down tilts it.
    // How far the item on the screen moves for a drag of the finger, measured on each axis,
    // steers the crosshair onto it below. Level 1 starts with an item under the crosshair, so
    // the press may take it before or while the view turns; a held item leaves the list and
    // needs no steering.
    const yaw = (st) => (Math.atan2(st.lookX, st.lookZ) * 180) / Math.PI;
    const pitch = (st) => (Math.asin(Math.max(-1, Math.min(1, st.lookY))) * 180) / Math.PI;
    // (A short drag: a long one carries the item to the screen's edge, where it moves faster.)
    const Drag = 12;
    const gain = {};
    const target = nearest(await probe(page));
    assert.ok(target, 'an item is in front');
    for (const axis of ['x', 'y']) {
      const b = await probe(page);
      const before = nearest(b, target.i);
      await moveBy(axis === 'x' ? Drag : 0, axis === 'y' ? Drag : 0);
      await settle();
      const a = await probe(page);
      const after = nearest(a, target.i);
      const turned = axis === 'x' ? ((yaw(a) - yaw(b) + 540) % 360) - 180 : pitch(a) - pitch(b);
      const kept = axis === 'x' ? pitch(a) - pitch(b) : ((yaw(a) - yaw(b) + 540) % 360) - 180;
      assert.ok(Math.abs(turned) > 0.5, `dragging along ${axis} turns the view (${turned} degrees)`);
      assert.ok(Math.abs(kept) < Math.abs(turned) / 4, `dragging along ${axis} turns it about one axis (${kept} beside ${turned})`);
      if (process.env.TOUCH_DEBUG) console.log(JSON.stringify({ axis, b: [b.frame, b.lookX, b.lookY, b.lookZ], a: [a.frame, a.lookX, a.lookY, a.lookZ], before, after }));
      if (before && after) gain[axis] = (axis === 'x' ? after.dx - before.dx : after.dy - before.dy) / Drag;
    }
    if (process.env.TOUCH_DEBUG) console.log('gain', JSON.stringify(gain));
    // Steer the crosshair onto the item, as a player would, until the gun holds it (in a few
    // corrections of a few frames each; the level must not have ended meanwhile).
    const steered = (await probe(page)).frame;
    const end = Date.now() + 180000;
    for (;;) {
      s = await probe(page);
      if (s.held) break;
      assert.ok(s.frame < steered + 600 && Date.now() < end && s.results.length === 0, `no item taken; last state ${JSON.stringify(s)}`);
      const n = nearest(s, target.i);
      assert.ok(gain.x && gain.y, `the item was watched while the view turned; last state ${JSON.stringify(s)}`);
      if (process.env.TOUCH_DEBUG) console.log(JSON.stringify({ gain, n, taking: s.taking, frame: s.frame, look: [s.lookX, s.lookY, s.lookZ] }));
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
    s = await waitForFrames(page, 'throw', (st) => st.throws >= 1, 20);
    assert.equal(s.held, 0);
    assert.deepEqual(page.problems, []);
  } finally {
    await env.close();
  }
});
