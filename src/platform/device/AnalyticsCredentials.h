#pragma once
// Credentials of the analytics SDKs: settings of the build, kept out of version control.
//
// Each setting comes from its environment variable when that is set, otherwise from a JSON
// object in the credentials file: the file named by BEAMGAME_CREDENTIALS, or else
// $XDG_CONFIG_HOME/beamgame/credentials.json (~/.config/beamgame/credentials.json).
//
//   setting       variable                 form
//   DevKey        BEAMGAME_DEV_KEY         22 letters and digits
//   IosAppId      BEAMGAME_IOS_APP_ID      any text (empty in this build)
//   StatsKey      BEAMGAME_STATS_KEY       a GUID, lowercase hex, 8-4-4-4-12
//   StatsSecret   BEAMGAME_STATS_SECRET    32 letters and digits
//
// A value of the wrong form is refused with an error naming the setting and where it came
// from, never the value, and reads as empty. No value is ever logged or written anywhere.

#include <string>

struct AnalyticsCredentials {
  std::string DevKey;
  std::string IosAppId;
  std::string StatsKey;
  std::string StatsSecret;

  // Read once per run, on first use.
  static const AnalyticsCredentials& Get();
  // The settings a credentials file's text gives, without the environment; problems are
  // logged, one line each, naming `path`.
  static AnalyticsCredentials FromFileText(const std::string& text, const std::string& path);
  // The credentials file this run reads (whether or not it exists).
  static std::string FilePath();
  // Form checks, also used by tools that write the file.
  static bool IsDevKey(const std::string& v);
  static bool IsStatsKey(const std::string& v);
  static bool IsStatsSecret(const std::string& v);
};
