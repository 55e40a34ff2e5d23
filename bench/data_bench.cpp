// Reading the shipped data folder: every .json file parsed into the tree the loaders read,
// and every value of it visited once through DataNode, as a loader would.
//
// BM_LoadDataFiles/0: all files of data/ (105 today) parsed; /1: parsed and walked. Counters
// ms (thread CPU time per pass) and files.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data/DataFile.h"

namespace {

double CpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

std::vector<std::string> DataFiles() {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::recursive_directory_iterator(GAME_DATA_DIR))
    if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Touches every value, the way the loaders walk a file.
size_t Visit(const DataNode& n) {
  size_t count = 1;
  switch (n.GetKind()) {
    case DataNode::Kind::Array:
      for (size_t i = 0; i < n.Size(); ++i) count += Visit(n.At(i));
      break;
    case DataNode::Kind::Object:
      for (const std::string& key : n.Keys()) count += Visit(*n.Get(key));
      break;
    case DataNode::Kind::String:
      count += n.AsString().size() > 0;
      break;
    default:
      benchmark::DoNotOptimize(n.AsNumber());
  }
  return count;
}

void BM_LoadDataFiles(benchmark::State& state) {
  const std::vector<std::string> files = DataFiles();
  double total = 0;
  for (auto _ : state) {
    const double t0 = CpuMs();
    size_t values = 0;
    for (const std::string& f : files) {
      std::string error;
      auto doc = ParseDataFile(f, error);
      if (!doc) {
        state.SkipWithError((f + ": " + error).c_str());
        return;
      }
      if (state.range(0)) values += Visit(doc->Root());
    }
    benchmark::DoNotOptimize(values);
    total += CpuMs() - t0;
  }
  state.counters["ms"] = total / static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_LoadDataFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
