/*
 * Init sets up and starts the attribution SDK with the stored credentials, and events then go
 * straight to it. Both LogEvent forms meet in Send, where a null pointer stands for an event
 * without parameters.
 */
#include "services/analytics/AttributionAnalyticsProvider.h"

#include "platform/device/AnalyticsCredentials.h"
#include "platform/device/AttributionSdk.h"

namespace Services::Analytics::Providers {

void AttributionAnalyticsProvider::Init(AnalyticsService*, bool isDebug) {
  const AnalyticsCredentials& c = AnalyticsCredentials::Get();
  // Set ahead of Init and Start so that the mode is already chosen when they run.
  AttributionSdk::SetDebugMode(isDebug);
  AttributionSdk::Init(c.DevKey, c.IosAppId);
  AttributionSdk::Start();
}

void AttributionAnalyticsProvider::LogEvent(const std::string& eventName) { Send(eventName, nullptr); }

void AttributionAnalyticsProvider::LogEvent(const std::string& eventName,
                                            const std::map<std::string, std::string>& eventParams) {
  // Passes the address of the caller's map; no copy is made here.
  Send(eventName, &eventParams);
}

void AttributionAnalyticsProvider::Send(const std::string& eventName,
                                        const std::map<std::string, std::string>* eventParams) {
  AttributionSdk::SendEvent(eventName, eventParams);
}

}  // namespace Services::Analytics::Providers
