/*
 * Passes an explosion's push on to the linked ragdoll only while that ragdoll is on; otherwise the
 * push is dropped.
 */
#include "enemies/ExplodableHandler.h"

#include "enemies/RagdollEntity.h"

void ExplodableHandler::Reflect(TypeBuilder<ExplodableHandler>& t) {
  t.Field("_ragdoll", &ExplodableHandler::_ragdoll);
}

void ExplodableHandler::SetRagdoll(RagdollEntity* r) { _ragdoll.Reset(r); }

void ExplodableHandler::AddExplosionForce(float force, Vector3 position, float radius) {
  if (_ragdoll && _ragdoll->IsEnabled()) _ragdoll->AddExplosionForce(force, position, radius);
}
