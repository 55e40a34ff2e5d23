/*
 * Both collision handlers set off the blast before passing the hit on to the base class. The blast
 * takes its centre from the collider, gathers what lies within the radius, and hands the force to
 * the objects that implement IExplodable.
 */
#include "grab/ExplodableObject.h"

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "services/GameFeel.h"

void ExplodableObject::Reflect(TypeBuilder<ExplodableObject>& t) {
  t.Base<TakeableObject>()
      .Field("_radius", &ExplodableObject::_radius)
      .AtLeast(0)
      .Field("_force", &ExplodableObject::_force)
      .AtLeast(0);
}

void ExplodableObject::HandleCollisionFromMe(const Collision& collision) {
  Explode();
  TakeableObject::HandleCollisionFromMe(collision);
}

void ExplodableObject::HandleCollisionFromOther(const Collision& collision) {
  Explode();
  Disable();
  TakeableObject::HandleCollisionFromOther(collision);
}

void ExplodableObject::ApplyDestruction() { GetObject()->SetActive(false); }

Vector3 ExplodableObject::ExplosionCentre() const {
  if (!_collider) return GetTransform()->Position();
  if (_collider->IsActiveAndEnabled()) return _collider->GetBounds().center;
  // A switched-off collider has no world box: transform its own box instead.
  Bounds local = _collider->LocalBounds();
  return _collider->GetTransform()->TransformPoint(local.center);
}

void ExplodableObject::Explode() {
  Vector3 centre = ExplosionCentre();
  GameFeel::Blast(1.0f);
  // Holds Refs rather than raw pointers, since pushing one target may run code that destroys a
  // collider later in the list; the check in the loop skips a Ref that has gone empty.
  std::vector<Ref<Collider>> found;
  for (Collider* c : Physics::OverlapSphere(centre, _radius, Physics::AllLayers)) found.emplace_back(c);
  for (const Ref<Collider>& c : found) {
    if (!c) continue;
    if (auto* target = c->GetObject()->GetComponent<IExplodable>()) target->AddExplosionForce(_force, centre, _radius);
  }
}
