/*
 * Turns what a ray met into a throw: TargetOf picks the point, Lead can shift it for a moving
 * body, and Aim makes a unit direction from the item, not from the eye, to the point Target chose.
 */
#include "grab/ThrowRule.h"

#include "foundation/IMoveable.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace ThrowRule {
bool AimedAtWhenNear(const SceneObject* thing) { return thing && thing->GetComponentInParent<IMoveable>(); }

SightTarget TargetOf(const RaycastHit& hit) {
  SightTarget t{hit.point, hit.transform && AimedAtWhenNear(hit.transform->GetObject())};
  if (t.aimedAtWhenNear && hit.collider) {
    const Bounds b = hit.collider->GetBounds();
    t.point.x = b.center.x;
    t.point.z = b.center.z;
  }
  return t;
}

Vector3 Target(Vector3 origin, Vector3 forward, const std::optional<Vector3>& hit, bool hitAimedAtWhenNear) {
  return hit && (hitAimedAtWhenNear || Vector3::Distance(origin, *hit) >= MinAimDistance)
             ? *hit
             : origin + forward * ForwardAimDistance;
}

// Three rounds close in on the meeting point: a target 20 away, running off at 5 from a throw at
// 10, gives 30, 35, then 37.5, near the exact 40. A speed of zero or less returns `at` unchanged.
Vector3 Lead(Vector3 at, const RaycastHit& hit, Vector3 from, float speed) {
  Vector3 run = hit.rigidbody ? hit.rigidbody->Velocity() : Vector3::zero();
  run.y = 0;
  Vector3 p = at;
  for (int i = 0; i < 3 && speed > 0; ++i) p = at + run * (Vector3::Distance(from, p) / speed);
  return p;
}

ThrowAim Aim(Vector3 origin, Vector3 forward, Vector3 item, float itemSpeed, const std::optional<Vector3>& hit,
             bool hitAimedAtWhenNear) {
  return {(Target(origin, forward, hit, hitAimedAtWhenNear) - item).Normalized(), itemSpeed};
}
}  // namespace ThrowRule
