/*
 * Keeps each distinct line of the run once with a count and prints it to stderr, at once or when a
 * batch closes. Info, Warning and Error meet in Append, which counts a repeat or adds an entry;
 * PrintPending later prints what is owed by comparing each entry's count with the count last
 * printed. Entries, index and printed counts share positions, so they grow and empty together.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/core/RunScoped.h"

namespace {
struct LogState {
  std::vector<Log::Entry> entries;
  // Entry index by level and text.
  std::unordered_map<std::string, size_t> index;
  // For each entry: the count when it was last printed (0: not yet).
  std::vector<int> printed;
  int errors = 0;
  bool echoInfo = false;
  bool echoProblems = true;
  int batch = 0;
};
// Reached through a function: component types may log from their static registration.
RunScoped<LogState>& LogStore() {
  static RunScoped<LogState> store;
  return store;
}

const char* Tag(Log::Level level) {
  return level == Log::Level::Info ? "" : (level == Log::Level::Warning ? "warning: " : "error: ");
}

bool Echoed(const LogState& s, Log::Level level) { return level == Log::Level::Info ? s.echoInfo : s.echoProblems; }

void Print(Log::Level level, const std::string& text, int count, bool total) {
  if (count == 1) {
    std::fprintf(stderr, "%s%s\n", Tag(level), text.c_str());
  } else {
    std::fprintf(stderr, "%s%s (%d times%s)\n", Tag(level), text.c_str(), count, total ? " in all" : "");
  }
}

// A line said 3 times in a batch prints "(3 times)" at its end; said twice more in a later one, it
// waits until Flush prints "(5 times in all)". A line whose echo is off stays owed and prints here
// once echo is turned on.
void PrintPending(LogState& s, bool totals) {
  for (size_t i = 0; i < s.entries.size(); ++i) {
    const Log::Entry& e = s.entries[i];
    if (s.printed[i] == e.count || !Echoed(s, e.level)) continue;
    // A printed line said again prints its total once the run ends.
    if (s.printed[i] > 0 && !totals) continue;
    Print(e.level, e.text, e.count, s.printed[i] > 0);
    s.printed[i] = e.count;
  }
  std::fflush(stderr);
}

void Append(Log::Level level, const std::string& text) {
  LogState& s = LogStore().Get();
  if (level == Log::Level::Error) ++s.errors;
  // The level leads the key, so the same text as a warning and as an error makes two entries:
  // "disk" gives "1disk" and "2disk".
  std::string key(1, static_cast<char>('0' + static_cast<int>(level)));
  key += text;
  auto it = s.index.find(key);
  if (it != s.index.end()) {
    ++s.entries[it->second].count;
    return;
  }
  if (s.entries.size() >= Log::kMaxKept) {
    // Past the cap a line is printed, not kept.
    if (Echoed(s, level)) Print(level, text, 1, false);
    return;
  }
  // The size before the push is the new entry's position, so the index is filled first.
  s.index.emplace(std::move(key), s.entries.size());
  s.entries.push_back({level, text, 1});
  s.printed.push_back(0);
  if (s.batch == 0 && Echoed(s, level)) {
    Print(level, text, 1, false);
    s.printed.back() = 1;
  }
}
}  // namespace

void Log::Info(const std::string& text) { Append(Level::Info, text); }
void Log::Warning(const std::string& text) { Append(Level::Warning, text); }
void Log::Error(const std::string& text) { Append(Level::Error, text); }
const std::vector<Log::Entry>& Log::Entries() { return LogStore().Get().entries; }
bool Log::Contains(const std::string& text) {
  for (auto& e : LogStore().Get().entries)
    if (e.text.find(text) != std::string::npos) return true;
  return false;
}
int Log::ErrorCount() { return LogStore().Get().errors; }
void Log::Clear() {
  LogState& s = LogStore().Get();
  s.entries.clear();
  s.index.clear();
  s.printed.clear();
  s.errors = 0;
}
void Log::SetEcho(bool info, bool problems) {
  LogStore().Get().echoInfo = info;
  LogStore().Get().echoProblems = problems;
}
void Log::BeginBatch() { ++LogStore().Get().batch; }
void Log::EndBatch() {
  LogState& s = LogStore().Get();
  // Batches nest: only the outermost end prints, and an end without a begin does nothing.
  if (s.batch > 0 && --s.batch == 0) PrintPending(s, false);
}
void Log::Flush() { PrintPending(LogStore().Get(), true); }
void Log::Stop(const std::string& text) {
  PrintPending(LogStore().Get(), true);
  std::fprintf(stderr, "error: %s\n", text.c_str());
  // _Exit runs no exit handlers and need not flush streams, so both are flushed here first.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}

void Log::Fatal(const std::string& text) {
  // What the frame said before it, then this line once.
  PrintPending(LogStore().Get(), true);
  std::fprintf(stderr, "fatal: %s\n", text.c_str());
  std::fflush(stderr);
  std::abort();
}
