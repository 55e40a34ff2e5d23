#pragma once
// Shared by the audio tests: tones made in code, and a fixture that records the mix of a
// headless run and measures what was heard.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"

// A sine of `amplitude` at 441 Hz (exactly 100 samples a period at the mixer's rate).
inline std::shared_ptr<AudioClip> Tone(const std::string& name, float seconds, float amplitude = 0.5f) {
  const int rate = AudioClip::kSampleRate;
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = amplitude * std::sin(2.0f * Mathf::PI * static_cast<float>(i % 100) / 100.0f);
  return AudioClip::Create(name, 1, rate, s);
}

// A silent clip of the given length, cheap to make at a low rate.
inline std::shared_ptr<AudioClip> Silence(const std::string& name, float seconds) {
  return AudioClip::Create(name, 1, 1000, std::vector<float>(static_cast<size_t>(seconds * 1000), 0.0f));
}

class RecordedTest : public EngineTest {
 protected:
  void StartRecording() {
    MakeScene();
    _path = _folder.File("mix.wav");
    ASSERT_TRUE(engine->GetSystem<AudioMixer>().RecordTo(_path));
  }
  // Closes the recording and reads it back.
  void FinishRecording() {
    engine->GetSystem<AudioMixer>().StopRecording();
    std::string error;
    _mix = AudioClip::LoadWav(_path, _path, error);
    ASSERT_TRUE(_mix) << error;
  }
  // Loudest sample of either channel in [t0, t1) seconds of the recording.
  float Peak(double t0, double t1) const {
    long long a = static_cast<long long>(t0 * AudioClip::kSampleRate);
    long long b = std::min<long long>(static_cast<long long>(t1 * AudioClip::kSampleRate), _mix->Samples());
    float peak = 0;
    for (long long i = std::max(0LL, a) * 2; i < b * 2; ++i) peak = std::max(peak, std::fabs(_mix->Data()[i]));
    return peak;
  }
  // Peak of the block mixed in frame n (1-based) of a run at the default frame time.
  float FramePeak(int n) const {
    const double dt = 735.0 / AudioClip::kSampleRate;
    return Peak((n - 1) * dt, n * dt);
  }
  double RecordedSeconds() const { return _mix->Length(); }

  TempFolder _folder{"recording"};
  std::string _path;
  std::shared_ptr<AudioClip> _mix;
};
