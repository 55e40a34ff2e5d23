/*
 * Slows what a thrown item touches and, given a radius, what surrounds it at its first hit. Both
 * paths end in Slow, which keeps one list per throw, so a target reached by both is slowed once.
 */
#include "grab/SlowableObject.h"

#include <algorithm>

#include "foundation/IMoveable.h"
#include "foundation/IMoveableExtensions.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

void SlowableObject::Throw(Vector3 direction) {
  // Reset before the base call: the base throw may handle contacts it already touches through
  // HandleCollisionFromMe, and clearing afterwards would forget what that chill had just slowed.
  _slowed.clear();
  _chilled = false;
  TakeableObject::Throw(direction);
}

void SlowableObject::Slow(IMoveable* moveable) {
  auto* host = dynamic_cast<Object*>(moveable);
  if (!moveable || !host) return;
  if (std::any_of(_slowed.begin(), _slowed.end(), [host](const Ref<Object>& r) { return r.Get() == host; })) return;
  _slowed.emplace_back(host);
  IMoveableExtensions::ModifySpeed(moveable, _speedMultiplier, _time);
}

void SlowableObject::OnContactBegin(const Collision& c) {
  TakeableObject::OnContactBegin(c);
  // Only a thrown block slows: one lying in the level or held does not.
  SceneObject* other = c.object.Get();
  if (!WasTaken() || !other) return;
  Slow(other->GetComponentInParent<IMoveable>());
}

void SlowableObject::HandleCollisionFromMe(const Collision& collision) {
  TakeableObject::HandleCollisionFromMe(collision);
  if (!_chilled) Chill();
}

void SlowableObject::Chill() {
  _chilled = true;
  // A multiplier of 0 could never be undone; a radius of 0 reaches nothing.
  if (_radius <= 0 || _speedMultiplier <= 0 || _time <= 0) return;
  // A target with several colliders on one object can turn up several times here; the list in Slow
  // lets only the first count.
  for (Collider* c : Physics::OverlapSphere(GetTransform()->Position(), _radius)) {
    SceneObject* o = c ? c->GetObject() : nullptr;
    if (o) Slow(o->GetComponent<IMoveable>());
  }
}

void SlowableObject::Reflect(TypeBuilder<SlowableObject>& t) {
  t.Base<TakeableObject>()
      .Field("_speedMultiplier", &SlowableObject::_speedMultiplier)
      .AtLeast(0)
      .Field("_time", &SlowableObject::_time)
      .AtLeast(0)
      .Field("_radius", &SlowableObject::_radius)
      .AtLeast(0);
}
