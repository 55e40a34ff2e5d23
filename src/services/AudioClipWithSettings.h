/*
 * Pairs a shared clip with a volume, 1 unless given, and registers both fields for reflection.
 */
#pragma once
// A music track with the volume it plays at, configured in level data.

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Registry.h"

class AudioClipWithSettings {
 public:
  // Leaves the clip null until reflection fills it in, so code that reads it must expect an empty
  // track.
  AudioClipWithSettings() = default;
  explicit AudioClipWithSettings(std::shared_ptr<AudioClip> clip, float maxVolume = 1.0f)
      : _clip(std::move(clip)), _maxVolume(maxVolume) {}

  const std::shared_ptr<AudioClip>& Clip() const { return _clip; }
  float MaxVolume() const { return _maxVolume; }

  static void Reflect(RecordBuilder<AudioClipWithSettings>& b) {
    b.Field("_clip", &AudioClipWithSettings::_clip).Field("_maxVolume", &AudioClipWithSettings::_maxVolume);
  }

 private:
  std::shared_ptr<AudioClip> _clip;
  float _maxVolume = 1.0f;
};
