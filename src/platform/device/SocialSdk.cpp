/*
 * Settles initialisation attempts frame by frame and writes app events to the outbox. Init queues
 * an attempt with the frame it is due in, and EndFrame later settles it, records the result and
 * runs its callback. The queue and the flags live in the engine system that Install adds, while
 * ActivateApp and LogAppEvent use only the outbox.
 */
#include "platform/device/SocialSdk.h"

#include <algorithm>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/device/Outbox.h"

namespace {
constexpr const char* kOutbox = "social.jsonl";

// Completes initialisation attempts at the end of the frame they are due in.
class SocialSdkSystem : public EngineSystem {
 public:
  struct Pending {
    long long dueFrame;
    std::function<void()> onComplete;
  };

  void EndFrame() override {
    const long long now = Time::FrameCount();
    // Due attempts are taken out of the queue before a callback runs, because a callback may call
    // Init, and growing `pending` would invalidate the iterator.
    std::vector<Pending> due;
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->dueFrame <= now) {
        due.push_back(std::move(*it));
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    for (Pending& p : due) {
      // `fails` is read when the attempt ends, not when it was requested. A failure leaves an
      // earlier success in place, and the flag is set before the callback can look at it.
      if (!fails) initialized = true;
      device::AppendToOutbox(kOutbox, "init_result", {{"ok", !fails}});
      if (p.onComplete) p.onComplete();
    }
  }

  bool initialized = false;
  bool fails = false;
  int delayFrames = 1;
  std::vector<Pending> pending;
};

SocialSdkSystem& System() { return Engine::Current().GetSystem<SocialSdkSystem>(); }

// Each alternative keeps its own JSON type, so the integer 3 is written as 3 and the double as
// 3.0.
nlohmann::json ToJson(const SocialSdk::Value& v) {
  return std::visit([](const auto& x) { return nlohmann::json(x); }, v);
}
}  // namespace

bool SocialSdk::IsInitialized() { return System().initialized; }

void SocialSdk::Init(std::function<void()> onComplete) {
  SocialSdkSystem& s = System();
  // An attempt requested in frame 10 with a delay of 1 is due at the end of frame 11.
  s.pending.push_back({Time::FrameCount() + s.delayFrames, std::move(onComplete)});
  device::AppendToOutbox(kOutbox, "init_request");
}

void SocialSdk::ActivateApp() { device::AppendToOutbox(kOutbox, "activate_app"); }

void SocialSdk::LogAppEvent(const std::string& eventName, std::optional<double> valueToSum, const Parameters* params) {
  nlohmann::json fields = {{"name", eventName}, {"valueToSum", nullptr}, {"params", nullptr}};
  if (valueToSum) fields["valueToSum"] = *valueToSum;
  if (params) {
    nlohmann::json p = nlohmann::json::object();
    for (const auto& [k, v] : *params) p[k] = ToJson(v);
    fields["params"] = std::move(p);
  }
  device::AppendToOutbox(kOutbox, "app_event", std::move(fields));
}

std::string SocialSdk::OutboxPath() { return device::OutboxPath(kOutbox); }
void SocialSdk::SetInitFails(bool fails) { System().fails = fails; }
// A delay of 0 could let an attempt end in the very frame that asked for it. Attempts already
// queued keep their due frame.
void SocialSdk::SetInitDelayFrames(int frames) { System().delayFrames = std::max(1, frames); }
int SocialSdk::PendingInits() { return static_cast<int>(System().pending.size()); }

void SocialSdk::Install(Engine& engine) { engine.AddSystem<SocialSdkSystem>(); }
