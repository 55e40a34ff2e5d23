#include "platform/device/Outbox.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "platform/core/Application.h"
#include "platform/core/FileRead.h"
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
// "<name>.1" (replacing the one before) and a new one begun. Each record rewrites the file,
// so the cap also bounds what a record costs.
constexpr size_t kMaxOutboxBytes = 256 << 10;

// Appends one whole line or nothing: the outbox is rewritten through a temporary file and a
// rename, so a full disk, a file-size limit or a kill mid-write leaves the old outbox whole.
// Only a regular file (or a new one) is written; a FIFO, a folder or a device is left alone.
bool AppendLine(const std::string& path, const std::string& line, std::string& why) {
  std::string target;
  if (!RegularFileTarget(path, target, why)) return false;
  std::string text;
  if (ReadRegularFile(target, kMaxOutboxBytes, text, why) == FileReadResult::Failed) {
    // Too large to rewrite (written by something else): set aside, begun again.
    if (::rename(target.c_str(), (target + ".1").c_str()) != 0) {
      why = "cannot be read (" + why + ") nor moved aside (" + std::strerror(errno) + ")";
      return false;
    }
    text.clear();
  }
  // A torn last line (an older run killed mid-write) is cut back to the last whole one.
  text.resize(text.empty() ? 0 : text.rfind('\n') + 1);
  if (!text.empty() && text.size() + line.size() > kMaxOutboxBytes) {
    if (::rename(target.c_str(), (target + ".1").c_str()) != 0) {
      why = std::string("is full and cannot be moved aside (") + std::strerror(errno) + ")";
      return false;
    }
    text.clear();
  }
  return WriteFileAtomically(target, text + line, why);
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
