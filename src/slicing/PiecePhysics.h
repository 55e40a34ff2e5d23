#pragma once
// The physical side of a cut piece, kept apart so the cutting code needs no physics types.

#include <memory>

#include "platform/core/Ref.h"

class Mesh;
class RigidBody;
class SceneObject;

namespace piece_physics {
// Adds a convex collider shaped by `mesh` and a kinematic rigid body; `body` receives it.
void AddBody(SceneObject* object, const std::shared_ptr<Mesh>& mesh, Ref<RigidBody>& body);
void SetKinematic(RigidBody* body, bool kinematic);
}  // namespace piece_physics
