// The device vibration in a browser: navigator.vibrate, where the browser has it (phones;
// desktop browsers ignore it). Every pulse is counted, as on the desktop.
#include <emscripten.h>

#include "platform/core/Engine.h"
#include "platform/device/Vibration.h"

namespace {
// A pop: short and light.
constexpr int kPopMs = 35;

// clang-format off
EM_JS(void, web_vibrate, (int ms), {
  if (navigator.vibrate) navigator.vibrate(ms);
});
// clang-format on

class VibrationSystem : public EngineSystem {
 public:
  bool initialized = false;
  bool live = false;
  int pops = 0;
};

VibrationSystem& System() { return Engine::Current().GetSystem<VibrationSystem>(); }
}  // namespace

void Vibration::Install(Engine& engine) { engine.AddSystem<VibrationSystem>(); }

void Vibration::Init() {
  VibrationSystem& s = System();
  if (s.initialized) return;
  s.initialized = true;
  s.live = !Engine::Current().Options().headless;
}
bool Vibration::Initialized() { return System().initialized; }
void Vibration::Pop() {
  VibrationSystem& s = System();
  ++s.pops;
  if (s.live) web_vibrate(kPopMs);
}
int Vibration::PopCount() { return System().pops; }
