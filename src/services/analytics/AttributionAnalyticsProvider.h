/*
 * Keeps no state of its own between calls: both public event forms narrow down to one private
 * Send.
 */
#pragma once
// The install-attribution SDK behind the analytics service.

#include "services/analytics/IAnalyticsProvider.h"

namespace Services::Analytics::Providers {

class AttributionAnalyticsProvider : public IAnalyticsProvider {
 public:
  void Init(AnalyticsService* service, bool isDebug) override;
  void LogEvent(const std::string& eventName) override;
  void LogEvent(const std::string& eventName, const std::map<std::string, std::string>& eventParams) override;

 private:
  // Null eventParams means the event has no parameters; otherwise the map remains the caller's.
  void Send(const std::string& eventName, const std::map<std::string, std::string>* eventParams);
};

}  // namespace Services::Analytics::Providers
