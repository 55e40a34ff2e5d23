// The cost of drawing: whole game frames of a shipped level with its enemies running at the
// player, and of the same level with 50 enemies running, drawn in an offscreen window
// (software GL here). Each drawn frame is followed by a frame of the same run with drawing
// turned off, so the headless baseline plays the same level at the same moment, interleaved.
//
// Counters: ms per drawn and per headless frame (wall time, the drawn one up to the GL's
// glFinish), cpu_ms of both (the process's CPU: the software rasteriser's threads count),
// draw calls per frame and the part of the drawn frame spent waiting for glFinish. At the
// end a table prints, for each case, the draw calls and the drawn frame over the headless one
// (goals: at most 40 draw calls for the shipped level, at most 3x the headless frame with 50
// enemies).

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "GameRun.h"
#include "enemies/Enemy.h"
#include "platform/core/Engine.h"
#include "platform/data/LevelData.h"
#include "platform/window/WindowSystem.h"

namespace {
struct Figures {
  double drawnMs = 0, headlessMs = 0;
  double drawCalls = 0;
};
std::map<std::string, Figures> s_results;

double ProcessCpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// A run of the first level with its enemies sent running at the player, as the level does
// when it begins (and with `enemies`, more in a block before the player up to that many).
struct Look {
  int msaaSamples = 0;
  bool shadows = true;
};

std::unique_ptr<GameRun> StartRun(int enemies, Look look, std::string& error) {
  GameOptions o;
  o.msaaSamples = look.msaaSamples;
  o.shadows = look.shadows;
  o.data = GAME_DATA_DIR;
  o.memoryPrefs = true;
  o.persistentDataPath = "/tmp/beamgame-bench-player";
  o.screenshot = "/tmp/beamgame-bench-unused.png";  // opens the hidden window
  o.frames = 1'000'000'000;                         // a frame that never comes
  auto run = std::make_unique<GameRun>(o);
  if (!run->Start(error)) return nullptr;
  for (int i = 0; i < 30; ++i) run->Step();
  if (enemies > 0) {
    SceneObject* proto = LevelData::LoadTemplate("templates/enemy.json", error);
    if (!proto) return nullptr;
    Engine& e = run->GetEngine();
    int have = static_cast<int>(e.FindAllActive<Enemy>().size());
    for (int i = 0; i < enemies - have; ++i) {
      Vector3 p(static_cast<float>(i % 10) * 1.4f - 6.3f, 0, 12.0f + static_cast<float>(i / 10) * 2.5f);
      e.Instantiate(proto, p, Quaternion::Euler(0, 180, 0));
    }
  }
  for (Enemy* e : run->GetEngine().FindAllActive<Enemy>()) e->StartMove();
  for (int i = 0; i < 30; ++i) run->Step();
  return run;
}

void Frames(benchmark::State& state, const std::string& name, int enemies, Look look = {}) {
  std::string error;
  auto run = StartRun(enemies, look, error);
  if (!run) {
    state.SkipWithError(("no run: " + error).c_str());
    return;
  }
  WindowSystem* ws = run->GetEngine().FindSystem<WindowSystem>();
  if (!ws || !ws->IsOpen()) {
    state.SkipWithError("no window");
    return;
  }
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  double calls = 0, waitMs = 0, drawnMs = 0, headlessMs = 0, drawnCpu = 0, headlessCpu = 0;
  for (auto _ : state) {
    // A drawn frame: the software driver works behind the calls, so it is done once the GL is.
    ws->SetDrawing(true);
    double c0 = ProcessCpuMs();
    auto t0 = Clock::now();
    run->Step();
    auto t1 = Clock::now();
    glFinish();
    auto t2 = Clock::now();
    double c1 = ProcessCpuMs();
    calls += ws->DrawCalls();
    // The next frame of the same run, not drawn.
    ws->SetDrawing(false);
    run->Step();
    auto t3 = Clock::now();
    double c2 = ProcessCpuMs();
    drawnMs += ms(t0, t2);
    waitMs += ms(t1, t2);
    headlessMs += ms(t2, t3);
    drawnCpu += c1 - c0;
    headlessCpu += c2 - c1;
    state.SetIterationTime(ms(t0, t2) / 1e3);
  }
  ws->SetDrawing(true);
  const double n = static_cast<double>(state.iterations());
  Figures& f = s_results[name];
  f.drawnMs = drawnMs / n;
  f.headlessMs = headlessMs / n;
  f.drawCalls = calls / n;
  state.counters["ms_per_frame"] = f.drawnMs;
  state.counters["headless_ms"] = f.headlessMs;
  state.counters["cpu_ms"] = drawnCpu / n;
  state.counters["headless_cpu_ms"] = headlessCpu / n;
  // The part of the frame spent waiting for the driver to finish drawing.
  state.counters["gl_wait_ms"] = waitMs / n;
  state.counters["draw_calls"] = f.drawCalls;
}
}  // namespace

static void BM_ShippedLevel(benchmark::State& s) { Frames(s, "level", 0); }
static void BM_FiftyEnemies(benchmark::State& s) { Frames(s, "50 enemies", 50); }
// Multisampling in place of the edge smoothing pass, and what the shadows cost.
static void BM_FiftyEnemiesMsaa(benchmark::State& s) { Frames(s, "50 enemies, msaa 4", 50, {4, true}); }
static void BM_FiftyEnemiesNoShadows(benchmark::State& s) { Frames(s, "50 enemies, no shadows", 50, {0, false}); }
BENCHMARK(BM_ShippedLevel)->Unit(benchmark::kMillisecond)->Iterations(150)->UseManualTime();
BENCHMARK(BM_FiftyEnemies)->Unit(benchmark::kMillisecond)->Iterations(150)->UseManualTime();
BENCHMARK(BM_FiftyEnemiesMsaa)->Unit(benchmark::kMillisecond)->Iterations(150)->UseManualTime();
BENCHMARK(BM_FiftyEnemiesNoShadows)->Unit(benchmark::kMillisecond)->Iterations(150)->UseManualTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-24s %12s %14s %14s %10s\n", "case", "draw calls", "drawn ms", "headless ms", "ratio");
  for (const auto& [label, f] : s_results)
    std::printf("%-24s %12.1f %14.3f %14.3f %9.2fx\n", label.c_str(), f.drawCalls, f.drawnMs, f.headlessMs,
                f.headlessMs > 0 ? f.drawnMs / f.headlessMs : 0.0);
  return 0;
}
