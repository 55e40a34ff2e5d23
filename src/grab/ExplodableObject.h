#pragma once
// An item that explodes when it is used: everything that can take an explosion within its
// radius is pushed, and the item itself is switched off.

#include "grab/TakeableObject.h"

class ExplodableObject : public TakeableObject {
 public:
  static void Reflect(TypeBuilder<ExplodableObject>& t);

  float Radius() const { return _radius; }
  void SetRadius(float r) { _radius = r; }
  float Force() const { return _force; }
  void SetForce(float f) { _force = f; }

 protected:
  void HandleCollisionFromMe(const Collision& collision) override;
  void HandleCollisionFromOther(const Collision& collision) override;
  void ApplyDestruction() override;

 private:
  void Explode();
  // The centre of the collider's world box, also once the item has been switched off (a
  // second touching contact of one throw explodes where the item was).
  Vector3 ExplosionCentre() const;

  float _radius = 1;
  float _force = 0;
};
