#pragma once
// Stand-in for the install-attribution SDK. Everything it is given goes, with a timestamp,
// to its local outbox (PersistentDataPath()/analytics/attribution.jsonl). Credentials are
// kept in memory only: the outbox records whether they were given, never their values.

#include <map>
#include <string>

class AttributionSdk {
 public:
  // Debug mode also echoes each record to the debug log.
  static void SetDebugMode(bool on);
  static void Init(const std::string& devKey, const std::string& appId);
  static void Start();
  // params may be none.
  static void SendEvent(const std::string& eventName, const std::map<std::string, std::string>* params);

  static std::string OutboxPath();
  static bool DebugMode();
  // Whether the last Init was given exactly these values (compared in memory).
  static bool InitialisedWith(const std::string& devKey, const std::string& appId);
};
