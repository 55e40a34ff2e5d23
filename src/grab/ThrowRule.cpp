#include "grab/ThrowRule.h"

#include "foundation/IMoveable.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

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

ThrowAim Aim(Vector3 origin, Vector3 forward, Vector3 item, float itemSpeed, const std::optional<Vector3>& hit,
             bool hitAimedAtWhenNear) {
  return {(Target(origin, forward, hit, hitAimedAtWhenNear) - item).Normalized(), itemSpeed};
}
}  // namespace ThrowRule
