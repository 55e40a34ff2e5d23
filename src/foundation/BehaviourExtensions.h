#pragma once
// Routines started on a host in one call; each returns the handle that stops it.

#include <functional>

#include "platform/core/Routine.h"
#include "platform/math/Math.h"

class Behaviour;

class BehaviourExtensions {
 public:
  // CoroutineHelper::DelayedAction(delay, action) started on `host`.
  static RoutineHandle DelayedAction(Behaviour* host, float delay, std::function<void()> action);
  // Tweens from start to target over totalTime; the first value comes one frame after the
  // start and `onCompleted` runs in the step that applies the target.
  static RoutineHandle LerpFloat(Behaviour* host, float startValue, float targetValue, float totalTime,
                                 std::function<void(float)> applyValue, std::function<void()> onCompleted = nullptr);
  static RoutineHandle LerpVector3(Behaviour* host, Vector3 startValue, Vector3 targetValue, float totalTime,
                                   std::function<void(Vector3)> applyValue,
                                   std::function<void()> onCompleted = nullptr);

  // The routines the two tweens start.
  static Routine LerpFloat(float startValue, float targetValue, float totalTime, std::function<void(float)> applyValue,
                           std::function<void()> onCompleted);
  static Routine LerpVector3Routine(Vector3 startValue, Vector3 targetValue, float totalTime,
                                    std::function<void(Vector3)> applyValue, std::function<void()> onCompleted);
};
