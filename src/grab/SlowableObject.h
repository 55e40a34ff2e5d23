#pragma once
// An item that slows what it hits: once thrown, the first contact with anything that moves
// (an enemy) scales that one's speed by _speedMultiplier for _time seconds, once per throw
// and target (IMoveableExtensions::ModifySpeed). Otherwise it behaves as a plain item.

#include <vector>

#include "grab/TakeableObject.h"

class SlowableObject : public TakeableObject {
 public:
  static void Reflect(TypeBuilder<SlowableObject>& t);
  void Throw(Vector3 direction) override;
  void OnContactBegin(const Collision& c) override;
  float SpeedMultiplier() const { return _speedMultiplier; }
  float SlowTime() const { return _time; }

 private:
  float _speedMultiplier = 0.5f;
  float _time = 3;
  // What this throw has slowed already.
  std::vector<Ref<Object>> _slowed;
};
