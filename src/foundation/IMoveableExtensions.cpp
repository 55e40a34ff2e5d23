/*
 * Applies a speed factor at once and its reciprocal later, in a routine hosted by the target
 * itself. Overlapping calls multiply together, and each takes back just its own factor.
 */
#include "foundation/IMoveableExtensions.h"

#include "foundation/BehaviourExtensions.h"
#include "foundation/IMoveable.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

void IMoveableExtensions::ModifySpeed(IMoveable* target, float multiplier, float time) {
  // Casts across from the interface to the object's Behaviour base; a null target also ends up in
  // the error branch.
  auto* host = dynamic_cast<Behaviour*>(target);
  if (!host) {
    Log::Error("ModifySpeed: the target is not a component that can host the delay");
    return;
  }
  // The reciprocal of 0 restores nothing: the speed would be lost for good.
  if (multiplier == 0) {
    Log::Error("ModifySpeed: multiplier 0 cannot be undone; " + host->GetObject()->Path() + " keeps its speed");
    return;
  }
  target->ModifySpeedMultiplier(multiplier);
  BehaviourExtensions::DelayedAction(host, time,
                                     [target, multiplier] { target->ModifySpeedMultiplier(1 / multiplier); });
}
