#pragma once
// Keeps edge-anchored elements inside the device's safe area (notches, rounded corners).
// Runs once, when created; a later change of the safe area is not followed.

#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/RectTransform.h"

class UISafeArea : public Behaviour {
 public:
  void OnCreate() override;
  static void Reflect(TypeBuilder<UISafeArea>& t);

 private:
  // Their maximum anchors follow the top right of the safe area.
  std::vector<Ref<RectTransform>> _topAnchor;
  // Their minimum anchors follow its bottom left.
  std::vector<Ref<RectTransform>> _bottomAnchor;
};
