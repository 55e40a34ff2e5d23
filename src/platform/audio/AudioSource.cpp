#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioMixer.h"
#include "platform/core/Engine.h"
#include "platform/core/RunScoped.h"
#include "platform/core/Time.h"

namespace {
RunScoped<float> g_listenerVolume(1.0f);
RunScoped<float> g_soundsBus(1.0f);
RunScoped<float> g_musicBus(1.0f);

AudioMixer& Mixer() { return Engine::Current().GetSystem<AudioMixer>(); }

// The variation's generator: the audio's own, so how many sounds play never moves the game's
// random sequence (and with it a seeded run). Fixed start, so a recording repeats.
RunScoped<uint64_t> g_variationState(0x6A09E667F3BCC909ull);
float VariationValue() {  // [0, 1)
  uint64_t& s = g_variationState.Get();
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  return static_cast<float>(((s * 0x2545F4914F6CDD1Dull) >> 40) / 16777216.0);
}

// Copies of one clip started together (four items breaking in one frame) would add up to
// several times the clip's own peak and push the mix into its limiter. The n-th copy started
// within kStackWindow of the first plays at 1/n^2, so a crowd of them sums to under 1.6 times
// one: heard as more, never as louder than the mix has room for.
constexpr double kStackWindow = 0.03;
struct RecentStart {
  const AudioClip* clip;
  double time;
  int copies;
};
RunScoped<std::vector<RecentStart>> g_recentStarts;
float StackedScale(const AudioClip* clip) {
  const double now = Time::UnscaledTime();
  auto& recent = g_recentStarts.Get();
  std::erase_if(recent, [&](const RecentStart& r) { return now - r.time >= kStackWindow || now < r.time; });
  for (RecentStart& r : recent) {
    if (r.clip != clip) continue;
    ++r.copies;
    return 1.0f / static_cast<float>(r.copies * r.copies);
  }
  recent.push_back({clip, now, 1});
  return 1.0f;
}
}  // namespace

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  // Setting the clip it already has leaves the sound running. Otherwise the main voice goes, while
  // one-shots play on because each holds its own clip.
  if (clip == _clip) return;
  _clip = std::move(clip);
  _playing = false;
  _main = Voice{};
}

void AudioSource::SetVolume(float v) { _volume = std::clamp(v, 0.0f, 1.0f); }

void AudioSource::SetVariation(float pitch, float volume) {
  _pitchVariation = std::clamp(pitch, 0.0f, 0.5f);
  _volumeVariation = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::Play() { PlayDelayed(0.0f); }

void AudioSource::PlayDelayed(float delay) {
  if (!IsActiveAndEnabled() || !_clip) return;
  // Playing the same clip again keeps its stream, which seeks back instead of starting anew.
  AudioClip::Playhead kept = _main.clip == _clip ? std::move(_main.playhead) : AudioClip::Playhead();
  // A fresh voice starts at frame 0 with no last gain, so a SetTime made before Play is lost; call
  // it afterwards.
  _main = Voice{};
  _main.clip = _clip;
  _main.playhead = std::move(kept);
  _delayFrames =
      delay > 0 ? static_cast<long long>(std::llround(static_cast<double>(delay) * AudioClip::kSampleRate)) : 0;
  _playing = true;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  // Data may say anything: a pitch off by more than half, or a volume below nothing, is not
  // a variation any more.
  const float pitchRange = std::clamp(_pitchVariation, 0.0f, 0.5f);
  const float volumeRange = std::clamp(_volumeVariation, 0.0f, 1.0f);
  float pitch = 1.0f;
  if (pitchRange > 0) pitch += pitchRange * (2.0f * VariationValue() - 1.0f);
  if (volumeRange > 0) volumeScale *= 1.0f - volumeRange * VariationValue();
  PlayOneShotAt(clip, volumeScale, pitch);
}

void AudioSource::PlayOneShotAt(const std::shared_ptr<AudioClip>& clip, float volumeScale, float pitch) {
  if (!IsActiveAndEnabled() || !clip || clip->Samples() == 0) return;
  Voice v;
  v.clip = clip;
  v.scale = std::max(0.0f, volumeScale) * StackedScale(clip.get());
  // Streamed clips (music) decode forwards only: they keep their own pitch.
  if (!clip->Streamed()) v.pitch = std::clamp(static_cast<double>(pitch), 0.25, 4.0);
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
  // A time past the end is held at the clip's length; the next block then ends the voice, or wraps
  // it when looping.
  _main.position = std::min(f, _clip->Samples());
}

void AudioSource::OnEnable() {
  Mixer().AddSource(this);
  if (_playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() {
  // Stopping discards the positions, so enabling again starts the clip afresh, if at all, instead
  // of resuming.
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
  // The ramp reaches the new gain on the block's last frame: from 0 to 1 over 4 frames the gains
  // are 0.25, 0.5, 0.75 and 1. A voice without an earlier block starts at its full gain.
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
  // A voice that ends exactly with the block is settled now. At position 60 of 100 frames, a
  // 40-frame block finishes it, or sets a looping one back to 0.
  if (v.position >= total) {
    if (!loop) return false;
    v.position = 0;
  }
  return true;
}

// A one-shot off its recorded pitch: reads between frames, linearly. The clip is in memory.
bool AudioSource::MixPitched(Voice& v, float gain, float* out, int frames) {
  const AudioClip& c = *v.clip;
  const long long total = c.Samples();
  const int ch = c.Channels();
  float g0 = v.lastGain < 0 ? gain : v.lastGain;
  const float step = (gain - g0) / static_cast<float>(frames);
  v.lastGain = gain;
  const float* s = out ? c.DataUpTo(std::min(total, v.position + static_cast<long long>(frames * v.pitch) + 2)) : nullptr;
  for (int i = 0; i < frames; ++i) {
    if (v.position >= total) return false;
    if (out) {
      const long long next = std::min(v.position + 1, total - 1);
      const float t = static_cast<float>(v.fraction);
      const float* a = s + v.position * ch;
      const float* b = s + next * ch;
      const float l = a[0] + (b[0] - a[0]) * t;
      const float r = ch == 2 ? a[1] + (b[1] - a[1]) * t : l;
      const float g = g0 + step * static_cast<float>(i + 1);
      out[2 * i] += l * g;
      out[2 * i + 1] += r * g;
    }
    v.fraction += v.pitch;
    const double whole = std::floor(v.fraction);
    v.position += static_cast<long long>(whole);
    v.fraction -= whole;
  }
  return v.position < total;
}

void AudioSource::MixInto(float* out, int frames) {
  const float gain = _mute ? 0.0f : _volume * BusVolume(_bus) * g_listenerVolume.Get();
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
    const bool sounding = v.pitch == 1.0 ? MixVoice(v, gain * v.scale, false, out, frames)
                                         : MixPitched(v, gain * v.scale, out, frames);
    if (sounding)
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
      .Field("pitchVariation", &AudioSource::_pitchVariation)
      .Field("volumeVariation", &AudioSource::_volumeVariation)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
}

float AudioListener::Volume() { return g_listenerVolume.Get(); }
void AudioListener::SetVolume(float v) { g_listenerVolume.Get() = std::clamp(v, 0.0f, 1.0f); }

float AudioSource::BusVolume(Bus b) { return (b == Bus::Music ? g_musicBus : g_soundsBus).Get(); }
void AudioSource::SetBusVolume(Bus b, float v) {
  (b == Bus::Music ? g_musicBus : g_soundsBus).Get() = std::clamp(v, 0.0f, 1.0f);
}
