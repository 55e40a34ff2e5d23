// The game's own frame in a browser: the main thread's time in each game frame (the page's
// web_frame_ms hook), p50 and p95, for level 1 and the busiest level (most enemies in its
// scene), with Chromium's CPU slowed 1x, 4x and 6x (4x is roughly a mid-range phone). The bot
// plays, so the enemies run and die as in a game; only frames while the level asked for is
// on count (when the bot wins it, a new page plays it again). Also printed: the frames a second
// the page reached and how fast game time went against real time (1.00: keeping pace).
//
//   web/build && node bench/browser_bench.mjs [--rates 1,4,6] [--levels 1,28] [--seconds 8]
//                                             [--fixed-frames] [--profile]
//
// WEB_BUILD_DIR picks another build (default build/web); CHROMIUM another browser. Goals: at
// 4x the busiest level's p95 <= 16.7 ms, at 6x its p50 <= 16.7 ms. The figures come from inside
// the page (performance.now() around each frame's work), so the browser's own compositing
// and the benchmark's polling are not in them.
//
// A frame's figure is not the game's cost alone, and the rows say what is in it:
// - steps: a slow frame carries several fixed steps (up to 8) to keep game time at pace, so
//   its time grows with its lateness. "1-step" gives p50/p95 of the frames that carried one
//   step or none: the frame as it costs at 60 frames a second.
// - draw: the window's turn (building the GL commands and handing them to the browser, plus
//   any wait the browser makes on them); "update" is the rest (input, behaviours, physics,
//   animation). The rasteriser itself works in the GPU process, outside the main thread:
//   "gpu cpu" is that process's CPU seconds per real second (software WebGL here), and
//   "load" the machine's 1-minute load, since both share its cores with the page.
import fs from 'node:fs';
import os from 'node:os';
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
// --profile: also samples the main thread with the browser's profiler while the figures are
// gathered, and prints the functions that took the most of its time (a build linked with
// --profiling-funcs names the game's own; others show as wasm-function[N]).
const profiling = process.argv.includes('--profile');
// --fixed-frames: every frame moves game time by 1/60 s however long it took (the page's
// ?frames=fixed), so no frame carries more than one step: the frame as it costs at 60 frames
// a second, measured on a page that cannot reach that. Game time then lags real time.
const fixedFrames = process.argv.includes('--fixed-frames');
const selfMs = new Map(), totalMs = new Map();

// Adds a CPU profile's samples to selfMs (the function sampled) and totalMs (it and every
// function it was called from, each once), by function (and script, for JavaScript).
function addProfile(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const nameOf = (f) => {
    const where = f.url && !f.url.endsWith('.wasm') && !f.url.includes('wasm://') ? ` (${path.basename(f.url)})` : '';
    return (f.functionName || '(anonymous)') + where;
  };
  for (let i = 0; i < profile.samples.length; ++i) {
    const ms = (profile.timeDeltas[i] || 0) / 1000;
    const self = nameOf(byId.get(profile.samples[i]).callFrame);
    selfMs.set(self, (selfMs.get(self) || 0) + ms);
    const seen = new Set();
    for (let id = profile.samples[i]; id !== undefined; id = parent.get(id)) seen.add(nameOf(byId.get(id).callFrame));
    for (const name of seen) totalMs.set(name, (totalMs.get(name) || 0) + ms);
  }
}

// One page playing `level` with the CPU slowed `rate` times: the game's frames while that
// level is on (a page whose bot wins it before `want` seconds are gathered hands back what
// it has, and another page goes on).
async function gather(env, level, rate, want) {
  const { ctx, page } = await openPhone(env);
  try {
    await page.goto(`${env.url}?bot=1&seed=1&level=${level}${fixedFrames ? '&frames=fixed' : ''}`);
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
    const cpuBefore = await processSeconds(env);
    const loadBefore = os.loadavg()[0];
    if (profiling) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
      await cdp.send('Profiler.start');
    }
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
    if (profiling) addProfile((await cdp.send('Profiler.stop')).profile);
    const cpuAfter = await processSeconds(env);
    r.gpu = cpuAfter.gpu - cpuBefore.gpu;
    r.load = (loadBefore + os.loadavg()[0]) / 2;
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    if (page.problems.length) throw new Error(`level ${level}: ${page.problems[0]}`);
    return r;
  } finally {
    await ctx.close();
  }
}

