#pragma once
// An ice block. Once thrown, the first contact with anything that moves (an enemy) scales
// that one's speed by _speedMultiplier for _time seconds, once per throw and target
// (IMoveableExtensions::ModifySpeed). With a `_radius` above 0 its first hit after a throw
// also chills everything that can be slowed within that radius of where it struck.
// Otherwise it behaves as a plain item.

#include <vector>

#include "grab/TakeableObject.h"

class IMoveable;

class SlowableObject : public TakeableObject {
 public:
  static void Reflect(TypeBuilder<SlowableObject>& t);
  void Throw(Vector3 direction) override;
  void OnContactBegin(const Collision& c) override;
  float SpeedMultiplier() const { return _speedMultiplier; }
  float SlowTime() const { return _time; }
  float Radius() const { return _radius; }
  void SetChill(float multiplier, float time, float radius) {
    _speedMultiplier = multiplier;
    _time = time;
    _radius = radius;
  }

 protected:
  void HandleCollisionFromMe(const Collision& collision) override;

 private:
  // Slows one target, once per throw.
  void Slow(IMoveable* moveable);
  void Chill();

  float _speedMultiplier = 0.5f;
  float _time = 3;
  float _radius = 0;
  bool _chilled = true;  // nothing is chilled before the first throw
  // What this throw has slowed already.
  std::vector<Ref<Object>> _slowed;
};
