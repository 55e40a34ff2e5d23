#pragma once
// What the executables' command lines share. CLI11 stays in the .cpp files that parse: this
// header names its App only by a declaration.

#include <string>

namespace CLI {
class App;
}

// Parses the command line into `app`. -1: go on; else the exit code: 0 after --help (the
// generated text on stdout), 2 after a usage error, said on one line (UsageError).
int ParseCommandLine(CLI::App& app, int argc, char** argv);

// Prints "PROGRAM: MESSAGE (see PROGRAM --help)" on stderr and returns 2, the exit code of
// every usage error.
int UsageError(const std::string& program, const std::string& message);

// A whole number from lo to hi written in decimal digits only (no sign, no space); false for
// anything else.
bool ReadWholeNumber(const std::string& text, unsigned long long lo, unsigned long long hi, unsigned long long& out);
