#pragma once
// Plays a list of tracks in random order on one source, fading each new track in.

#include <optional>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Registry.h"
#include "services/AudioClipWithSettings.h"

class MusicPlayer : public Behaviour {
 public:
  // Plays `clips`; the list that is already playing (the same list object) is left alone.
  void PlayMusic(const std::vector<AudioClipWithSettings>& clips);
  void SetAudioSource(AudioSource* source) { _source.Reset(source); }

  AudioSource* Source() const { return _source.Get(); }
  float SmoothChangeTime() const { return _smoothChangeTime; }
  void SetSmoothChangeTime(float t) { _smoothChangeTime = t; }
  // The track playing now, if any.
  const AudioClipWithSettings* CurrentClip() const { return _currentClip ? &*_currentClip : nullptr; }

  static void Reflect(TypeBuilder<MusicPlayer>& t);

 private:
  Routine MusicRoutine();
  Routine SmoothChangeVolume(float from, float to);

  Ref<AudioSource> _source;
  float _smoothChangeTime = 1.5f;
  // The list is copied so the routine never reads a list that has gone; its address is kept
  // as the list's identity, and a record's identity is its list and place in it.
  std::optional<std::vector<AudioClipWithSettings>> _clips;
  const void* _clipsIdentity = nullptr;
  std::optional<AudioClipWithSettings> _currentClip;
  const void* _currentListIdentity = nullptr;
  int _currentIndex = -1;
};
