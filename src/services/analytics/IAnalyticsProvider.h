/*
 * Lets the service drive different SDKs through one interface: Init first, then events with or
 * without string parameters.
 */
#pragma once
// One outside analytics SDK behind the analytics service.

#include <map>
#include <string>

namespace Services::Analytics {
// Declared rather than included, because the service's header includes this one.
class AnalyticsService;
}

namespace Services::Analytics::Providers {

class IAnalyticsProvider {
 public:
  virtual ~IAnalyticsProvider() = default;
  virtual void Init(AnalyticsService* service, bool isDebug) = 0;
  virtual void LogEvent(const std::string& eventName) = 0;
  virtual void LogEvent(const std::string& eventName, const std::map<std::string, std::string>& eventParams) = 0;
};

}  // namespace Services::Analytics::Providers
