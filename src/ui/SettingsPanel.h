#pragma once
// The settings panel: shows the stored music, sound and vibration settings on its three
// switches whenever it opens, and passes each toggle to the service that stores it.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "ui/OnOffSettings.h"

class SettingsPanel : public Behaviour {
 public:
  void OnEnable() override;
  void Start() override;
  static void Reflect(TypeBuilder<SettingsPanel>& t);

 private:
  Ref<OnOffSettings> _music;
  Ref<OnOffSettings> _sound;
  Ref<OnOffSettings> _vibration;
};
