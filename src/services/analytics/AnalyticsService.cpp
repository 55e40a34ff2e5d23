/*
 * Passes each event to three providers in turn, then writes it to the log. Start creates and
 * initialises the providers and sends the first event; an event logged before that reaches the log
 * alone, because the provider list is still empty.
 */
#include "services/analytics/AnalyticsService.h"

#include "platform/core/Log.h"
#include "services/analytics/AttributionAnalyticsProvider.h"
#include "services/analytics/SocialAnalyticsProvider.h"
#include "services/analytics/StatsAnalyticsProvider.h"

namespace Services::Analytics {

AnalyticsService::AnalyticsService() = default;
AnalyticsService::~AnalyticsService() = default;

void AnalyticsService::Start() {
  _providers.push_back(std::make_unique<Providers::AttributionAnalyticsProvider>());
  _providers.push_back(std::make_unique<Providers::StatsAnalyticsProvider>());
  _providers.push_back(std::make_unique<Providers::SocialAnalyticsProvider>());
  // All providers are initialised before Game_Start goes out, so none receives it ahead of its
  // Init.
  for (auto& p : _providers) p->Init(this, _isDebug);
  LogEvent("Game_Start");
}

void AnalyticsService::LogEvent(const std::string& eventName) {
  for (auto& p : _providers) p->LogEvent(eventName);
  Log::Info("LogEvent: " + eventName);
}

void AnalyticsService::LogEvent(const std::string& eventName, const std::map<std::string, std::string>& eventParams) {
  for (auto& p : _providers) p->LogEvent(eventName, eventParams);
  std::string text = "LogEvent: " + eventName + "\n";
  // The map iterates in key order, so b=2 and a=1 print as a:1 and then b:2.
  for (const auto& [key, value] : eventParams) text += key + ":" + value + ",\n";
  Log::Info(text);
}

void AnalyticsService::Reflect(TypeBuilder<AnalyticsService>& t) {
  // The cast picks the one-argument overload; the bare name would be ambiguous.
  t.Field("_isDebug", &AnalyticsService::_isDebug)
      .Method("LogEvent", static_cast<void (AnalyticsService::*)(const std::string&)>(&AnalyticsService::LogEvent));
}


}  // namespace Services::Analytics
