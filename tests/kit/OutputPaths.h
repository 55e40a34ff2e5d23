#pragma once
// What an output path can be besides a regular file, and a lowered file-size limit: for tests
// of files the game writes (recordings, outboxes, screenshots).

#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/FileRead.h"

namespace outputkit {

// Made at a path, each with the reason the game gives for writing nothing there.
struct NotAFile {
  const char* name;
  void (*make)(const std::string& path);
  const char* why;
};

inline const std::vector<NotAFile>& NotRegularFiles() {
  static const std::vector<NotAFile> all = {
      {"fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, "it is not a regular file"},
      {"folder", [](const std::string& p) { std::filesystem::create_directories(p); }, "it is a folder, not a file"},
      {"device", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); },
       "it is not a regular file"},
  };
  return all;
}

// The process's file-size limit (ulimit -f) lowered to `bytes` while this lives; a write past
// it fails with EFBIG (the signal it would raise is ignored, as the game ignores it).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    IgnoreFileSizeSignal();
    ::getrlimit(RLIMIT_FSIZE, &_was);
    struct rlimit limit = _was;
    limit.rlim_cur = bytes;
    _set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &_was); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return _set; }

 private:
  struct rlimit _was {};
  bool _set = false;
};

}  // namespace outputkit
