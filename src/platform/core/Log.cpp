/*
 * Collects log lines in memory and echoes them to stderr by level. The three logging calls go
 * through Append, while Fatal writes its line itself and aborts. Entries and echo switches share
 * one run-scoped state, so a new run starts with an empty log and the default echo.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/RunScoped.h"

namespace {
struct LogState {
  std::vector<Log::Entry> entries;
  bool echoInfo = false;
  bool echoProblems = true;
};
// Reached through a function: component types may log from their static registration.
RunScoped<LogState>& LogStore() {
  static RunScoped<LogState> store;
  return store;
}

void Append(Log::Level level, const std::string& text) {
  LogState& s = LogStore().Get();
  s.entries.push_back({level, text});
  // Warnings and errors share one switch; the entry is kept whether or not it is echoed.
  bool echo = level == Log::Level::Info ? s.echoInfo : s.echoProblems;
  if (echo) {
    const char* tag = level == Log::Level::Info ? "" : (level == Log::Level::Warning ? "warning: " : "error: ");
    std::fprintf(stderr, "%s%s\n", tag, text.c_str());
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
int Log::ErrorCount() {
  int n = 0;
  for (auto& e : LogStore().Get().entries) n += e.level == Level::Error;
  return n;
}
// Drops the entries, and so resets ErrorCount, but keeps the echo switches.
void Log::Clear() { LogStore().Get().entries.clear(); }
void Log::SetEcho(bool info, bool problems) {
  LogStore().Get().echoInfo = info;
  LogStore().Get().echoProblems = problems;
}
void Log::Fatal(const std::string& text) {
  // Does not use Append, so the message is printed even when the echo of problems is off.
  LogStore().Get().entries.push_back({Level::Error, text});
  std::fprintf(stderr, "fatal: %s\n", text.c_str());
  std::fflush(stderr);
  std::abort();
}
