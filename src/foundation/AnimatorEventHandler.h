#pragma once
// Relays a clip event to a hook set up in the level data (clips call InvokeEvent).

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class AnimatorEventHandler : public Behaviour {
 public:
  void InvokeEvent();
  EventHook& Hook() { return _event; }
  static void Reflect(TypeBuilder<AnimatorEventHandler>& t);

 private:
  EventHook _event;
};
