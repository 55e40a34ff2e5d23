/*
 * Init and each resume call the same step, which starts the SDK if it is not ready and otherwise
 * just activates the app. LogEvent sends directly once the SDK is ready; until then it subscribes
 * a closure with its own copy of the event to Initialized, which InitCallback fires and empties.
 */
#include "services/analytics/SocialAnalyticsProvider.h"

#include "platform/core/Log.h"
#include "platform/device/SocialSdk.h"
#include "services/ApplicationPauseListener.h"

namespace Services::Analytics::Providers {

SocialAnalyticsProvider::SocialAnalyticsProvider() {
  if (ApplicationPauseListener* l = ApplicationPauseListener::Instance()) {
    // Kept as a Ref so the destructor can tell whether the listener still exists before it
    // unsubscribes.
    _pauseListener.Reset(l);
    l->Resumed.Subscribe(this, &SocialAnalyticsProvider::InitOrActivateSdk);
  }
}

SocialAnalyticsProvider::~SocialAnalyticsProvider() {
  if (ApplicationPauseListener* l = _pauseListener.Get())
    l->Resumed.Unsubscribe(this, &SocialAnalyticsProvider::InitOrActivateSdk);
}

void SocialAnalyticsProvider::Init(AnalyticsService*, bool) { InitOrActivateSdk(); }

void SocialAnalyticsProvider::InitOrActivateSdk() {
  if (SocialSdk::IsInitialized()) {
    SocialSdk::ActivateApp();
    return;
  }
  // The closure takes a weak pointer, since a shared one would keep the flag alive and the check
  // below would pass even after the provider had gone.
  std::weak_ptr<bool> alive = _alive;
  SocialSdk::Init([this, alive] {
    if (!alive.expired()) InitCallback();
  });
}

void SocialAnalyticsProvider::InitCallback() {
  if (!SocialSdk::IsInitialized()) {
    Log::Info("Social SDK failed to initialise; events wait for the next attempt");
    return;
  }
  SocialSdk::ActivateApp();
  Log::Info("Social SDK initialised");
  Initialized.Invoke();
  // Without this, a second attempt that completes later would send the queued events again.
  Initialized.Clear();
}

void SocialAnalyticsProvider::LogEvent(const std::string& eventName) {
  if (SocialSdk::IsInitialized()) {
    SocialSdk::LogAppEvent(eventName, std::nullopt, nullptr);
    return;
  }
  // When this runs the SDK is ready, so the repeated call takes the direct branch above and does
  // not queue again.
  Initialized.Subscribe([this, eventName] { LogEvent(eventName); });
}

void SocialAnalyticsProvider::LogEvent(const std::string& eventName,
                                       const std::map<std::string, std::string>& eventParams) {
  if (!SocialSdk::IsInitialized()) {
    Initialized.Subscribe([this, eventName, eventParams] { LogEvent(eventName, eventParams); });
    return;
  }
  SocialSdk::Parameters params;
  for (const auto& [key, value] : eventParams) params[key] = value;
  SocialSdk::LogAppEvent(eventName, std::nullopt, &params);
}

}  // namespace Services::Analytics::Providers
