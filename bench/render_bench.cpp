// The cost of drawing: whole game frames of a shipped level, and of the same level with 50
// enemies standing in view, drawn in an offscreen window (software GL here), each against the
// same frames run headless (no drawing) in the same process.
//
// Counters: ms per frame, draw calls per frame and the part of the frame spent waiting for
// the GL to finish (window cases). At the end a table prints, for
// each case, the draw calls and the drawn frame over the headless one (goals: at most 40
// draw calls for the shipped level, at most 3x the headless frame with 50 enemies).

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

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
  double ms = 0;
  double drawCalls = 0;
};
std::map<std::string, Figures> s_results;

// A run of the first level with the game waiting for the first touch: the enemies stand
// where the level puts them (and with `enemies`, more stand in a block before the player up to that many).
struct Look {
  int msaaSamples = 0;
  bool shadows = true;
};

std::unique_ptr<GameRun> StartRun(bool window, int enemies, Look look, std::string& error) {
  GameOptions o;
  o.msaaSamples = look.msaaSamples;
  o.shadows = look.shadows;
  o.memoryPrefs = true;
  o.persistentDataPath = "/tmp/beamgame-bench-player";
  if (window) {
    o.screenshot = "/tmp/beamgame-bench-unused.png";  // opens the hidden window
    o.frames = 1'000'000'000;                         // a frame that never comes
  }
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
  for (int i = 0; i < 30; ++i) run->Step();
  return run;
}

void Frames(benchmark::State& state, const std::string& name, bool window, int enemies, Look look = {}) {
  std::string error;
  auto run = StartRun(window, enemies, look, error);
  if (!run) {
    state.SkipWithError(("no run: " + error).c_str());
    return;
  }
  WindowSystem* ws = run->GetEngine().FindSystem<WindowSystem>();
  double calls = 0, waitMs = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    run->Step();
    // The software driver works behind the calls: the frame is done once the GL is.
    if (window) {
      auto t = std::chrono::steady_clock::now();
      glFinish();
      waitMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    }
    if (ws) calls += ws->DrawCalls();
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
              static_cast<double>(state.iterations());
  Figures& f = s_results[name];
  f.ms = ms;
  f.drawCalls = ws ? calls / static_cast<double>(state.iterations()) : 0;
  state.counters["ms_per_frame"] = ms;
  // The part of the frame spent waiting for the driver to finish drawing.
  if (window) state.counters["gl_wait_ms"] = waitMs / static_cast<double>(state.iterations());
  if (ws) state.counters["draw_calls"] = f.drawCalls;
}
}  // namespace

static void BM_ShippedLevelHeadless(benchmark::State& s) { Frames(s, "level/headless", false, 0); }
static void BM_ShippedLevelDrawn(benchmark::State& s) { Frames(s, "level/drawn", true, 0); }
static void BM_FiftyEnemiesHeadless(benchmark::State& s) { Frames(s, "50 enemies/headless", false, 50); }
static void BM_FiftyEnemiesDrawn(benchmark::State& s) { Frames(s, "50 enemies/drawn", true, 50); }
// Multisampling in place of the edge smoothing pass, and what the shadows cost.
static void BM_FiftyEnemiesDrawnMsaa(benchmark::State& s) { Frames(s, "50 enemies/msaa 4", true, 50, {4, true}); }
static void BM_FiftyEnemiesDrawnNoShadows(benchmark::State& s) {
  Frames(s, "50 enemies/no shadows", true, 50, {0, false});
}
BENCHMARK(BM_ShippedLevelHeadless)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_ShippedLevelDrawn)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_FiftyEnemiesHeadless)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_FiftyEnemiesDrawn)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_FiftyEnemiesDrawnMsaa)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_FiftyEnemiesDrawnNoShadows)->Unit(benchmark::kMillisecond)->Iterations(300);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-24s %12s %14s %14s %10s\n", "case", "draw calls", "drawn ms", "headless ms", "ratio");
  const char* rows[][2] = {
      {"level", "drawn"}, {"50 enemies", "drawn"}, {"50 enemies", "msaa 4"}, {"50 enemies", "no shadows"}};
  for (auto& row : rows) {
    auto d = s_results.find(std::string(row[0]) + "/" + row[1]);
    auto h = s_results.find(std::string(row[0]) + "/headless");
    if (d == s_results.end() || h == s_results.end()) continue;
    std::string label = std::string(row[0]) + (std::string(row[1]) == "drawn" ? "" : std::string(", ") + row[1]);
    std::printf("%-24s %12.1f %14.3f %14.3f %9.2fx\n", label.c_str(), d->second.drawCalls, d->second.ms, h->second.ms,
                h->second.ms > 0 ? d->second.ms / h->second.ms : 0.0);
  }
  return 0;
}
