#pragma once
// The social network SDK's app-event reporting behind the analytics service. Its SDK
// initialises asynchronously; events logged before that wait in Initialized and are sent,
// in order, once an initialisation succeeds. A failed one is retried at the next resume.

#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "services/analytics/IAnalyticsProvider.h"

class ApplicationPauseListener;

namespace Services::Analytics::Providers {

class SocialAnalyticsProvider : public IAnalyticsProvider {
 public:
  SocialAnalyticsProvider();
  ~SocialAnalyticsProvider() override;

  void Init(AnalyticsService* service, bool isDebug) override;
  void LogEvent(const std::string& eventName) override;
  void LogEvent(const std::string& eventName, const std::map<std::string, std::string>& eventParams) override;

 private:
  void InitOrActivateSdk();
  void InitCallback();

  Event<> Initialized;
  Ref<ApplicationPauseListener> _pauseListener;
  // The SDK may complete an attempt after this provider is gone.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Services::Analytics::Providers
