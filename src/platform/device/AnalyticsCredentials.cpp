/*
 * Resolves the analytics settings from the environment and a JSON file, checks their form and
 * keeps the result for the run. The first call of Get goes through Load, which finds the path,
 * parses the file into an object of accepted string values and hands that to Build. One table
 * drives the lookup, the form check and the messages, so a setting is added there and as a member.
 * FromFileText runs the same parse and build on given text with the environment left out. Problems
 * are logged and leave a setting empty; they do not stop the others.
 */
#include "platform/device/AnalyticsCredentials.h"

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"

namespace {
// One row per setting. The pointer to member lets a single loop in Build fill every field.
struct Setting {
  const char* name;
  const char* variable;
  std::string AnalyticsCredentials::*member;
  // Null accepts any text, and an absent value is then not reported as missing.
  bool (*check)(const std::string&);
  // Completes the sentence "must be ..." in the error for a refused value.
  const char* form;
};

const Setting kSettings[] = {
    {"DevKey", "BEAMGAME_DEV_KEY", &AnalyticsCredentials::DevKey, &AnalyticsCredentials::IsDevKey,
     "22 letters and digits"},
    {"IosAppId", "BEAMGAME_IOS_APP_ID", &AnalyticsCredentials::IosAppId, nullptr, ""},
    {"StatsKey", "BEAMGAME_STATS_KEY", &AnalyticsCredentials::StatsKey, &AnalyticsCredentials::IsStatsKey,
     "a GUID in lowercase hexadecimal, 8-4-4-4-12"},
    {"StatsSecret", "BEAMGAME_STATS_SECRET", &AnalyticsCredentials::StatsSecret, &AnalyticsCredentials::IsStatsSecret,
     "32 letters and digits"},
};

// Written as ASCII ranges so the answer does not depend on the locale, and bytes of non-ASCII text
// are refused.
bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool AllAlnum(const std::string& v, size_t length) {
  if (v.size() != length) return false;
  for (char c : v)
    if (!IsAlnum(c)) return false;
  return true;
}

// The credentials file holds four short settings.
constexpr size_t kMaxCredentialsBytes = 64 << 10;

// Line and column of a byte offset, for parse errors: the file's text itself stays out of
// the message, since it holds secrets.
std::string Place(const std::string& text, size_t byte) {
  size_t line, column;
  LineAndColumn(text, byte, line, column);
  return std::to_string(line) + ":" + std::to_string(column);
}

// Reads the settings of the file's text into `file` (string values only).
void ParseSettings(const std::string& text, const std::string& path, nlohmann::json& file) {
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser counts bytes from 1, so byte 5 becomes offset 4. A count of 0 stays 0, since
    // subtracting would wrap the unsigned value.
    Log::Error(path + ":" + Place(text, e.byte > 0 ? e.byte - 1 : 0) + ": credentials file is not valid JSON");
    return;
  } catch (const nlohmann::json::exception&) {
    // A number beyond a double's range; its text could be part of a secret, so no place.
    Log::Error(path + ": credentials file holds a number out of range");
    return;
  }
  if (!parsed.is_object()) {
    Log::Error(path + ": credentials file must hold one JSON object of settings");
    return;
  }
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    bool known = false;
    for (const Setting& s : kSettings) known = known || it.key() == s.name;
    if (!known) {
      Log::Warning(path + ": unknown credentials setting \"" + it.key() + "\" ignored");
      continue;
    }
    // Letting only strings through is what allows Build to call get<std::string>() without a type
    // error.
    if (!it.value().is_string()) {
      Log::Error(path + ": " + it.key() + " must be a string");
      continue;
    }
    file[it.key()] = it.value();
  }
}

// Reads the file's settings into `file`. A missing file is fine unless BEAMGAME_CREDENTIALS
// names it.
void ReadFile(const std::string& path, bool named, nlohmann::json& file) {
  std::string text, why;
  switch (ReadRegularFile(path, kMaxCredentialsBytes, text, why)) {
    case FileReadResult::Missing:
      if (named) Log::Error(path + ": credentials file not found (named by BEAMGAME_CREDENTIALS)");
      return;
    case FileReadResult::Failed:
      Log::Error(path + ": credentials file cannot be read: " + why);
      return;
    case FileReadResult::Ok:
      break;
  }
  ParseSettings(text, path, file);
}

