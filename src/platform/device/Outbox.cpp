#include "platform/device/Outbox.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"
#include "platform/core/Time.h"

namespace device {
namespace {
RunScoped<std::set<std::string>> g_reported;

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

void ReportOnce(const std::string& path, const std::string& why) {
  if (g_reported.Get().insert(path).second) Log::Error("analytics outbox " + path + ": " + why);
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
  for (auto it = fields.begin(); it != fields.end(); ++it) record[it.key()] = it.value();
  std::ofstream out(path, std::ios::app | std::ios::binary);
  if (!out) {
    ReportOnce(path, "cannot be opened for writing");
    return;
  }
  // Names and values come from game code; replace rather than refuse bad UTF-8.
  out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  if (!out) ReportOnce(path, "write failed");
}
}  // namespace device
