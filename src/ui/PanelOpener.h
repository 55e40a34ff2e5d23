#pragma once
// Opens and closes a panel from a button's hook: the settings panel, the testers' panel.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class PanelOpener : public Behaviour {
 public:
  void Open();
  void Close();
  void Toggle();

  static void Reflect(TypeBuilder<PanelOpener>& t);

 private:
  Ref<SceneObject> _panel;
};
