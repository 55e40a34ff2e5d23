#pragma once
// Scales a moveable's speed for a while.

class IMoveable;

class IMoveableExtensions {
 public:
  // Multiplies the target's speed multiplier by `multiplier` now and by its reciprocal after
  // `time` seconds of game time. The target must be a behaviour (it hosts the delay) and the
  // multiplier non-zero; anything else is refused with an error and changes nothing.
  static void ModifySpeed(IMoveable* target, float multiplier, float time);
};
