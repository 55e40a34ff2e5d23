#pragma once
// On a limb: passes an explosion that finds the limb's collider on to the whole ragdoll,
// once the ragdoll has fallen.

#include "foundation/IExplodable.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class RagdollEntity;

class ExplodableHandler : public Behaviour, public IExplodable {
 public:
  static void Reflect(TypeBuilder<ExplodableHandler>& t);
  void AddExplosionForce(float force, Vector3 position, float radius) override;
  void SetRagdoll(RagdollEntity* r);

 private:
  Ref<RagdollEntity> _ragdoll;
};
