#pragma once
// The testers' tools (the debug panel with its frame counter and restart button) are off
// unless the run asks for them (the game's --debug flag). The switch sits on an object that
// is always active and shows or hides its target whenever it is enabled.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class DebugTools : public Behaviour {
 public:
  // For this run of the engine.
  static bool Enabled();
  static void SetEnabled(bool on);

  void OnEnable() override;
  static void Reflect(TypeBuilder<DebugTools>& t);

 private:
  Ref<SceneObject> _target;
};
