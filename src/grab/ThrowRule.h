#pragma once
// Where a released item goes: at the first thing on the line of sight, or along it when that
// is too near to aim at (or there is nothing). The controller throws by it and the bot aims by
// it, so the two cannot drift apart.

#include <optional>

#include "platform/math/Math.h"

class SceneObject;
struct RaycastHit;

struct ThrowAim {
  // From the item, unit length.
  Vector3 direction;
  // The item's change of velocity, whatever its mass.
  float speed = 0;
};

namespace ThrowRule {
// A point on the line of sight nearer to the eye than this is not aimed at: the item would
// leave at a steep angle past the eye's point of view.
constexpr float MinAimDistance = 10;
// Without a point to aim at, the item goes at the point this far down the line of sight.
constexpr float ForwardAimDistance = 100;

// Whether a thing met by the line of sight is aimed at however near it is: an enemy (what
// moves) is what the player means to hit, even at the foot of the tower.
bool AimedAtWhenNear(const SceneObject* thing);

// What a throw goes at when the line of sight (or a ray through the ring) meets something:
// an enemy's middle at the height met, so that a ray grazing its edge still means that
// enemy; anything else where it was met.
struct SightTarget {
  Vector3 point;
  bool aimedAtWhenNear = false;
};
SightTarget TargetOf(const RaycastHit& hit);
// Where an enemy met at `at` will be when an item thrown from `from` at `speed` gets there,
// running along the ground as it does now.
Vector3 Lead(Vector3 at, const RaycastHit& hit, Vector3 from, float speed);

// origin, forward: the eye and its line of sight (unit length); item, itemSpeed: where the held
// item is and its throw speed; hit: where the line of sight first meets something other than
// the item, if it meets anything; hitAimedAtWhenNear: what it meets there passes
// AimedAtWhenNear.
ThrowAim Aim(Vector3 origin, Vector3 forward, Vector3 item, float itemSpeed, const std::optional<Vector3>& hit,
             bool hitAimedAtWhenNear = false);
// The point that throw goes at.
Vector3 Target(Vector3 origin, Vector3 forward, const std::optional<Vector3>& hit, bool hitAimedAtWhenNear = false);
}  // namespace ThrowRule
