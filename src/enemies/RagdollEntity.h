#pragma once
// The limb bodies of an enemy's model. Off: the animation state machine moves the model and
// the limbs are kinematic, collide with nothing and have their colliders off. On: the state
// machine stops and the limbs fall, collide and can be pushed. While on, every limb is also
// dragged along by the motion of the object that carries the ragdoll.

#include <vector>

#include "foundation/IExplodable.h"
#include "foundation/IRagdoll.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Animator;
class Collider;
class RigidBody;

class RagdollEntity : public Behaviour, public IRagdoll, public IExplodable {
 public:
  static void Reflect(TypeBuilder<RagdollEntity>& t);

  void ToggleRagdoll(bool state) override;
  // Switches the ragdoll on if needed and pushes every limb with the same acceleration;
  // destroyable pieces on limb bodies break with the push their body got.
  void AddExplosionForce(float force, Vector3 position, float radius) override;
  // Adds velocity / mass to every limb and breaks the destroyable piece nearest to
  // `position`.
  void Push(Vector3 position, Vector3 velocity);

  // The ragdoll is on exactly while the state machine is off.
  bool IsEnabled() const;

  const std::vector<Ref<RigidBody>>& Rigidbodies() const { return _rigidbodies; }
  const std::vector<Ref<::Collider>>& Colliders() const { return _colliders; }
  Animator* GetAnimator() const { return _animator.Get(); }
  void SetAnimator(Animator* a);
  float Mlp() const { return mlp; }
  void SetMlp(float v) { mlp = v; }
  EventHook& OnRagdollActivated() { return _onRagdollActivated; }

  void Start() override;
  void PhysicsUpdate() override;

 private:
  Ref<Animator> _animator;
  EventHook _onRagdollActivated;
  // Drag-along gain: force per world unit of the carrier's displacement in one step.
  float mlp = 0;
  std::vector<Ref<RigidBody>> _rigidbodies;
  std::vector<Ref<::Collider>> _colliders;
  Vector3 _lastPosition;
};
