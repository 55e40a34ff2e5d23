// The window's sound output: SDL pulls from a single-producer single-consumer ring that the
// main thread fills with the mix. The ring is the only thing the two threads share.
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace {
class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice(int channels, size_t capacityFrames)
      : _channels(channels), _ring(capacityFrames * static_cast<size_t>(channels)) {}
  ~SdlAudioDevice() override {
    if (_device) SDL_CloseAudioDevice(_device);
    if (_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(int rate, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return false;
    }
    _subsystem = true;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(_channels);
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    // No allowed changes: SDL converts to whatever the hardware wants.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (_device == 0) {
      error = SDL_GetError();
      return false;
    }
    SDL_PauseAudioDevice(_device, 0);
    return true;
  }

  long long Buffered() const override {
    size_t w = _write.load(std::memory_order_acquire), r = _read.load(std::memory_order_acquire);
    return static_cast<long long>((w - r) / static_cast<size_t>(_channels));
  }

  void Push(const float* frames, int count) override {
    size_t n = static_cast<size_t>(count) * _channels;
    size_t w = _write.load(std::memory_order_relaxed), r = _read.load(std::memory_order_acquire);
    size_t room = _ring.size() - (w - r);
    if (n > room) n = room - room % static_cast<size_t>(_channels);
    for (size_t i = 0; i < n; ++i) _ring[(w + i) % _ring.size()] = frames[i];
    _write.store(w + n, std::memory_order_release);
  }

  void SetPaused(bool paused) override {
    if (_device) SDL_PauseAudioDevice(_device, paused ? 1 : 0);
  }

 private:
  static void SDLCALL Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    auto* out = reinterpret_cast<float*>(stream);
    size_t want = static_cast<size_t>(len) / sizeof(float);
    size_t r = self->_read.load(std::memory_order_relaxed), w = self->_write.load(std::memory_order_acquire);
    size_t n = w - r < want ? w - r : want;
    for (size_t i = 0; i < n; ++i) out[i] = self->_ring[(r + i) % self->_ring.size()];
    // An empty ring plays silence rather than stale samples.
    if (n < want) std::memset(out + n, 0, (want - n) * sizeof(float));
    self->_read.store(r + n, std::memory_order_release);
  }

  int _channels;
  std::vector<float> _ring;
  std::atomic<size_t> _read{0}, _write{0};
  SDL_AudioDeviceID _device = 0;
  bool _subsystem = false;
};
}  // namespace

std::unique_ptr<AudioDevice> OpenSdlAudioDevice(int rate, int channels, std::string& error) {
  // About 0.37 s of room at 44.1 kHz; the mixer keeps only a small part of it filled.
  auto d = std::make_unique<SdlAudioDevice>(channels, 16384);
  if (!d->Open(rate, error)) return nullptr;
  return d;
}
