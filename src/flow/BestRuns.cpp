/*
 * Looks up, compares and stores the best run of each level, and carries a request to watch one.
 * The folder, the check and the request are shared state that belongs to one run of the engine.
 * Find decides whether a kept run counts, and both Beats and CanWatch rest on its answer.
 */
#include "flow/BestRuns.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/core/RunScoped.h"
#include "platform/prefs/Prefs.h"

namespace {
struct State {
  std::string folder;
  BestRuns::Check check;
  int request = -1;
};
RunScoped<State> g_state;

std::string Key(int level) { return BestRuns::KeyPrefix + std::to_string(level); }

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

void BestRuns::SetFolder(const std::string& dir) { g_state.Get().folder = dir; }
const std::string& BestRuns::Folder() { return g_state.Get().folder; }

std::string BestRuns::PathFor(int level) {
  if (Folder().empty()) return "";
  char name[32];
  // File names count levels from 1 and the preference keys from 0: level 0 is level-01.replay but
  // BestRun.0.
  std::snprintf(name, sizeof name, "level-%02d.replay", level + 1);
  return Folder() + "/" + name;
}

bool BestRuns::Find(int level, Record& out) {
  if (Folder().empty() || !Prefs::HasKey(Key(level))) return false;
  Record r;
  // An entry that does not parse or is out of range counts as no run, and `out` stays untouched.
  if (std::sscanf(Prefs::GetString(Key(level)).c_str(), "%d %lf %lld", &r.stars, &r.seconds, &r.watchFrom) != 3 ||
      r.stars < 1 || r.seconds < 0 || r.watchFrom < 0)
    return false;
  if (!IsRegularFile(PathFor(level))) return false;
  out = r;
  return true;
}

bool BestRuns::Beats(int level, int stars, double seconds) {
  Record kept;
  if (!Find(level, kept)) return true;
  // Against 3 stars in 20 s, 3 in 19.5 s wins; 2 in 10 s or an exact tie does not.
  return stars > kept.stars || (stars == kept.stars && seconds < kept.seconds);
}

void BestRuns::Remember(int level, const Record& record) {
  char text[96];
  // Milliseconds are kept, so 12.3456 s is later compared as 12.346.
  std::snprintf(text, sizeof text, "%d %.3f %lld", record.stars, record.seconds, record.watchFrom);
  Prefs::SetString(Key(level), text);
  Prefs::Save();
}

void BestRuns::SetCheck(Check check) { g_state.Get().check = std::move(check); }

bool BestRuns::CanWatch(int level, std::string& why) {
  if (!Has(level)) {
    why = "No run of this level is kept yet";
    return false;
  }
  const Check& check = g_state.Get().check;
  if (check && !check(PathFor(level), why)) return false;
  return true;
}

void BestRuns::RequestWatch(int level) { g_state.Get().request = level; }

int BestRuns::TakeWatchRequest() {
  const int r = g_state.Get().request;
  g_state.Get().request = -1;
  return r;
}
