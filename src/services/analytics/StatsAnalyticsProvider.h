#pragma once
// The game-statistics SDK behind the analytics service. Its usage session follows the
// application's pauses for the whole run.

#include <string>

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "services/analytics/IAnalyticsProvider.h"

class ApplicationPauseListener;

namespace Services::Analytics::Providers {

class StatsAnalyticsProvider : public IAnalyticsProvider {
 public:
  struct StatsCredentials {
    StatsCredentials(std::string appId, std::string secretKey);
    std::string Key;
    std::string Secret;
  };

  StatsAnalyticsProvider();
  ~StatsAnalyticsProvider() override;

  void Init(AnalyticsService* service, bool isDebug) override;
  void LogEvent(const std::string& eventName) override;
  void LogEvent(const std::string& eventName, const std::map<std::string, std::string>& eventParams) override;

 private:
  const StatsCredentials _androidCredentials;
  Ref<ApplicationPauseListener> _pauseListener;
  Callback<> _endSession;
  Callback<> _startSession;
};

}  // namespace Services::Analytics::Providers
