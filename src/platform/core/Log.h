#pragma once
// The run's log: every line is kept for tests and the end-of-run summary; warnings and errors
// also go to stderr.

#include <string>
#include <vector>

class Log {
 public:
  enum class Level { Info, Warning, Error };
  struct Entry {
    Level level;
    std::string text;
  };
  static void Info(const std::string& text);
  static void Warning(const std::string& text);
  static void Error(const std::string& text);
  // Everything logged in this run, for tests and the end-of-run summary.
  static const std::vector<Entry>& Entries();
  static bool Contains(const std::string& text);
  static int ErrorCount();
  static void Clear();
  // Whether lines also go to stderr (default: warnings and errors only).
  static void SetEcho(bool info, bool problems);
  // Logs the error, prints it and ends the process: for faults that leave nothing sound to
  // go on with (a dead handle followed, a system used that was never added).
  [[noreturn]] static void Fatal(const std::string& text);
};
