#pragma once
// An ice block: a plain item that, on the first hit after each throw, chills everything that
// can be slowed within `_radius` of where it struck: their speed is multiplied by
// `_speedMultiplier` for `_time` seconds (through IMoveable; the enemy undoes it itself).
// With a radius of 0 it behaves as a plain item.

#include "grab/TakeableObject.h"

class SlowableObject : public TakeableObject {
 public:
  static void Reflect(TypeBuilder<SlowableObject>& t);
  float SpeedMultiplier() const { return _speedMultiplier; }
  float SlowTime() const { return _time; }
  float Radius() const { return _radius; }
  void SetChill(float multiplier, float time, float radius) {
    _speedMultiplier = multiplier;
    _time = time;
    _radius = radius;
  }

  void Throw(Vector3 direction) override;

 protected:
  void HandleCollisionFromMe(const Collision& collision) override;

 private:
  void Chill();

  float _speedMultiplier = 0.5f;
  float _time = 3;
  float _radius = 0;
  bool _chilled = true;  // nothing is chilled before the first throw
};
