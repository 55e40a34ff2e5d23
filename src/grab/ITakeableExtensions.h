#pragma once
// Taking and throwing anything that implements IThrowable.

#include "grab/IThrowable.h"
#include "platform/math/Math.h"

class ITakeableExtensions {
 public:
  // Gravity off on the root.
  static void Take(IThrowable* target);
  // Gravity on, and an impulse of direction * ThrowForce on the root (not scaled by mass).
  static void Throw(IThrowable* target, Vector3 direction);
};