// The settings from the environment first, then from the file's values.
AnalyticsCredentials Build(const nlohmann::json& file, const std::string& path, bool useEnvironment) {
  AnalyticsCredentials c;
  std::string missing;
  for (const Setting& s : kSettings) {
    std::string value, source;
    // A variable that is set but empty still wins over the file, so it can blank out a setting the
    // file gives.
    if (const char* env = useEnvironment ? std::getenv(s.variable) : nullptr) {
      value = env;
      source = s.variable;
    } else if (file.contains(s.name)) {
      value = file[s.name].get<std::string>();
      source = path;
    }
    if (!s.check) {
      c.*s.member = value;
      continue;
    }
    // Tested before the form check, so an absent setting joins the one combined warning instead of
    // raising a form error of its own.
    if (value.empty()) {
      missing += missing.empty() ? s.name : std::string(", ") + s.name;
      continue;
    }
    if (!s.check(value)) {
      Log::Error(source + ": " + s.name + " must be " + s.form + "; the setting is ignored");
      continue;
    }
    c.*s.member = value;
  }
  // Without the environment the absent settings go unreported, so FromFileText logs only what is
  // wrong in the text itself.
  if (!missing.empty() && useEnvironment)
    Log::Warning("analytics credentials not configured: " + missing + " (set them in " + path +
                 " or the environment); events stay in the local outboxes");
  return c;
}

AnalyticsCredentials Load() {
#ifdef __EMSCRIPTEN__
  // A browser has no credentials file and no environment: the page's build carries none, and
  // a player is not pointed at a file path that does not exist there.
  Log::Info("analytics credentials are not part of the browser build; events stay in the local outboxes");
  return {};
#endif
  const char* named = std::getenv("BEAMGAME_CREDENTIALS");
  const std::string path = AnalyticsCredentials::FilePath();
  // Stays an empty object when ReadFile gives up early; Build then works from the environment
  // alone.
  nlohmann::json file = nlohmann::json::object();
  // An empty variable counts as not set, the same test FilePath makes, so a missing default file
  // passes silently.
  ReadFile(path, named && *named, file);
  return Build(file, path, true);
}

// A flag of its own, because credentials that are all empty are a valid result and must not cause
// another load.
RunScoped<bool> g_loaded(false);
RunScoped<AnalyticsCredentials> g_credentials;
}  // namespace

const AnalyticsCredentials& AnalyticsCredentials::Get() {
  if (!g_loaded.Get()) {
    g_credentials = Load();
    g_loaded = true;
  }
  return g_credentials.Get();
}

// The path only labels messages; no file is opened here.
AnalyticsCredentials AnalyticsCredentials::FromFileText(const std::string& text, const std::string& path) {
  nlohmann::json file = nlohmann::json::object();
  ParseSettings(text, path, file);
  return Build(file, path, false);
}

// Empty variables are skipped like unset ones. With only HOME=/home/player set the result is
// /home/player/.config/beamgame/credentials.json; with neither base set it is relative to the
// working directory.
std::string AnalyticsCredentials::FilePath() {
  if (const char* named = std::getenv("BEAMGAME_CREDENTIALS"); named && *named) return named;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base;
  if (xdg && *xdg)
    base = xdg;
  else if (home && *home)
    base = std::filesystem::path(home) / ".config";
  else
    base = ".config";
  return (base / "beamgame" / "credentials.json").string();
}

bool AnalyticsCredentials::IsDevKey(const std::string& v) { return AllAlnum(v, 22); }
bool AnalyticsCredentials::IsStatsSecret(const std::string& v) { return AllAlnum(v, 32); }
// 32 digits and 4 dashes make 36 characters. Groups of 8, 4, 4, 4 and 12 put the dashes at indices
// 8, 13, 18 and 23. Uppercase digits are refused.
bool AnalyticsCredentials::IsStatsKey(const std::string& v) {
  if (v.size() != 36) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}
