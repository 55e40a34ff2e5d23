#pragma once
// Enables its target (an aiming aid such as the throw-arc preview, which shows its line only
// while enabled) only while the controller holds an item, and disables it otherwise; while
// shown it stands at the held item.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class HeldItemAid : public Behaviour {
 public:
  void OnEnable() override;
  void Update() override;
  static void Reflect(TypeBuilder<HeldItemAid>& t);

 private:
  void Show(bool shown);
  Ref<Behaviour> _target;
};
