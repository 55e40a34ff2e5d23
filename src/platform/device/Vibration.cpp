#include "platform/device/Vibration.h"

#include <SDL.h>

#include <vector>

#include "platform/core/Engine.h"

namespace {
// A pop: short and light, mostly on the high-frequency motor.
constexpr Uint16 kPopLow = 0x2000;
constexpr Uint16 kPopHigh = 0x5000;
constexpr Uint32 kPopMs = 35;

class VibrationSystem : public EngineSystem {
 public:
  ~VibrationSystem() override {
    // The window may have shut the subsystem down first, which closes every controller.
    if (_useSdl && SDL_WasInit(SDL_INIT_GAMECONTROLLER))
      for (SDL_GameController* c : _opened) SDL_GameControllerClose(c);
  }

  void Init() {
    if (_initialized) return;
    _initialized = true;
    _useSdl = !Engine::Current().Options().headless;
  }

  void Pop() {
    ++_pops;
    if (!_useSdl || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    for (size_t i = _opened.size(); i-- > 0;)
      if (!SDL_GameControllerGetAttached(_opened[i])) {
        SDL_GameControllerClose(_opened[i]);
        _opened.erase(_opened.begin() + static_cast<long>(i));
      }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (!SDL_IsGameController(i)) continue;
      SDL_GameController* c = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
      if (!c) {
        // Not opened by the window's input: open it ourselves and keep it, since closing
        // a controller stops its rumble.
        c = SDL_GameControllerOpen(i);
        if (!c) continue;
        _opened.push_back(c);
      }
      SDL_GameControllerRumble(c, kPopLow, kPopHigh, kPopMs);
    }
  }

  bool _initialized = false;
  bool _useSdl = false;
  int _pops = 0;
  std::vector<SDL_GameController*> _opened;
};

VibrationSystem& System() { return Engine::Current().GetSystem<VibrationSystem>(); }
}  // namespace

void Vibration::Init() { System().Init(); }
bool Vibration::Initialized() { return System()._initialized; }
void Vibration::Pop() { System().Pop(); }
int Vibration::PopCount() { return System()._pops; }

void Vibration::Install(Engine& engine) { engine.AddSystem<VibrationSystem>(); }
