#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioMixer.h"
#include "platform/core/Engine.h"
#include "platform/core/RunScoped.h"

namespace {
RunScoped<float> g_listenerVolume(1.0f);

AudioMixer& Mixer() { return Engine::Current().GetSystem<AudioMixer>(); }
}  // namespace

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  if (clip == _clip) return;
  _clip = std::move(clip);
  _playing = false;
  _main = Voice{};
}

void AudioSource::SetVolume(float v) { _volume = std::clamp(v, 0.0f, 1.0f); }

void AudioSource::Play() { PlayDelayed(0.0f); }

void AudioSource::PlayDelayed(float delay) {
  if (!IsActiveAndEnabled() || !_clip) return;
  // Playing the same clip again keeps its stream, which seeks back instead of starting anew.
  AudioClip::Playhead kept = _main.clip == _clip ? std::move(_main.playhead) : AudioClip::Playhead();
  _main = Voice{};
  _main.clip = _clip;
  _main.playhead = std::move(kept);
  _delayFrames =
      delay > 0 ? static_cast<long long>(std::llround(static_cast<double>(delay) * AudioClip::kSampleRate)) : 0;
  _playing = true;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!IsActiveAndEnabled() || !clip || clip->Samples() == 0) return;
  Voice v;
  v.clip = clip;
  v.scale = std::max(0.0f, volumeScale);
  _oneShots.push_back(std::move(v));
}

bool AudioSource::PlayingOneShot(const std::string& clipName) const {
  for (const Voice& v : _oneShots)
    if (v.clip && v.clip->Name() == clipName) return true;
  return false;
}

void AudioSource::Stop() {
  _playing = false;
  _delayFrames = 0;
  _main = Voice{};
  _oneShots.clear();
}

float AudioSource::Time() const {
  return static_cast<float>(static_cast<double>(_main.position) / AudioClip::kSampleRate);
}

void AudioSource::SetTime(float seconds) {
  if (!_clip) return;
  long long f =
      static_cast<long long>(std::llround(std::max(0.0, static_cast<double>(seconds)) * AudioClip::kSampleRate));
  _main.position = std::min(f, _clip->Samples());
}

void AudioSource::OnEnable() {
  Mixer().AddSource(this);
  if (_playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
  Mixer().RemoveSource(this);
}

bool AudioSource::MixVoice(Voice& v, float gain, bool loop, float* out, int frames) {
  const AudioClip& c = *v.clip;
  const long long total = c.Samples();
  if (total == 0) return false;
  const int ch = c.Channels();
  // A short ramp from the previous block's gain keeps volume changes free of clicks.
  float g0 = v.lastGain < 0 ? gain : v.lastGain;
  const float step = (gain - g0) / static_cast<float>(frames);
  v.lastGain = gain;
  for (int i = 0; i < frames;) {
    if (v.position >= total) {
      if (!loop) return false;
      v.position = 0;
    }
    long long run = frames - i;
    if (!out) {
      // Unheard: the voice moves on as if it had been mixed, and nothing is decoded.
      run = std::min(run, total - v.position);
      i += static_cast<int>(run);
      v.position += run;
      continue;
    }
    // Only what this block plays is made ready, in runs up to the clip's end.
    const float* s = c.Frames(v.playhead, v.position, run);
    for (long long k = 0; k < run; ++k, ++i, s += ch) {
      const float g = g0 + step * static_cast<float>(i + 1);
      float l = s[0], r = ch == 2 ? s[1] : s[0];
      out[2 * i] += l * g;
      out[2 * i + 1] += r * g;
    }
    v.position += run;
  }
  if (v.position >= total) {
    if (!loop) return false;
    v.position = 0;
  }
  return true;
}

void AudioSource::MixInto(float* out, int frames) {
  const float gain = _mute ? 0.0f : _volume * g_listenerVolume.Get();
  if (_playing) {
    int offset = 0;
    if (_delayFrames > 0) {
      long long wait = std::min<long long>(_delayFrames, frames);
      _delayFrames -= wait;
      offset = static_cast<int>(wait);
    }
    if (offset < frames && _main.clip) {
      if (!MixVoice(_main, gain, _loop, out ? out + 2 * offset : nullptr, frames - offset)) {
        _playing = false;
        _main.position = 0;
      }
    }
  }
  for (size_t i = 0; i < _oneShots.size();) {
    Voice& v = _oneShots[i];
    if (MixVoice(v, gain * v.scale, false, out, frames))
      ++i;
    else
      _oneShots.erase(_oneShots.begin() + static_cast<long>(i));
  }
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::_clip)
      .Field("volume", &AudioSource::_volume)
      .Field("mute", &AudioSource::_mute)
      .Field("loop", &AudioSource::_loop)
      .Field("playOnAwake", &AudioSource::_playOnAwake)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
}

float AudioListener::Volume() { return g_listenerVolume.Get(); }
void AudioListener::SetVolume(float v) { g_listenerVolume.Get() = std::clamp(v, 0.0f, 1.0f); }
