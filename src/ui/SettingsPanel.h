#pragma once
// The settings panel: shows the stored music, sound, vibration, camera shake and slow motion
// settings on its switches and the music, sound and drag levels on its sliders whenever it opens,
// and passes each change to the service that stores it (a slider's level applies while it
// moves and is stored when the finger lets go). Its object's ModalPanel stops the level while
// it is open; a game-over panel that is asked for meanwhile appears once it has closed; it does
// not open over a game-over panel.

#include <functional>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "ui/OnOffSettings.h"
#include "ui/SettingSlider.h"

class SettingsPanel : public Behaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  // Whether the panel may open now: not while a game-over panel is up.
  static bool CanOpen();
  // Runs `action` once the panel has closed.
  void AfterClose(std::function<void()> action) { _afterClose.push_back(std::move(action)); }
  static void Reflect(TypeBuilder<SettingsPanel>& t);

 private:
  Ref<OnOffSettings> _music;
  Ref<OnOffSettings> _sound;
  Ref<OnOffSettings> _vibration;
  Ref<OnOffSettings> _shake;       // optional: a panel without it leaves the setting alone
  Ref<OnOffSettings> _slowMotion;  // optional
  // Optional: the music and sound levels and the drag sensitivity.
  Ref<SettingSlider> _musicVolume;
  Ref<SettingSlider> _soundVolume;
  Ref<SettingSlider> _dragSensitivity;
  std::vector<std::function<void()>> _afterClose;
};
