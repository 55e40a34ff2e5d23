#pragma once
// The settings panel: shows the stored music, sound, vibration and motion-effects (shake,
// slow motion) settings on its switches whenever it opens, and passes each toggle to the
// service that stores it. While it is open the level stands still (game time stops), and a
// game-over panel that is asked for meanwhile appears once it has closed; it does not open
// over a game-over panel.

#include <functional>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "ui/OnOffSettings.h"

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
  Ref<OnOffSettings> _motion;  // optional: a panel without the switch keeps the effects on
  float _timeScaleBefore = 1;
  bool _stoppedTime = false;
  std::vector<std::function<void()>> _afterClose;
};
