// Whole-game costs, headless on one thread: the start of a run up to its first frame, and
// one frame of a level as the number of enemies running at the player grows.
//
// BM_StartToFirstFrame: a run as `beamgame --headless` makes it (data folder, start scene,
// first frame), in this process; counter ms (this thread's CPU), and goal_ratio = ms / 40
// (goal: <= 1).
// BM_StartProcess: the whole program, `beamgame --headless --frames 1`, from exec until it
// has drawn its first frame and exited; counters wall_ms and cpu_ms (user and system time of
// the process, every thread).
// BM_EnemyFrame/N: one frame with N enemies from the game's own template, the same number of
// frames for every N; counter ms (this thread's CPU per frame).
// BM_EnemyScaling: the four enemy counts in one run, the same number of frames each, and
// ratio_500_50 = the frame at 500 enemies over the frame at 50 (goal: <= 12, which is
// linear growth plus a little).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

double Ms(timeval t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) * 1e-3; }

void BM_StartProcess(benchmark::State& state) {
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) {
      state.SkipWithError("fork failed");
      return;
    }
    if (pid == 0) {
      // Quiet, and with preferences of its own so that no player's file is touched.
      if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
      execl(GAME_EXE, GAME_EXE, "--headless", "--frames", "1", "--data", GAME_DATA_DIR, "--prefs",
            "/tmp/beamgame-bench-start-prefs.json", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the game did not run to its first frame (" GAME_EXE ")");
      return;
    }
    wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    cpu += Ms(usage.ru_utime) + Ms(usage.ru_stime);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["wall_ms"] = wall / n;
  state.counters["cpu_ms"] = cpu / n;
}
BENCHMARK(BM_StartProcess)->Unit(benchmark::kMillisecond)->Iterations(10);

// Frames timed for every enemy count, so that each size is measured over the same stretch
// of play (their first seconds of running).
constexpr int kTimedFrames = 120;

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
  double total = 0;
  for (auto _ : state) total += level.FrameMs(1);
  state.counters["ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EnemyFrame)
    ->Arg(5)
    ->Arg(50)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kTimedFrames)
    ->MeasureProcessCPUTime();

void BM_EnemyScaling(benchmark::State& state) {
  const int counts[] = {5, 50, 250, 500};
  double ms[4] = {};
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) {
      EnemyLevel level(counts[i]);
      ms[i] = level.FrameMs(kTimedFrames);
    }
  }
  for (int i = 0; i < 4; ++i) state.counters["ms_" + std::to_string(counts[i])] = ms[i];
  state.counters["ratio_500_50"] = ms[3] / ms[1];
}
BENCHMARK(BM_EnemyScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
