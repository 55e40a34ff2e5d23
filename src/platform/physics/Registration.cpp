/*
 * Makes the physics components known to the component registry, each under the name of its class.
 */
#include "platform/physics/Registration.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/RigidBody.h"
#include "platform/core/Registry.h"

void RegisterPhysicsComponents() {
  // The static initialiser runs on the first call only, so later calls register nothing twice.
  static const bool done = [] {
    RegisterComponent<BoxCollider>("BoxCollider");
    RegisterComponent<SphereCollider>("SphereCollider");
    RegisterComponent<CapsuleCollider>("CapsuleCollider");
    RegisterComponent<MeshCollider>("MeshCollider");
    RegisterComponent<CharacterJoint>("CharacterJoint");
    RegisterComponent<HingeJoint>("HingeJoint");
    RegisterComponent<RigidBody>("RigidBody");
    return true;
  }();
  (void)done;
}
