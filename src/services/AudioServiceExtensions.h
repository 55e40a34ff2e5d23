#pragma once
// Play a clip through the audio service from anywhere: AudioServiceExtensions::Play(clip).

#include <memory>

#include "platform/audio/AudioClip.h"

class AudioServiceExtensions {
 public:
  static void Play(const std::shared_ptr<AudioClip>& clip);
  static void Play(const std::shared_ptr<AudioClip>& clip, float volume);
};
