#include "slicing/PiecePhysics.h"

// ADAPTER: the physics module (RigidBody, MeshCollider) is not on this branch yet. Until it
// is merged, pieces get no collider and no body; only this file changes when it lands.
namespace piece_physics {
void AddBody(SceneObject*, const std::shared_ptr<Mesh>&, Ref<RigidBody>&) {}
void SetKinematic(RigidBody*, bool) {}
}  // namespace piece_physics
