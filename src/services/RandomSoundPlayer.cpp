#include "services/RandomSoundPlayer.h"

#include "platform/core/Random.h"
#include "services/AudioService.h"

void RandomSoundPlayer::Play() {
  if (_clips.empty()) return;
  AudioService* service = AudioService::Instance();
  // While the run is shutting down there is no service to ask: stay quiet.
  if (!service || service->SoundMuted()) return;
  _source->PlayOneShot(_clips[static_cast<size_t>(Random::Range(0, static_cast<int>(_clips.size())))], 1.0f);
}

void RandomSoundPlayer::Reflect(TypeBuilder<RandomSoundPlayer>& t) {
  t.Field("_source", &RandomSoundPlayer::_source)
      .Field("_clips", &RandomSoundPlayer::_clips)
      .Method("Play", &RandomSoundPlayer::Play);
}
