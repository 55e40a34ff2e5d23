#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace {
constexpr int kRate = AudioClip::kSampleRate;
// The device is kept between these fill levels (frames): enough to ride out a slow frame,
// little enough that a sound follows its cause closely.
constexpr long long kDeviceLow = 2048;
constexpr long long kDeviceHigh = 6144;
}  // namespace

struct AudioMixer::Impl {
  std::vector<AudioSource*> sources;
  std::unique_ptr<AudioDevice> device;
  WavRecorder recorder;
  double pending = 0;  // fraction of a frame carried to the next
  long long mixed = 0;
  std::vector<float> block;
};

AudioMixer::AudioMixer() : _impl(std::make_unique<Impl>()) {
  if (Engine::HasCurrent() && !Engine::Current().Options().headless) {
    std::string error;
    _impl->device = OpenSdlAudioDevice(kRate, kChannels, error);
    if (!_impl->device) Log::Warning("audio: no sound device (" + error + "); the game plays silently");
  }
}

AudioMixer::~AudioMixer() { StopRecording(); }

bool AudioMixer::RecordTo(const std::string& path) {
  std::string error;
  if (!_impl->recorder.Open(path, kRate, kChannels, error)) {
    Log::Error("audio recording: " + error);
    return false;
  }
  return true;
}

void AudioMixer::StopRecording() { _impl->recorder.Close(); }
bool AudioMixer::Recording() const { return _impl->recorder.IsOpen(); }
bool AudioMixer::HasDevice() const { return static_cast<bool>(_impl->device); }
long long AudioMixer::MixedFrames() const { return _impl->mixed; }

void AudioMixer::AddSource(AudioSource* s) {
  if (std::find(_impl->sources.begin(), _impl->sources.end(), s) == _impl->sources.end()) _impl->sources.push_back(s);
}

void AudioMixer::RemoveSource(AudioSource* s) {
  auto& v = _impl->sources;
  v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

void AudioMixer::OnComponentDestroyed(Component* c) {
  if (auto* s = dynamic_cast<AudioSource*>(c)) RemoveSource(s);
}

void AudioMixer::Mix(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + static_cast<size_t>(frames) * kChannels, 0.0f);
  // A copy, so a source that goes away while mixing cannot upset the walk.
  std::vector<AudioSource*> list = _impl->sources;
  for (AudioSource* s : list) s->MixInto(out, frames);
  for (size_t i = 0; i < static_cast<size_t>(frames) * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  _impl->mixed += frames;
}

void AudioMixer::EndFrame() {
  _impl->pending += static_cast<double>(Time::UnscaledDeltaTime()) * kRate;
  long long frames = static_cast<long long>(std::floor(_impl->pending + 1e-6));
  _impl->pending -= static_cast<double>(frames);
  if (_impl->pending < 0) _impl->pending = 0;
  if (_impl->device) {
    // In a window the device's clock rules: top up a starving device, hold back when ahead.
    long long level = _impl->device->Buffered();
    if (level + frames < kDeviceLow) frames = kDeviceLow - level;
    if (level + frames > kDeviceHigh) frames = std::max(0LL, kDeviceHigh - level);
  }
  if (frames <= 0) return;
  auto& block = _impl->block;
  block.resize(static_cast<size_t>(frames) * kChannels);
  Mix(block.data(), static_cast<int>(frames));
  if (_impl->device) _impl->device->Push(block.data(), static_cast<int>(frames));
  _impl->recorder.Write(block.data(), static_cast<int>(frames));
}
