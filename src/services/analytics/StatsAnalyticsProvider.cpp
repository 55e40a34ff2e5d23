/*
 * Ends the SDK's session when the application pauses, starts one when it resumes, and passes
 * events on as they come. The constructor reads the credentials and subscribes to the pause
 * listener, so the listener must exist by then for the session to follow pauses; Init later hands
 * the credentials to the SDK.
 */
#include "services/analytics/StatsAnalyticsProvider.h"

#include <utility>

#include "platform/device/AnalyticsCredentials.h"
#include "platform/device/StatsSdk.h"
#include "services/ApplicationPauseListener.h"

namespace Services::Analytics::Providers {

// Taken by value and moved into the fields, so a temporary string is not copied again.
StatsAnalyticsProvider::StatsCredentials::StatsCredentials(std::string appId, std::string secretKey)
    : Key(std::move(appId)), Secret(std::move(secretKey)) {}

StatsAnalyticsProvider::StatsAnalyticsProvider()
    : _androidCredentials(AnalyticsCredentials::Get().StatsKey, AnalyticsCredentials::Get().StatsSecret),
      _endSession(&StatsSdk::EndSession),
      _startSession(&StatsSdk::StartSession) {
  if (ApplicationPauseListener* l = ApplicationPauseListener::Instance()) {
    // With no listener this Ref stays empty, and the destructor then has nothing to undo.
    _pauseListener.Reset(l);
    l->Paused.Subscribe(_endSession);
    l->Resumed.Subscribe(_startSession);
  }
}

StatsAnalyticsProvider::~StatsAnalyticsProvider() {
  // Normally the run ends first; a provider that goes earlier must not leave its calls behind.
  if (ApplicationPauseListener* l = _pauseListener.Get()) {
    // The callbacks are members so that the same two objects subscribed in the constructor can be
    // given back here.
    l->Paused.Unsubscribe(_endSession);
    l->Resumed.Unsubscribe(_startSession);
  }
}

void StatsAnalyticsProvider::Init(AnalyticsService*, bool isDebug) {
  // Chosen before Init so that the setting is in place when the SDK starts up.
  StatsSdk::SetLogOutput(isDebug);
  StatsSdk::Init(_androidCredentials.Key, _androidCredentials.Secret);
}

void StatsAnalyticsProvider::LogEvent(const std::string& eventName) { StatsSdk::CustomEvent(eventName); }

void StatsAnalyticsProvider::LogEvent(const std::string& eventName,
                                      const std::map<std::string, std::string>& eventParams) {
  // An empty map still goes out through the two-argument call, with an empty set.
  StatsSdk::ParameterSet params;
  for (const auto& [key, value] : eventParams) params.Add(key, value);
  StatsSdk::CustomEvent(eventName, params);
}

}  // namespace Services::Analytics::Providers
