/*
 * Plays one-shot clips over a single source whose own clip is the hold sound, set on creation.
 * Taking queues that clip and throwing stops it. The source's mute state is read once at Start and
 * again on each change the audio service announces, until the subscription ends in OnDestroy.
 */
#include "grab/ItemSounds.h"

#include "foundation/BehaviourExtensions.h"
#include "platform/audio/AudioSource.h"
#include "services/AudioService.h"

void ItemSounds::Reflect(TypeBuilder<ItemSounds>& t) {
  t.Field("_source", &ItemSounds::_source)
      .SameObject()
      .ReadOnly()
      .Field("_take", &ItemSounds::_take)
      .Field("_hold", &ItemSounds::_hold)
      .Field("_throw", &ItemSounds::_throw)
      .Field("_destroy", &ItemSounds::_destroy);
}

void ItemSounds::SetSource(AudioSource* s) { _source.Reset(s); }

void ItemSounds::SetClips(std::shared_ptr<AudioClip> take, std::shared_ptr<AudioClip> hold,
                          std::shared_ptr<AudioClip> thrown, std::shared_ptr<AudioClip> destroyed) {
  _take = std::move(take);
  _hold = std::move(hold);
  _throw = std::move(thrown);
  _destroy = std::move(destroyed);
}

void ItemSounds::OnCreate() {
  if (_source) _source->SetClip(_hold);
}

void ItemSounds::Start() {
  AudioService* service = AudioService::Instance();
  if (!service) return;
  _service.Reset(service);
  service->SoundChanged.Subscribe(this, &ItemSounds::OnSoundChanged);
  OnSoundChanged();
}

void ItemSounds::OnDestroy() {
  if (_service) _service->SoundChanged.Unsubscribe(this, &ItemSounds::OnSoundChanged);
}

void ItemSounds::OnSoundChanged() {
  if (_source && _service) _source->SetMute(_service->SoundMuted());
}

void ItemSounds::OnItemTaken() {
  if (!_take || !_source) return;
  _source->PlayOneShot(_take);
  // Starts the source's own clip, the hold sound, after the take clip's length: a 0.5 s take sound
  // delays it by 0.5 s. Without a take clip the hold sound does not start either.
  _source->PlayDelayed(_take->Length());
}

void ItemSounds::OnItemThrown() {
  if (!_throw || !_source) return;
  _source->Stop();
  _source->PlayOneShot(_throw);
}

void ItemSounds::OnItemDestroyed() {
  if (!_destroy || !_source) return;
  Transform* self = GetTransform();
  Ref<Transform> parent(self->Parent());
  self->SetParent(nullptr, true);
  _source->PlayOneShot(_destroy);
  // Already at the root (sounds on the item's own object, or a second use while the first
  // sound plays): there is no place to go back to.
  if (!parent) return;
  Ref<Transform> me(self);
  // The wait lasts as long as the clip, and either object may be destroyed meanwhile, so the
  // action captures Refs and checks both.
  BehaviourExtensions::DelayedAction(this, _destroy->Length(), [me, parent] {
    if (me && parent) me->SetParent(parent.Get(), true);
  });
}
