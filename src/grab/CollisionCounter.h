#pragma once
// The contacts an object touches now: a record is added when a contact begins and removed
// when that contact ends.

#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Physics.h"

class CollisionCounter : public Behaviour {
 public:
  static void Reflect(TypeBuilder<CollisionCounter>& t);

  const std::vector<Collision>& Collisions() const { return _collisions; }

  void OnContactBegin(const Collision& c) override;
  void OnContactEnd(const Collision& c) override;

 private:
  std::vector<Collision> _collisions;
};
