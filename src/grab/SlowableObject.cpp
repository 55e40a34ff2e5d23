#include "grab/SlowableObject.h"

#include <set>

#include "foundation/BehaviourExtensions.h"
#include "foundation/IMoveable.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

void SlowableObject::Throw(Vector3 direction) {
  _chilled = false;
  TakeableObject::Throw(direction);
}

void SlowableObject::HandleCollisionFromMe(const Collision& collision) {
  TakeableObject::HandleCollisionFromMe(collision);
  if (!_chilled) Chill();
}

void SlowableObject::Chill() {
  _chilled = true;
  // A multiplier of 0 could never be undone; a radius of 0 reaches nothing.
  if (_radius <= 0 || _speedMultiplier <= 0 || _time <= 0) return;
  Vector3 centre = GetTransform()->Position();
  std::set<IMoveable*> done;
  for (Collider* c : Physics::OverlapSphere(centre, _radius)) {
    SceneObject* o = c ? c->GetObject() : nullptr;
    if (!o) continue;
    auto* target = o->GetComponent<IMoveable>();
    auto* host = dynamic_cast<Behaviour*>(target);
    if (!target || !host || !done.insert(target).second) continue;
    float m = _speedMultiplier;
    target->ModifySpeedMultiplier(m);
    BehaviourExtensions::DelayedAction(host, _time, [target, m] { target->ModifySpeedMultiplier(1 / m); });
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
REGISTER_COMPONENT(SlowableObject, "SlowableObject");
