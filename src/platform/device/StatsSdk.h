#pragma once
// Stand-in for the game-statistics SDK with usage sessions. Everything it is given goes,
// with a timestamp, to its local outbox (PersistentDataPath()/analytics/stats.jsonl).
// Credentials are kept in memory only: the outbox records whether they were given, never
// their values.

#include <string>
#include <utility>
#include <vector>

class StatsSdk {
 public:
  // Parameters of one custom event, in the order they were added.
  class ParameterSet {
   public:
    void Add(const std::string& key, const std::string& value) { _entries.emplace_back(key, value); }
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return _entries; }

   private:
    std::vector<std::pair<std::string, std::string>> _entries;
  };

  // Log output also echoes each record to the debug log.
  static void SetLogOutput(bool on);
  static void Init(const std::string& appKey, const std::string& secretKey);
  static void EndSession();
  static void StartSession();
  static void CustomEvent(const std::string& eventName);
  static void CustomEvent(const std::string& eventName, const ParameterSet& params);

  static std::string OutboxPath();
  static bool LogOutput();
  static bool SessionActive();
  static bool InitialisedWith(const std::string& appKey, const std::string& secretKey);
};
