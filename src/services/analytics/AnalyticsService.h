#pragma once
// Reports game and level events to every analytics provider, then to the debug log.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Singleton.h"
#include "services/analytics/IAnalyticsProvider.h"

namespace Services::Analytics {

class AnalyticsService : public Singleton<AnalyticsService> {
 public:
  AnalyticsService();
  ~AnalyticsService() override;

  void LogEvent(const std::string& eventName);
  void LogEvent(const std::string& eventName, const std::map<std::string, std::string>& eventParams);

  void Start() override;

  static void Reflect(TypeBuilder<AnalyticsService>& t);

 private:
  bool _isDebug = false;
  std::vector<std::unique_ptr<Providers::IAnalyticsProvider>> _providers;
};

}  // namespace Services::Analytics
