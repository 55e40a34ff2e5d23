#pragma once
// The pause menu, opened by the pause button of the play screen: "Resume" closes it, "Restart"
// plays the level again from its start, "Map" opens the level map and "Shop" the shop in its place. Its object's
// ModalPanel stops the level while it is open. Like the settings, it does not open over a
// game-over panel.
//
// A restart gives up the attempt: once the level has started (the first touch reported
// "Level_Started") it is reported as "Level_Failed", so every started level ends in a win or a
// loss for the analytics; a restart before the first touch reports nothing.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class PausePanel : public Behaviour {
 public:
  void Open();
  void Resume();
  void Restart();
  void OpenMap();
  void OpenShop();
  static void Reflect(TypeBuilder<PausePanel>& t);

 private:
  Ref<SceneObject> _map;   // the level map's panel
  Ref<SceneObject> _shop;  // the shop's panel
};
