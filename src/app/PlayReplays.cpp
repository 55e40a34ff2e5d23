/*
 * Holds one process-wide choice of which plays keep a replay, names the file for a play, and
 * writes it after the play.
 */
#include "PlayReplays.h"

#include <cstdio>

#include "GameRun.h"
#include "LevelReport.h"

namespace {
PlayReplays g_keep;
}

void SetPlayReplays(const PlayReplays& keep) { g_keep = keep; }
const PlayReplays& GetPlayReplays() { return g_keep; }

std::string PlayReplayPath(const LevelPlay& p) {
  char name[160];
  // Levels count from 0 in the code and from 1 in file names: level 0 becomes level01.
  std::snprintf(name, sizeof name, "%s-level%02d-seed%llu.replay", p.profile.c_str(), p.level + 1,
                static_cast<unsigned long long>(p.seed));
  return g_keep.dir + "/" + name;
}

void KeepPlayReplay(const LevelPlay& p, GameRun& run) {
  if (g_keep.dir.empty()) return;
  if (!g_keep.all && p.played && p.won) return;
  std::string error;
  run.WriteReplay(error);  // a replay that cannot be written costs the report nothing
}
