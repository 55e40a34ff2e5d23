#pragma once
// The physics world of one engine run: holds the bodies, colliders and joints that are
// active, steps once per fixed step after the behaviours' PhysicsUpdate, writes the moved
// bodies back to their transforms and delivers the contacts that began or ended.
// Reached through Engine::GetSystem<PhysicsWorld>(); the library stays behind Impl.

#include <memory>

#include "platform/core/Engine.h"

class RigidBody;
class Collider;
class Joint;

namespace physics_detail {
struct WorldImpl;
}

class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  void FixedStep(float dt) override;
  void OnComponentDestroyed(Component* c) override;

  // Brings pending additions and shape changes into the world (queries do it themselves).
  void Sync();
  int BodyCount() const;
  int ColliderCount() const;
  // What Bullet steps: bodies in its world and joints in its constraint list (kinematic
  // bodies that touch nothing, and joints that cannot move, stay out).
  int SteppedBodyCount() const;
  int SteppedJointCount() const;
  // The speeds below which a body may fall asleep: linear (m/s), and angular (rad/s) for a
  // body whose shape reaches `reach` metres from its centre.
  static float LinearSleepSpeed();
  static float AngularSleepSpeed(float reach);

  // Engine-internal: component registration.
  void Add(RigidBody* b);
  void Remove(RigidBody* b);
  void Add(Collider* c);
  void Remove(Collider* c);
  void Add(Joint* j);
  void Remove(Joint* j);
  void ShapeChanged(Collider* c);
  void JointChanged(Joint* j);
  physics_detail::WorldImpl& Impl() { return *_impl; }

 private:
  std::unique_ptr<physics_detail::WorldImpl> _impl;
};
