#pragma once
// Something whose speed can be scaled.

class IMoveable {
 public:
  virtual ~IMoveable() = default;
  // Multiplies the receiver's speed multiplier by `multiplier`.
  virtual void ModifySpeedMultiplier(float multiplier) = 0;
};
