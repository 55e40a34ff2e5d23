/*
 * Appends timestamped JSON lines to the outbox files. AppendToOutbox builds the record and hands
 * it to AppendLine, which opens the file, moves a full one aside, repairs a torn end and writes,
 * giving back a reason on failure that ReportOnce logs. The file is opened and closed for each
 * record, so no descriptor is held between calls.
 */
#include "platform/device/Outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"
#include "platform/core/Time.h"

namespace device {
namespace {
RunScoped<std::set<std::string>> g_reported;

// Floor rather than a plain cast keeps times before 1970 right: -0.25 becomes second -1 plus 750
// ms. Milliseconds are cut, not rounded, so 12.9996 ends in 12.999.
std::string UtcText(double seconds) {
  std::time_t t = static_cast<std::time_t>(std::floor(seconds));
  std::tm tm{};
  gmtime_r(&t, &tm);
  int ms = static_cast<int>((seconds - std::floor(seconds)) * 1000.0);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

// The set is keyed by path alone, so a later failure of the same file stays silent even when its
// reason differs.
void ReportOnce(const std::string& path, const std::string& why) {
  if (g_reported.Get().insert(path).second) Log::Error("analytics outbox " + path + ": " + why);
}

// An outbox that is never sent must not grow without end: past this the file is moved to
// "<name>.1" (replacing the one before) and a new one begun.
constexpr off_t kMaxOutboxBytes = 1 << 20;

// Cuts a torn last line (a run killed mid-write) back to the last whole one (`fd` is open
// for reading too).
void DropTornTail(int fd, off_t size) {
  char c = 0;
  if (size == 0 || ::pread(fd, &c, 1, size - 1) != 1 || c == '\n') return;
  char buf[4096];
  off_t end = size;
  // Searches backwards in blocks of up to 4096 bytes for the last newline and keeps everything up
  // to it: "a\nbc" is cut from 4 bytes to 2.
  while (end > 0) {
    off_t start = end > static_cast<off_t>(sizeof buf) ? end - static_cast<off_t>(sizeof buf) : 0;
    ssize_t n = ::pread(fd, buf, static_cast<size_t>(end - start), start);
    if (n <= 0) return;
    for (ssize_t i = n - 1; i >= 0; --i)
      if (buf[i] == '\n') {
        if (::ftruncate(fd, start + i + 1) != 0) return;
        return;
      }
    end = start;
  }
  // No newline anywhere means the whole file is one torn line, so it is emptied.
  if (::ftruncate(fd, 0) != 0) return;
}

// Appends one whole line or nothing: a write that fails halfway (a full disk) is cut back.
bool AppendLine(const std::string& path, const std::string& line, std::string& why) {
  // The second pass runs only after a full file was moved aside. It skips the size test, so even a
  // line longer than the limit gets written.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // O_NOFOLLOW makes a symbolic link at this path fail to open, and O_NONBLOCK keeps the open
    // from waiting on a special file, which the check below then refuses.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
      why = std::string("cannot be opened for writing (") + std::strerror(errno) + ")";
      return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      why = "is not a regular file";
      return false;
    }
    // With 1,048,500 bytes in the file, a 100-byte line would pass the limit of 1,048,576, so the
    // file is moved first. An empty file is never moved.
    if (attempt == 0 && st.st_size + static_cast<off_t>(line.size()) > kMaxOutboxBytes && st.st_size > 0) {
      ::close(fd);
      if (::rename(path.c_str(), (path + ".1").c_str()) != 0) {
        why = std::string("is full and cannot be moved aside (") + std::strerror(errno) + ")";
        return false;
      }
      continue;
    }
    // This has to come before the write, or the new record would be glued to the torn one and
    // neither would parse.
    DropTornTail(fd, st.st_size);
    // Measured after the repair, this is the length to cut back to when the write fails.
    off_t before = ::lseek(fd, 0, SEEK_END);
    size_t done = 0;
    while (done < line.size()) {
      ssize_t n = ::write(fd, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        why = std::string("write failed (") + (n < 0 ? std::strerror(errno) : "nothing written") + ")";
        if (before >= 0 && ::ftruncate(fd, before) != 0) why += "; a torn line remains";
        ::close(fd);
        return false;
      }
      done += static_cast<size_t>(n);
    }
    // Some file systems report a write error only at close, so a failed close counts as a failed
    // write.
    if (::close(fd) != 0) {
      why = std::string("write failed (") + std::strerror(errno) + ")";
      return false;
    }
    return true;
  }
  why = "cannot be written";
  return false;
}
}  // namespace

std::string OutboxPath(const std::string& fileName) {
  return (std::filesystem::path(Application::PersistentDataPath()) / "analytics" / fileName).string();
}

void AppendToOutbox(const std::string& fileName, const std::string& op, nlohmann::json fields) {
  const std::string path = OutboxPath(fileName);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) {
    ReportOnce(path, "cannot create its folder (" + ec.message() + ")");
    return;
  }
  const double now = Time::WallClock();
  nlohmann::json record = nlohmann::json::object();
  record["time"] = now;
  record["utc"] = UtcText(now);
  record["op"] = op;
  // Copied last, so a field called "time", "utc" or "op" replaces the value set above.
  for (auto it = fields.begin(); it != fields.end(); ++it) record[it.key()] = it.value();
  // Names and values come from game code; replace rather than refuse bad UTF-8.
  const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::string why;
  if (!AppendLine(path, line, why)) ReportOnce(path, why);
}
}  // namespace device
