/*
 * Turns CLI11's exceptions into the exit codes 0 and 2 on one path for the executables, and reads
 * unsigned decimal numbers strictly, refusing what strtoull alone would let through.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

int UsageError(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s (see %s --help)\n", program.c_str(), message.c_str(), program.c_str());
  return 2;
}

int ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    return UsageError(app.get_name(), e.what());
  }
  return -1;
}

bool ReadWholeNumber(const std::string& text, unsigned long long lo, unsigned long long hi, unsigned long long& out) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // strtoull signals overflow through errno and does not clear it on success, so a stale value
  // would refuse a good number.
  errno = 0;
  char* end = nullptr;
  out = std::strtoull(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out >= lo && out <= hi;
}
