/*
 * Forwards a clip to the running audio service's PlaySound, at volume 1 unless told otherwise;
 * without a service nothing happens.
 */
#include "services/AudioServiceExtensions.h"

#include "services/AudioService.h"

void AudioServiceExtensions::Play(const std::shared_ptr<AudioClip>& clip) { Play(clip, 1.0f); }

void AudioServiceExtensions::Play(const std::shared_ptr<AudioClip>& clip, float volume) {
  if (AudioService* service = AudioService::Instance()) service->PlaySound(clip, volume);
}
