/*
 * Starts delayed actions and tweens as routines on a host behaviour. The overloads that take a
 * host wrap a routine and return its handle, through which the caller can stop it; both tweens end
 * in the LerpRoutine template, which steps once a frame.
 */
#include "foundation/BehaviourExtensions.h"

#include "foundation/CoroutineHelper.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

RoutineHandle BehaviourExtensions::DelayedAction(Behaviour* host, float delay, std::function<void()> action) {
  return host->StartRoutine(CoroutineHelper::DelayedAction(delay, std::move(action)));
}

RoutineHandle BehaviourExtensions::LerpFloat(Behaviour* host, float startValue, float targetValue, float totalTime,
                                             std::function<void(float)> applyValue, std::function<void()> onCompleted) {
  // Without the host argument this picks the overload that only builds the routine; StartRoutine
  // then runs it on the host.
  return host->StartRoutine(
      LerpFloat(startValue, targetValue, totalTime, std::move(applyValue), std::move(onCompleted)));
}

RoutineHandle BehaviourExtensions::LerpVector3(Behaviour* host, Vector3 startValue, Vector3 targetValue,
                                               float totalTime, std::function<void(Vector3)> applyValue,
                                               std::function<void()> onCompleted) {
  return host->StartRoutine(
      LerpVector3Routine(startValue, targetValue, totalTime, std::move(applyValue), std::move(onCompleted)));
}

namespace {
// The one tween both value kinds share: the first value lands a frame after the start, and
// the completion runs in the step of the last value, which is exactly the target.
template <class T>
Routine LerpRoutine(T startValue, T targetValue, float totalTime, std::function<void(T)> applyValue,
                    std::function<void()> onCompleted) {
  // The parameters are taken by value because the routine outlives the call that made it: its
  // frame keeps its own copies across each wait.
  float elapsed = 0;
  // With a totalTime of 0 or less the loop is skipped, so there is no division by zero, applyValue
  // is never called and only the completion runs.
  while (elapsed < totalTime) {
    elapsed += Time::DeltaTime();
    co_await NextFrame();
    // The ratio can pass 1 in the last step: with a totalTime of 1 and frames of 0.4 seconds it is
    // 0.4, 0.8, then 1.2. Ending on the target therefore depends on Lerp limiting it.
    applyValue(CoroutineHelper::Lerp(startValue, targetValue, elapsed / totalTime));
  }
  if (onCompleted) onCompleted();
}
}  // namespace

Routine BehaviourExtensions::LerpFloat(float startValue, float targetValue, float totalTime,
                                       std::function<void(float)> applyValue, std::function<void()> onCompleted) {
  return LerpRoutine<float>(startValue, targetValue, totalTime, std::move(applyValue), std::move(onCompleted));
}

Routine BehaviourExtensions::LerpVector3Routine(Vector3 startValue, Vector3 targetValue, float totalTime,
                                                std::function<void(Vector3)> applyValue,
                                                std::function<void()> onCompleted) {
  return LerpRoutine<Vector3>(startValue, targetValue, totalTime, std::move(applyValue), std::move(onCompleted));
}
