// Whole-game costs, headless on one thread: the start of a run up to its first frame, and
// one frame of a level as the number of enemies running at the player grows.
//
// BM_StartToFirstFrame: a run as `beamgame --headless` makes it (data folder, start scene,
// first frame); counter ms, and goal_ratio = ms / 40 (goal: <= 1).
// BM_EnemyFrame/N: one frame with N enemies from the game's own template; counter ms.
// BM_EnemyScaling: the four enemy counts in one run, and ratio_500_50 = the frame at 500
// enemies over the frame at 50 (goal: <= 12, which is linear growth plus a little).

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/GameSystems.h"
#include "enemies/Enemy.h"
#include "enemies/Player.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/LevelData.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Prefs.h"

namespace {

// This thread's processor time: the machine may be shared, and time spent waiting for a
// core is not the game's cost.
double CpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    GameOptions o;
    o.data = GAME_DATA_DIR;
    o.memoryPrefs = true;
    o.persistentDataPath = "/tmp/beamgame-bench-player";
    const double t0 = CpuMs();
    {
      GameRun run(o);
      std::string error;
      if (!run.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      run.Step();
      total += CpuMs() - t0;
    }
  }
  double ms = total / static_cast<double>(state.iterations());
  state.counters["ms"] = ms;
  state.counters["goal_ratio"] = ms / 40.0;
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// A level for `count` enemies: ground, the player far ahead so they keep running, enemies
// in a grid behind each other.
struct EnemyLevel {
  explicit EnemyLevel(int count) {
    engine = std::make_unique<Engine>();
    Log::SetEcho(false, false);
    Prefs::SetMemoryOnly();
    AssetStore::SetDataRoot(GAME_DATA_DIR);
    LevelData::Install(*engine);
    AddGameSystems(*engine);
    engine->Scenes().SetActiveScene(engine->Scenes().CreateScene("Bench"));
    SceneObject* ground = SceneObject::Create("Ground");
    ground->GetTransform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({2000, 1, 2000});
    std::string error;
    SceneObject* player = LevelData::LoadTemplate("templates/player.json", error);
    engine->Instantiate(player, {0, 0, 900}, Quaternion::identity());
    SceneObject* enemy = LevelData::LoadTemplate("templates/enemy.json", error);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::vector<Enemy*> enemies;
    for (int i = 0; i < count; ++i)
      enemies.push_back(
          engine->Instantiate(enemy, {(i % side) * 2.0f - side, 0, (i / side) * -2.0f}, Quaternion::identity())
              ->GetComponent<Enemy>());
    engine->Frame();  // their Start
    // What the level does when it begins.
    for (Enemy* e : enemies) e->StartMove();
    engine->Frames(30);  // past the first frames' one-off work
  }
  ~EnemyLevel() { engine.reset(); }
  [[gnu::noinline]] double FrameMs(int frames) {
    const double t0 = CpuMs();
    engine->Frames(frames);
    return (CpuMs() - t0) / frames;
  }
  std::unique_ptr<Engine> engine;
};

void BM_EnemyFrame(benchmark::State& state) {
  EnemyLevel level(static_cast<int>(state.range(0)));
  for (auto _ : state) level.FrameMs(1);
}
BENCHMARK(BM_EnemyFrame)
    ->Arg(5)
    ->Arg(50)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->MeasureProcessCPUTime();

void BM_EnemyScaling(benchmark::State& state) {
  const int counts[] = {5, 50, 250, 500};
  double ms[4] = {};
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) {
      EnemyLevel level(counts[i]);
      ms[i] = level.FrameMs(counts[i] >= 250 ? 60 : 240);
    }
  }
  for (int i = 0; i < 4; ++i) state.counters["ms_" + std::to_string(counts[i])] = ms[i];
  state.counters["ratio_500_50"] = ms[3] / ms[1];
}
BENCHMARK(BM_EnemyScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
