#pragma once
// Plays one of its clips, picked at random, when a hook asks; quiet while sound is muted.

#include <memory>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Registry.h"

class RandomSoundPlayer : public Behaviour {
 public:
  void Play();
  void SetSource(AudioSource* s) { _source.Reset(s); }
  void SetClips(std::vector<std::shared_ptr<AudioClip>> clips) { _clips = std::move(clips); }
  static void Reflect(TypeBuilder<RandomSoundPlayer>& t);

 private:
  Ref<AudioSource> _source;
  std::vector<std::shared_ptr<AudioClip>> _clips;
};
