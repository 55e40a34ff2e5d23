#pragma once
// Stand-in for the social-network SDK's app-event reporting. Everything it is given goes,
// with a timestamp, to its local outbox (PersistentDataPath()/analytics/social.jsonl).
//
// Initialisation is asynchronous like the real thing: the attempt ends at the end of a
// later frame, on the main thread, and then calls its completion callback. Tests can make
// attempts fail and choose how many frames they take.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

class Engine;

class SocialSdk {
 public:
  // Adds the engine part that completes initialisation attempts.
  static void Install(Engine& engine);
  using Value = std::variant<std::string, double, long long, bool>;
  using Parameters = std::map<std::string, Value>;

  static bool IsInitialized();
  // The callback runs once the attempt has ended, successful or not.
  static void Init(std::function<void()> onComplete);
  static void ActivateApp();
  // valueToSum and params may be none.
  static void LogAppEvent(const std::string& eventName, std::optional<double> valueToSum, const Parameters* params);

  static std::string OutboxPath();
  // For tests: whether attempts that end from now on fail, and how many frames after the
  // request an attempt ends (at least 1; default 1).
  static void SetInitFails(bool fails);
  static void SetInitDelayFrames(int frames);
  static int PendingInits();
};
