#pragma once
// The run's log, kept for tests and the end-of-run summary; warnings and errors also go to
// stderr. A line said again is kept once with a count: a broken file that many objects use
// is one cause, and one line. What is kept is bounded (kMaxKept distinct lines), so a long
// run's memory stays flat; lines past that are counted, not kept.
//
// Lines logged during a batch (Engine::Frame is one) are printed when it ends, each once,
// with " (N times)" where it was said more than once; outside a batch they print at once,
// and a repeat of a printed line stays quiet until the run's last Flush tells its total.

#include <string>
#include <vector>

class Log {
 public:
  enum class Level { Info, Warning, Error };
  struct Entry {
    Level level;
    std::string text;
    int count = 1;  // how often it was said
  };
  static constexpr size_t kMaxKept = 1000;
  static void Info(const std::string& text);
  static void Warning(const std::string& text);
  static void Error(const std::string& text);
  // Everything logged in this run, for tests and the end-of-run summary.
  static const std::vector<Entry>& Entries();
  static bool Contains(const std::string& text);
  // Every error said, repeats and those past the cap included.
  static int ErrorCount();
  static void Clear();
  // Whether lines also go to stderr (default: warnings and errors only).
  static void SetEcho(bool info, bool problems);
  // Lines said from here to the matching EndBatch print together when it ends.
  static void BeginBatch();
  static void EndBatch();
  // Prints what is still to print, and the totals of printed lines said again since.
  static void Flush();
  // Logs the error, prints it and ends the process: for faults that leave nothing sound to
  // go on with (a system used that was never added).
  [[noreturn]] static void Fatal(const std::string& text);
  // Prints what is still to print and this line, and ends the process with status 1 at once,
  // saving nothing: for data the checks let through that the game cannot go on with (a
  // reference that was never set). Stored files stay as they were.
  [[noreturn]] static void Stop(const std::string& text);
};