// The GPU process's CPU time so far, in seconds (NaN where the browser does not tell). The
// page's own process is not counted so: under a slowdown its CPU time grows with the
// slowdown itself (about 100 ms a frame at 4x against 7 ms at 1x, measured), so it says
// nothing of the game's own cost.
async function processSeconds(env) {
  try {
    const cdp = await env.browser.newBrowserCDPSession();
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    await cdp.detach();
    return { gpu: processInfo.filter((p) => p.type === 'GPU').reduce((sum, p) => sum + p.cpuTime, 0) };
  } catch {
    return { gpu: NaN };
  }
}

// Nearest rank, as the level report's percentiles.
function percentiles(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  const rank = (q) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)] : NaN);
  return { p50: rank(0.5), p95: rank(0.95) };
}

async function measure(env, level, rate) {
  const frames = [];
  let real = 0, game = 0, pages = 0, gpu = 0, load = 0;
  while (real < seconds && pages < 6) {
    const r = await gather(env, level, rate, seconds - real);
    frames.push(...r.frames);
    real += r.real;
    game += r.game;
    gpu += r.gpu;
    load += r.load * r.real;
    ++pages;
  }
  const [ms, draw, steps] = [0, 1, 2].map((i) => frames.map((f) => f[i]));
  const whole = percentiles(ms);
  return {
    frames: frames.length, ...whole,
    draw: percentiles(draw),
    update: percentiles(frames.map((f) => f[0] - f[1])),
    oneStep: percentiles(frames.filter((f) => f[2] <= 1).map((f) => f[0])),
    steps: steps.reduce((a, b) => a + b, 0) / Math.max(1, frames.length),
    fps: frames.length / real, pace: game / real, real, pages,
    gpu: gpu / real, load: load / real,
  };
}

const env = await start();
const rows = [];
let failed = false;
try {
  const cell = (v, w = 6) => (Number.isFinite(v) ? v.toFixed(v >= 100 ? 0 : 1) : '-').padStart(w);
  const pair = (p) => `${cell(p.p50)} ${cell(p.p95)}`;
  if (fixedFrames) console.log('every frame 1/60 s of game time (--fixed-frames)');
  console.log('                  frame ms        1-step ms       update ms       draw ms      steps' +
    '              game time   gpu cpu');
  console.log('level  slowdown   p50    p95      p50    p95      p50    p95      p50    p95   /frame' +
    '  frames   fps  / real    s / s   load');
  for (const level of levels)
    for (const rate of rates) {
      const r = await measure(env, level, rate);
      rows.push({ level, rate, ...r });
      const left = r.pages > 1 ? `  (${r.pages} pages: the bot won the level)` : '';
      console.log(
        `${String(level).padStart(5)}  ${(rate + 'x').padStart(8)}  ${pair(r)}   ${pair(r.oneStep)}   ` +
          `${pair(r.update)}   ${pair(r.draw)}  ${r.steps.toFixed(2).padStart(6)}  ${String(r.frames).padStart(6)} ` +
          `${r.fps.toFixed(1).padStart(5)}  ${r.pace.toFixed(2).padStart(6)}  ${cell(r.gpu, 7)}  ${cell(r.load, 5)}${left}`);
    }
} catch (e) {
  console.error(`browser bench: ${e.message}`);
  failed = true;
} finally {
  await env.close();
}
if (profiling) {
  const idle = new Set(['(idle)', '(program)', '(garbage collector)']);
  const busy = [...selfMs].filter(([name]) => !idle.has(name)).reduce((sum, [, ms]) => sum + ms, 0);
  console.log(`\nmain thread, all rows: ${busy.toFixed(0)} ms in scripts and the game; the most of it:`);
  const list = (map, n) => {
    for (const [name, ms] of [...map].sort((a, b) => b[1] - a[1]).slice(0, n))
      console.log(`${ms.toFixed(0).padStart(8)} ms ${idle.has(name) ? '      ' : ((100 * ms) / busy).toFixed(1).padStart(5) + '%'}  ${name.slice(0, 150)}`);
  };
  list(selfMs, 30);
  console.log('\nand with what they call:');
  list(totalMs, 40);
}
const busiest = levels[levels.length - 1];
const at = (rate) => rows.find((r) => r.level === busiest && r.rate === rate);
if (at(4))
  console.log(`goal: level ${busiest} at 4x, p95 ${at(4).p95.toFixed(2)} ms (<= 16.7); ` +
    `of 1-step frames ${at(4).oneStep.p95.toFixed(2)} ms`);
if (at(6))
  console.log(`goal: level ${busiest} at 6x, p50 ${at(6).p50.toFixed(2)} ms (<= 16.7); ` +
    `of 1-step frames ${at(6).oneStep.p50.toFixed(2)} ms`);
process.exit(failed ? 1 : 0);
