#pragma once
// Mixes every playing audio source into one stereo stream at AudioClip::kSampleRate.
//
// Each frame, at the frame's end, the mix advances by the frame's unscaled duration, so a
// headless run with a fixed frame time produces the same samples every time. In a window the
// mix also goes to the sound device (filled a little ahead of what it plays); headless runs
// never open a device. RecordTo writes the mix to a 16-bit stereo WAV file in either mode.
// With neither a device nor a recording nobody hears the mix, and the frame only moves the
// sources on (see AudioSource::MixInto); the master limiter then keeps its gain.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/EngineSystem.h"

class AudioSource;

class AudioMixer : public EngineSystem {
 public:
  static constexpr int kChannels = 2;

  AudioMixer();
  ~AudioMixer() override;

  // Starts writing the mix to a WAV file (replacing an earlier recording). Logs a one-line
  // error and returns false when the file cannot be written.
  bool RecordTo(const std::string& path);
  // Completes the file's header and closes it; also done when the engine ends.
  // Ends the recording; false (with the reason in `error`) when it could not all be written.
  bool StopRecording(std::string* error = nullptr);
  bool Recording() const;

  // Whether the mix goes to a sound device (window mode with a working device).
  bool HasDevice() const;
  // Sample frames mixed since the engine started.
  long long MixedFrames() const;

  // Mixes `frames` frames of every playing source into `out` (interleaved stereo, cleared
  // first) and advances the sources. The frame loop calls it; tools and tests may too.
  void Mix(float* out, int frames);

  void EndFrame() override;
  // The sound stops where it is and goes on from there when the pause ends.
  void PausedFrame() override;
  // Whether the last frame was a paused one.
  bool Paused() const;
  void OnComponentDestroyed(Component* c) override;
  int Order() const override { return 100; }

  // Sources register while enabled.
  void AddSource(AudioSource* s);
  void RemoveSource(AudioSource* s);

 private:
  // Every source mixes into `out` (or, with none, only moves on) by `frames`.
  void MixSources(float* out, int frames);
  struct Impl;
  std::unique_ptr<Impl> _impl;
};
