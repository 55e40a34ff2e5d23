// levelcheck [DIR]              checks every scene and template of a data folder (default: data)
// levelcheck --schema FILE      writes the JSON Schema of the data files
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Checker.h"
#include "platform/data/Schema.h"

namespace {
void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: levelcheck [DIR]            check the level data in DIR (default: data)\n"
               "       levelcheck --schema FILE    write the JSON Schema of the data files to FILE\n");
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir = "data";
  std::string schemaOut;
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
  Engine engine;
  Log::SetEcho(false, false);
  int rc = CheckDataFolder(dir, std::cout);
  if (rc == 0) std::printf("levelcheck: %s: no problems\n", dir.c_str());
  return rc;
}
