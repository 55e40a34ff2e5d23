#pragma once
// Enables its target (an aiming aid such as the throw-arc preview, which shows its line only
// while enabled) only while the controller holds an item, and disables it otherwise; while
// shown it stands at the held item. The level's state hands it the controller when the level
// has loaded.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Taker;

class HeldItemAid : public Behaviour {
 public:
  void OnEnable() override;
  void Update() override;
  static void Reflect(TypeBuilder<HeldItemAid>& t);
  void SetController(Taker* controller) { _controller.Reset(controller); }

 private:
  void Show(bool shown);
  Ref<Behaviour> _target;
  Ref<Taker> _controller;
};
