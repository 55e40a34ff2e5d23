/*
 * Runs music as one endless routine: each pass draws a random track, switches the source to it
 * unless that very track is already on, and sleeps until shortly before its end. PlayMusic swaps
 * the list and restarts the routine. The current-track fields outlive the restart, so the new
 * routine knows what was last started.
 */
#include "services/MusicPlayer.h"

#include "platform/core/Random.h"
#include "platform/core/Time.h"

namespace {
float LengthOf(const AudioClipWithSettings& c) { return c.Clip() ? c.Clip()->Length() : 0.0f; }
}  // namespace

void MusicPlayer::PlayMusic(const std::vector<AudioClipWithSettings>& clips) {
  if (_clips && _clipsIdentity == &clips) return;
  _clips = clips;
  _clipsIdentity = &clips;
  // Ends running fades along with the old loop; otherwise two loops would drive one source.
  StopAllRoutines();
  StartRoutine(MusicRoutine());
}

Routine MusicPlayer::MusicRoutine() {
  for (;;) {
    if (_clips->empty()) co_return;
    const int index = Random::Range(0, static_cast<int>(_clips->size()));
    const AudioClipWithSettings next = (*_clips)[static_cast<size_t>(index)];
    if (_currentClip && _currentListIdentity == _clipsIdentity && _currentIndex == index) {
      // The same track again: the looping source simply plays on.
      co_await WaitSeconds(LengthOf(next) - _smoothChangeTime);
    } else {
      if (_source->IsPlaying() && _currentClip) StartRoutine(SmoothChangeVolume(_currentClip->MaxVolume(), 0.0f));
      _currentClip = next;
      _currentListIdentity = _clipsIdentity;
      _currentIndex = index;
      _source->SetClip(next.Clip());
      _source->Play();
      StartRoutine(SmoothChangeVolume(0.0f, next.MaxVolume()));
      // With the default 1.5 s fade, a 60 s track waits 57 s before the next draw.
      co_await WaitSeconds(LengthOf(next) - 2.0f * _smoothChangeTime);
    }
  }
}

Routine MusicPlayer::SmoothChangeVolume(float from, float to) {
  float elapsed = 0.0f;
  while (elapsed < _smoothChangeTime) {
    elapsed += Time::DeltaTime();
    _source->SetVolume(Mathf::Lerp(from, to, elapsed / _smoothChangeTime));
    co_await NextFrame();
  }
}

void MusicPlayer::Reflect(TypeBuilder<MusicPlayer>& t) {
  t.Field("_source", &MusicPlayer::_source).Field("_smoothChangeTime", &MusicPlayer::_smoothChangeTime);
}
