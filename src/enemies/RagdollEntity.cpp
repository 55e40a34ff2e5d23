/*
 * Switches a model between animation and physics, and pushes its limbs. Start collects the bodies
 * and colliders that the other methods walk, so a limb added later stays out until Start runs
 * again. Whether the ragdoll is on is not stored but read back from the animator.
 */
#include "enemies/RagdollEntity.h"

#include "enemies/DestroyableEntity.h"
#include "foundation/ListExtensions.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

void RagdollEntity::Reflect(TypeBuilder<RagdollEntity>& t) {
  t.Field("_animator", &RagdollEntity::_animator)
      .Field("_onRagdollActivated", &RagdollEntity::_onRagdollActivated)
      .Field("mlp", &RagdollEntity::mlp)
      .Method("ToggleRagdoll", &RagdollEntity::ToggleRagdoll);
}

void RagdollEntity::SetAnimator(Animator* a) { _animator.Reset(a); }

// With no animator set this is false, whatever state the limbs are in.
bool RagdollEntity::IsEnabled() const { return _animator && !_animator->Enabled(); }

void RagdollEntity::Start() {
  _rigidbodies.clear();
  for (RigidBody* b : GetComponentsInChildren<RigidBody>()) _rigidbodies.emplace_back(b);
  _colliders.clear();
  for (::Collider* c : GetComponentsInChildren<::Collider>()) _colliders.emplace_back(c);
  // Needs the lists filled above. Passing false does not raise the activation hook.
  ToggleRagdoll(false);
  _lastPosition = GetTransform()->Position();
}

void RagdollEntity::ToggleRagdoll(bool state) {
  // The hook runs before anything changes, so a listener still finds the model animated.
  if (state && !_onRagdollActivated.Empty()) _onRagdollActivated.Invoke();
  if (_animator) _animator->SetEnabled(!state);
  for (const Ref<RigidBody>& b : _rigidbodies) {
    if (!b) continue;
    b->SetIsKinematic(!state);
    b->SetDetectCollisions(state);
  }
  for (const Ref<::Collider>& c : _colliders)
    if (c) c->SetEnabled(state);
}

void RagdollEntity::Push(Vector3 position, Vector3 velocity) {
  // A velocity of 6 adds 3 to a body of mass 2.
  for (const Ref<RigidBody>& b : _rigidbodies)
    if (b) b->AddForce(velocity / b->Mass(), ForceMode::VelocityChange);
  std::vector<DestroyableEntity*> pieces = GetComponentsInChildren<DestroyableEntity>();
  if (DestroyableEntity* nearest = ListExtensions::GetClosest(pieces, position)) nearest->TryToDestroy(velocity);
}

void RagdollEntity::AddExplosionForce(float force, Vector3 position, float radius) {
  if (!IsEnabled()) ToggleRagdoll(true);
  for (const Ref<RigidBody>& b : _rigidbodies) {
    if (!b) continue;
    float mass = b->Mass();
    // Multiplying by the mass cancels the division that force mode implies, so light and heavy
    // limbs speed up alike.
    b->AddExplosionForce(force * mass, position, radius, 0, ForceMode::Force);
    // The pieces that ride on this limb: on its own object, or on a child without a body of
    // its own (a helmet, a shield); a piece under another limb's body waits for that one.
    for (DestroyableEntity* piece : b->GetComponentsInChildren<DestroyableEntity>())
      if (piece->GetObject()->GetComponentInParent<RigidBody>() == b.Get())
        piece->ExplosionDestroy(force / mass, position, radius);
  }
}

void RagdollEntity::PhysicsUpdate() {
  Vector3 now = GetTransform()->Position();
  if (IsEnabled()) {
    Vector3 d = now - _lastPosition;
    for (const Ref<RigidBody>& b : _rigidbodies)
      if (b) b->AddForce(d * mlp, ForceMode::Force);
  }
  // Kept up to date while off too, so the first step after switching on sees one step's motion and
  // not the whole way walked before.
  _lastPosition = now;
}
