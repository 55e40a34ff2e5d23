#include "grab/SlowableObject.h"

#include <algorithm>

#include "foundation/IMoveable.h"
#include "foundation/IMoveableExtensions.h"
#include "platform/physics/Physics.h"

void SlowableObject::Throw(Vector3 direction) {
  _slowed.clear();
  TakeableObject::Throw(direction);
}

void SlowableObject::OnContactBegin(const Collision& c) {
  TakeableObject::OnContactBegin(c);
  // Only a thrown block slows: one lying in the level or held does not.
  SceneObject* other = c.object.Get();
  if (!WasTaken() || !other) return;
  IMoveable* moveable = other->GetComponentInParent<IMoveable>();
  auto* host = dynamic_cast<Object*>(moveable);
  if (!moveable || !host) return;
  if (std::any_of(_slowed.begin(), _slowed.end(), [host](const Ref<Object>& r) { return r.Get() == host; })) return;
  _slowed.emplace_back(host);
  IMoveableExtensions::ModifySpeed(moveable, _speedMultiplier, _time);
}

void SlowableObject::Reflect(TypeBuilder<SlowableObject>& t) {
  t.Base<TakeableObject>()
      .Field("_speedMultiplier", &SlowableObject::_speedMultiplier)
      .Field("_time", &SlowableObject::_time);
}
REGISTER_COMPONENT(SlowableObject, "SlowableObject");
