// Replays files through the fuzzers' entry functions in a plain build (no clang, no
// libFuzzer), so that ./test runs every seed and every past finding: each file in a child
// process of its own, so that a crash, an abort or an uncaught exception names its file and
// the other files still run.
//   fuzz_replay NAME DIR...   every regular file under each DIR; a missing DIR holds none
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_entries.h"

namespace fs = std::filesystem;

namespace {

using Entry = int (*)(const uint8_t*, size_t);
struct Target {
  const char* name;
  Entry entry;
};

#define FUZZ_ENTRY(name) {#name, FuzzEntry_##name},
const Target kTargets[] = {FUZZ_ENTRIES(FUZZ_ENTRY)};
#undef FUZZ_ENTRY

// 0 when the entry function returned for the file, else what happened, for the message.
std::string ReplayOne(Entry entry, const fs::path& file) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = ::fork();
  if (pid < 0) return std::string("cannot fork: ") + std::strerror(errno);
  if (pid == 0) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return "lost its child process";
  if (WIFSIGNALED(status))
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return "exited with " + std::to_string(WEXITSTATUS(status));
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const Target* target = nullptr;
  for (const Target& t : kTargets)
    if (argc > 1 && std::strcmp(argv[1], t.name) == 0) target = &t;
  if (!target) {
    std::fprintf(stderr, "fuzz_replay: %s: no such fuzz target (usage: fuzz_replay NAME DIR...)\n",
                 argc > 1 ? argv[1] : "(none)");
    return 2;
  }
  std::vector<fs::path> files;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(argv[i], ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "fuzz_replay: %s: no files to replay\n", target->name);
    return 1;
  }
  int failed = 0;
  for (const fs::path& file : files) {
    std::string what = ReplayOne(target->entry, file);
    if (what.empty()) continue;
    std::fprintf(stderr, "fuzz_replay: %s: %s: %s\n", target->name, file.c_str(), what.c_str());
    ++failed;
  }
  std::printf("fuzz_replay: %s: %zu files, %d failed\n", target->name, files.size(), failed);
  return failed ? 1 : 0;
}
