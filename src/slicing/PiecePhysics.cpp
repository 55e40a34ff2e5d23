/*
 * Gives an object its collision shape and then a body that starts kinematic, so forces and gravity
 * leave it still until SetKinematic releases it.
 */
#include "slicing/PiecePhysics.h"

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace piece_physics {
void AddBody(SceneObject* object, const std::shared_ptr<Mesh>& mesh, Ref<RigidBody>& body) {
  auto* collider = object->AddComponent<MeshCollider>();
  collider->SetConvex(true);
  collider->SetSharedMesh(mesh);
  RigidBody* b = object->AddComponent<RigidBody>();
  b->SetIsKinematic(true);
  body.Reset(b);
}
void SetKinematic(RigidBody* body, bool kinematic) {
  // A null body is skipped, so callers need not check first.
  if (body) body->SetIsKinematic(kinematic);
}
}  // namespace piece_physics
