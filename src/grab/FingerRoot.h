#pragma once
// A guide that walks along a curve path at a constant speed and starts over at its
// beginning; the position shown in a frame is the one before that frame's advance.

#include "curves/CurveMovementTrajectory.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class FingerRoot : public Behaviour {
 public:
  float Progress() const { return _progress; }
  void Update() override;
  static void Reflect(TypeBuilder<FingerRoot>& t);

 private:
  Ref<CurveMovementTrajectory> _trajectory;
  float _speed = 1;
  float _progress = 0;
};
