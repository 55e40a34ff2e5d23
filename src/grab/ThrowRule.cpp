#include "grab/ThrowRule.h"

namespace ThrowRule {
ThrowAim Aim(Vector3 origin, Vector3 forward, Vector3 item, float itemSpeed, const std::optional<Vector3>& hit) {
  const Vector3 target = hit && Vector3::Distance(origin, *hit) >= MinAimDistance
                             ? *hit
                             : origin + forward * ForwardAimDistance;
  return {(target - item).Normalized(), itemSpeed};
}
}  // namespace ThrowRule
