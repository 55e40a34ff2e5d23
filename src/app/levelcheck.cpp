// levelcheck [DIR]              checks every scene and template of a data folder (default: data)
// levelcheck --check [DIR]      also plays every level of the sequence with the expert bot
//                               (--seeds N times each, default 3)
// levelcheck --schema FILE      writes the JSON Schema of the data files
// Usage errors exit with 2, problems and failures with 1.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "LevelReport.h"
#include "StartViewCheck.h"
#include "app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Checker.h"
#include "platform/data/Schema.h"

namespace {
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
  RegisterAllComponents();
  std::string dir = "data";
  std::string schemaOut;
  bool play = false;
  unsigned long long seeds = 3;
  CLI::App app("Checks every scene and template of a level data folder.", "levelcheck");
  app.set_help_flag("-h,--help", "show this text");
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();
  app.get_formatter()->column_width(22);
  app.add_option("DIR", dir, "the level data folder (default: data)")->type_name("");
  app.add_flag("--check", play,
               "also play every level with the expert bot (--seeds plays each);\n"
               "a level it does not always win is a problem");
  app.add_option_function<std::string>(
         "--seeds",
         [&seeds](const std::string& v) {
           if (!ReadWholeNumber(v, 1, 1000, seeds))
             throw CLI::ValidationError("--seeds", "'" + v + "' is not a count from 1 to 1000");
         },
         "plays per level of --check (default 3)")
      ->type_name("N");
  app.add_option("--schema", schemaOut, "write the JSON Schema of the data files to FILE and exit")->type_name("FILE");
  if (int code = ParseCommandLine(app, argc, argv); code >= 0) return code;
  if (!schemaOut.empty()) {
    std::ofstream out(schemaOut, std::ios::binary | std::ios::trunc);
    out << BuildDataSchema();
    out.close();
    if (!out) {
      std::fprintf(stderr, "levelcheck: %s: cannot be written\n", schemaOut.c_str());
      return 1;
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
  if (rc == 0 && play) rc = PlayCheck(dir, static_cast<int>(seeds));
  // Said last, so that a play check's problems never follow it.
  if (rc == 0) std::printf("levelcheck: %s: no problems\n", dir.c_str());
  return rc;
}
