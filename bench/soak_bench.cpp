// Memory over a long run: the game played headless by the bot, as `beamgame --headless
// --levels N` plays it, sampling the heap in use (malloc's own count, which a shared machine
// does not disturb) and the resident size every 100 levels.
//
// bench_soak_bench [LEVELS] (default 3000) prints one line per sample, then the slope of the
// heap in use, in KB a level, fitted over the levels after the first 500 (where every scene,
// mesh and sound has been loaded once): goal < 0.1. The run's table of ended levels (one row
// a level, kept for its caller by design) is shown apart: "game" is the heap less that table.

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "platform/core/Log.h"

namespace {
double ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4.0;
}

double HeapKb() { return static_cast<double>(mallinfo2().uordblks) / 1024.0; }

// Least-squares slope of y over x.
double Slope(const std::vector<double>& x, const std::vector<double>& y) {
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= static_cast<double>(x.size());
  my /= static_cast<double>(y.size());
  double num = 0, den = 0;
  for (size_t i = 0; i < x.size(); ++i) num += (x[i] - mx) * (y[i] - my), den += (x[i] - mx) * (x[i] - mx);
  return den > 0 ? num / den : 0;
}
}  // namespace

int main(int argc, char** argv) {
  const long long levels = argc > 1 ? std::atoll(argv[1]) : 3000;
  constexpr long long kWarmUp = 500, kEvery = 100;
  GameOptions o;
  o.data = GAME_DATA_DIR;
  o.memoryPrefs = true;
  o.persistentDataPath = "/tmp/beamgame-bench-soak";
  o.bot = GameOptions::BotMode::Play;
  o.levels = levels;
  GameRun run(o);
  std::string error;
  if (!run.Start(error)) {
    std::fprintf(stderr, "bench_soak: %s\n", error.c_str());
    return 1;
  }
  Log::SetEcho(false, false);
  std::vector<double> x, heap, game, resident;
  size_t sampled = 0;
  while (run.Step()) {
    const size_t ended = run.Results().size();
    if (ended == sampled || ended % kEvery != 0) continue;
    sampled = ended;
    const double table = static_cast<double>(run.Results().capacity() * sizeof(LevelResult)) / 1024.0;
    const double h = HeapKb(), r = ResidentKb();
    std::printf("levels %5zu  heap %9.1f KB  game %9.1f KB  resident %9.1f KB  log lines %zu\n", ended, h, h - table,
                r, Log::Entries().size());
    std::fflush(stdout);
    if (static_cast<long long>(ended) > kWarmUp) {
      x.push_back(static_cast<double>(ended));
      heap.push_back(h);
      game.push_back(h - table);
      resident.push_back(r);
    }
  }
  if (x.size() < 2) {
    std::fprintf(stderr, "bench_soak: too few levels for a slope (more than %lld needed)\n", kWarmUp + 2 * kEvery);
    return 1;
  }
  std::printf(
      "slope over levels %lld-%lld: heap %.3f KB a level, game %.3f KB a level, resident %.3f KB a level "
      "(goal: heap < 0.1)\n",
      kWarmUp, static_cast<long long>(x.back()), Slope(x, heap), Slope(x, game), Slope(x, resident));
  return 0;
}
