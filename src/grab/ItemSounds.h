#pragma once
// The take, hold, throw and destroy sounds of an item, on one audio source that follows the
// player's sound setting. Sits on the item's object or one of its children.

#include <memory>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class AudioClip;
class AudioService;
class AudioSource;

class ItemSounds : public Behaviour {
 public:
  static void Reflect(TypeBuilder<ItemSounds>& t);

  // The take sound once, then the hold clip (the source's own) when it has played out.
  void OnItemTaken();
  // Ends the hold clip and plays the throw sound.
  void OnItemThrown();
  // Plays the destroy sound from the scene root, so that it is heard when the item goes,
  // and returns to its place afterwards.
  void OnItemDestroyed();
  void OnSoundChanged();

  AudioSource* Source() const { return _source.Get(); }
  // For sounds put together in code; the hold clip reaches the source when it is created.
  void SetSource(AudioSource* s);
  void SetClips(std::shared_ptr<AudioClip> take, std::shared_ptr<AudioClip> hold, std::shared_ptr<AudioClip> thrown,
                std::shared_ptr<AudioClip> destroyed);

  void OnCreate() override;
  void Start() override;
  void OnDestroy() override;

 private:
  Ref<AudioSource> _source;
  std::shared_ptr<AudioClip> _take;
  std::shared_ptr<AudioClip> _hold;
  std::shared_ptr<AudioClip> _throw;
  std::shared_ptr<AudioClip> _destroy;
  // The service subscribed to, so that leaving never creates one.
  Ref<AudioService> _service;
};
