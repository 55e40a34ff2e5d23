#pragma once
// Shows its target (an aiming aid such as the throw-arc preview) only while the controller
// holds an item, and hides it otherwise.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class HeldItemAid : public Behaviour {
 public:
  void OnEnable() override;
  void Update() override;
  static void Reflect(TypeBuilder<HeldItemAid>& t);

 private:
  void Show(bool shown);
  Ref<SceneObject> _target;
};
