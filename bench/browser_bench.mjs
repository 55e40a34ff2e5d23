// The game's own frame in a browser: the main thread's time in each game frame (the page's
// web_frame_ms hook), p50 and p95, for level 1 and the busiest level (most enemies in its
// scene), with Chromium's CPU slowed 1x, 4x and 6x (4x is roughly a mid-range phone). The bot
// plays, so the enemies run and die as in a game; only frames while the level asked for is
// on count (when the bot wins it, a new page plays it again). Also printed: the frames a second
// the page reached and how fast game time went against real time (1.00: keeping pace).
//
//   web/build && node bench/browser_bench.mjs [--rates 1,4,6] [--levels 1,28] [--seconds 8]
//
// WEB_BUILD_DIR picks another build (default build/web); CHROMIUM another browser. Goals: at
// 4x the busiest level's p95 <= 16.7 ms, at 6x its p50 <= 16.7 ms. The figures come from inside
// the page (performance.now() around each frame's work), so the browser's own compositing
// and the benchmark's polling are not in them.
import fs from 'node:fs';
import path from 'node:path';
import { start, openPhone, probe, root } from '../web/tests/harness.mjs';

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

// The level whose scene holds the most enemies (the first of equals).
function busiestLevel() {
  const dir = path.join(root, 'data', 'scenes');
  let best = 1, most = -1;
  for (const file of fs.readdirSync(dir).sort()) {
    const m = /^Level(\d+)\.json$/.exec(file);
    if (!m) continue;
    const enemies = (fs.readFileSync(path.join(dir, file), 'utf8').match(/templates\/enemy[a-z_]*\.json/g) || []).length;
    if (enemies > most) [best, most] = [Number(m[1]), enemies];
  }
  return best;
}

const rates = option('rates', '1,4,6').split(',').map(Number);
const levels = option('levels', `1,${busiestLevel()}`).split(',').map(Number);
const seconds = Number(option('seconds', '8'));
const warmup = 2;

// One page playing `level` with the CPU slowed `rate` times: the game's frames while that
// level is on (a page whose bot wins it before `want` seconds are gathered hands back what
// it has, and another page goes on).
async function gather(env, level, rate, want) {
  const { ctx, page } = await openPhone(env);
  try {
    await page.goto(`${env.url}?bot=1&seed=1&level=${level}`);
    // Loaded at full speed: the slowdown is for the frames, not for compiling the program.
    const deadline = Date.now() + 120_000;
    for (;;) {
      const s = await probe(page);
      if (s.frame !== undefined && s.level === level - 1 && s.frame > 30) break;
      if (page.problems.length) throw new Error(`level ${level}: ${page.problems[0]}`);
      if (Date.now() > deadline) throw new Error(`level ${level} did not start (last state ${JSON.stringify(s)})`);
      await page.waitForTimeout(200);
    }
    const cdp = await ctx.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.waitForTimeout(warmup * 1000);
    // From inside the page: every quarter second, the frames since the last look, kept while
    // the level is still the one asked for.
    const r = await page.evaluate(async ({ want, index }) => {
      const take = () => JSON.parse(UTF8ToString(Module._web_frame_ms()));
      const look = () => JSON.parse(UTF8ToString(Module._web_probe()));
      const frames = [];
      let real = 0, game = 0;
      take();
      let t = performance.now(), g = look().time;
      while (real < want) {
        await new Promise((done) => setTimeout(done, 250));
        const got = take(), now = performance.now(), s = look();
        if (s.level !== index || s.over) break;
        frames.push(...got);
        real += (now - t) / 1000;
        game += s.time - g;
        t = now;
        g = s.time;
      }
      return { frames, real, game };
    }, { want, index: level - 1 });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    if (page.problems.length) throw new Error(`level ${level}: ${page.problems[0]}`);
    return r;
  } finally {
    await ctx.close();
  }
}

async function measure(env, level, rate) {
  const frames = [];
  let real = 0, game = 0, pages = 0;
  while (real < seconds && pages < 6) {
    const r = await gather(env, level, rate, seconds - real);
    frames.push(...r.frames);
    real += r.real;
    game += r.game;
    ++pages;
  }
  // Nearest rank, as the level report's percentiles.
  const sorted = frames.slice().sort((a, b) => a - b);
  const rank = (q) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)] : NaN);
  return { frames: frames.length, p50: rank(0.5), p95: rank(0.95), fps: frames.length / real, pace: game / real, real, pages };
}

const env = await start();
const rows = [];
let failed = false;
try {
  console.log(`level  slowdown  frames  frame p50 ms  frame p95 ms    fps  game time / real`);
  for (const level of levels)
    for (const rate of rates) {
      const r = await measure(env, level, rate);
      rows.push({ level, rate, ...r });
      const left = r.pages > 1 ? `  (${r.pages} pages: the bot won the level)` : '';
      console.log(
        `${String(level).padStart(5)}  ${(rate + 'x').padStart(8)}  ${String(r.frames).padStart(6)}  ` +
          `${r.p50.toFixed(2).padStart(12)}  ${r.p95.toFixed(2).padStart(12)}  ${r.fps.toFixed(1).padStart(5)}  ` +
          `${r.pace.toFixed(2).padStart(16)}${left}`);
    }
} catch (e) {
  console.error(`browser bench: ${e.message}`);
  failed = true;
} finally {
  await env.close();
}
const busiest = levels[levels.length - 1];
const at = (rate) => rows.find((r) => r.level === busiest && r.rate === rate);
if (at(4)) console.log(`goal: level ${busiest} at 4x, p95 ${at(4).p95.toFixed(2)} ms (<= 16.7)`);
if (at(6)) console.log(`goal: level ${busiest} at 6x, p50 ${at(6).p50.toFixed(2)} ms (<= 16.7)`);
process.exit(failed ? 1 : 0);
