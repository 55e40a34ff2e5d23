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
  bool paused = false;
  // The master bus limiter's gain.
  float gain = 1;
  std::vector<float> block;
};

AudioMixer::AudioMixer() : _impl(std::make_unique<Impl>()) {
  if (Engine::HasCurrent() && !Engine::Current().Options().headless) {
    std::string error;
    _impl->device = OpenAudioDevice(kRate, kChannels, error);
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

bool AudioMixer::StopRecording(std::string* error) {
  bool ok = _impl->recorder.Close();
  if (!ok && error) *error = "audio recording: " + _impl->recorder.Error();
  return ok;
}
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

namespace {
// The mix's ceiling, -1 dBFS: clustered hits and explosions sum past full scale.
constexpr float LimiterCeiling = 0.891f;
// The limiter's gain recovers by this share of the way per sample (about 60 ms).
constexpr float LimiterRelease = 0.0004f;
}  // namespace

// The master bus limiter: its gain drops at once to keep the louder channel at the ceiling
// and climbs back slowly, so nothing clips and the gain never pumps at the sound's own
// frequency. Below the ceiling the mix passes untouched. (The sounds themselves carry no DC
// offset: their generator takes it out.)
template <class Impl>
static void MasterBus(Impl& bus, float* out, int frames) {
  for (int f = 0; f < frames; ++f) {
    float* frame = out + static_cast<size_t>(f) * AudioMixer::kChannels;
    float peak = 0;
    for (int c = 0; c < AudioMixer::kChannels; ++c) peak = std::max(peak, std::fabs(frame[c]));
    const float wanted = peak > LimiterCeiling ? LimiterCeiling / peak : 1.0f;
    bus.gain = wanted < bus.gain ? wanted : bus.gain + (wanted - bus.gain) * LimiterRelease;
    for (int c = 0; c < AudioMixer::kChannels; ++c) frame[c] *= bus.gain;
  }
}

void AudioMixer::MixSources(float* out, int frames) {
  // A copy, so a source that goes away while mixing cannot upset the walk.
  std::vector<AudioSource*> list = _impl->sources;
  for (AudioSource* s : list) s->MixInto(out, frames);
  _impl->mixed += frames;
}

void AudioMixer::Mix(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + static_cast<size_t>(frames) * kChannels, 0.0f);
  MixSources(out, frames);
  MasterBus(*_impl, out, frames);
}

void AudioMixer::PausedFrame() {
  if (_impl->paused) return;
  _impl->paused = true;
  if (_impl->device) _impl->device->SetPaused(true);
}

bool AudioMixer::Paused() const { return _impl->paused; }

void AudioMixer::EndFrame() {
  if (_impl->paused) {
    _impl->paused = false;
    if (_impl->device) _impl->device->SetPaused(false);
  }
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
  if (!_impl->device && !_impl->recorder.IsOpen()) {
    // Nobody hears this mix (a headless run that records nothing): the sources only move on,
    // so what the game can see of them (what is playing, where, when it ends) stays the same
    // and no sound is decoded or summed.
    MixSources(nullptr, static_cast<int>(frames));
    return;
  }
  auto& block = _impl->block;
  block.resize(static_cast<size_t>(frames) * kChannels);
  Mix(block.data(), static_cast<int>(frames));
  if (_impl->device) _impl->device->Push(block.data(), static_cast<int>(frames));
  _impl->recorder.Write(block.data(), static_cast<int>(frames));
}
