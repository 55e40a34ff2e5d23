#pragma once
// An item that carries slow-down values for level designers; it behaves as a plain item.
// Enemies are slowed through IMoveableExtensions.

#include "grab/TakeableObject.h"

class SlowableObject : public TakeableObject {
 public:
  static void Reflect(TypeBuilder<SlowableObject>& t);
  float SpeedMultiplier() const { return _speedMultiplier; }
  float SlowTime() const { return _time; }

 private:
  float _speedMultiplier = 0.5f;
  float _time = 3;
};
