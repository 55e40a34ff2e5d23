// levelcheck [DIR]              checks every scene and template of a data folder (default: data)
// levelcheck --check [DIR]      also plays every level of the sequence with the expert bot
// levelcheck --schema FILE      writes the JSON Schema of the data files
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "LevelReport.h"
#include "StartViewCheck.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Checker.h"
#include "platform/data/Schema.h"

namespace {
void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: levelcheck [DIR]            check the level data in DIR (default: data)\n"
               "       levelcheck --check [--seeds N] [DIR]\n"
               "                                   also play every level with the expert bot (N plays\n"
               "                                   each, default 3); a level it does not always win\n"
               "                                   is a problem\n"
               "       levelcheck --schema FILE    write the JSON Schema of the data files to FILE\n");
}
// Plays every level of the sequence with the expert bot; one line per level it did not always
// win, with the reason of a play that did not end.
int PlayCheck(const std::string& dir, int seeds) {
  const std::vector<std::string> names = SequenceNames(dir);
  const int levels = static_cast<int>(names.size());
  std::vector<LevelPlay> plays = PlanPlays({"expert"}, 0, levels - 1, seeds);
  PlayLevels(plays, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), dir);
  int bad = 0;
  for (const LevelSummary& row : Summarise(plays)) {
    if (row.wins == row.runs) continue;
    ++bad;
    // A play that never started has no scene of its own to give.
    const std::string scene = !row.scene.empty() ? row.scene : row.level < levels ? names[row.level] : "-";
    std::printf("levels/sequence.json: -: _sceneNames[%d]: %s: the expert bot won %d of %d plays%s%s\n", row.level,
                scene.c_str(), row.wins, row.runs, row.failedRuns ? "; one that did not end: " : "",
                row.failedRuns ? row.problem.c_str() : "");
  }
  std::printf("levelcheck: %s: the expert bot played %d levels %d times each; %d not always won\n", dir.c_str(), levels,
              seeds, bad);
  return bad ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir = "data";
  std::string schemaOut;
  bool play = false;
  int seeds = 3;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    if (a == "--schema") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "levelcheck: --schema needs a file name\n");
        return 2;
      }
      schemaOut = argv[++i];
    } else if (a == "--check") {
      play = true;
    } else if (a == "--seeds") {
      char* end = nullptr;
      long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
      if (i + 1 >= argc || *end || n < 1 || n > 1000) {
        std::fprintf(stderr, "levelcheck: --seeds needs a count from 1 to 1000\n");
        return 2;
      }
      seeds = static_cast<int>(n);
      ++i;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "levelcheck: unknown option %s (see --help)\n", a.c_str());
      return 2;
    } else {
      dir = a;
    }
  }
  if (!schemaOut.empty()) {
    std::ofstream out(schemaOut, std::ios::binary | std::ios::trunc);
    out << BuildDataSchema();
    out.close();
    if (!out) {
      std::fprintf(stderr, "levelcheck: %s: cannot be written\n", schemaOut.c_str());
      return 2;
    }
    return 0;
  }
  int rc = 0;
  {
    // The check's own engine is gone before any level is played.
    Engine engine;
    Log::SetEcho(false, false);
    rc = CheckDataFolder(dir, std::cout);
  }
  // The first views are looked at by loading the levels: only data that loads cleanly.
  if (rc == 0) rc = ReportStartViews(dir, std::cout);
  // Playing broken data would only repeat its problems.
  if (rc == 0 && play) rc = PlayCheck(dir, seeds);
  // Said last, so that a play check's problems never follow it.
  if (rc == 0) std::printf("levelcheck: %s: no problems\n", dir.c_str());
  return rc;
}
