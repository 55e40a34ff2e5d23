#pragma once
// Whatever an explosion can push: items, enemies, ragdolls and their limbs.

#include "platform/math/Math.h"

class IExplodable {
 public:
  virtual ~IExplodable() = default;
  // `force` is the explosion's strength, `position` its centre in world space, `radius` its
  // reach in world units.
  virtual void AddExplosionForce(float force, Vector3 position, float radius) = 0;
};
