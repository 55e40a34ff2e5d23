#pragma once
// Ready-made timed routines. Each function builds a routine and runs nothing; the caller
// starts it on a host of its choice (host->StartRoutine(...)), which runs the first step at
// once. Empty callbacks are skipped; value callbacks are required.

#include <cstdint>
#include <functional>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/math/Math.h"

class CanvasGroup;
class Text;
class Transform;
class Component;

class CoroutineHelper {
 public:
  using Action = std::function<void()>;
  using Predicate = std::function<bool()>;

  // Next frame until `isInProcess` is false, then `action`.
  static Routine WaitUntilWorkDone(Predicate isInProcess, Action action);
  // The same, but for at least `minTime` seconds; the predicate is asked every step.
  static Routine WaitUntilWorkDone(Predicate isInProcess, Action action, float minTime);
  // Until the work is done or `maxTime` seconds are used up, whichever comes first.
  static Routine WaitUntilWorkDoneOrTime(Predicate isInProcess, Action action, float maxTime);
  // `startDelay` seconds, then frames while the work runs, then `endDelay` seconds.
  static Routine WaitUntilWorkDone(Predicate isInProcess, Action action, float startDelay, float endDelay);
  // Waits of one unscaled frame time each while the work runs.
  static Routine WaitUntilWorkDoneRealTime(Predicate isInProcess, Action action);
  // `action` after `delay` seconds; never inside the start call.
  static Routine DelayedAction(float delay, Action action);
  // Each frame moves the alpha from its current value towards the target by elapsed / time.
  static Routine SmoothAlpha(Ref<CanvasGroup> cg, float targetValue, float time, Action callback = nullptr);
  // Moves the local scale towards the target at `speed` units per second.
  static Routine SmoothScale(Ref<Transform> trans, Vector3 targetScale, float speed);
  // Shows "mm:ss" once a second, counting down; then `onTimerCompleted`.
  static Routine TextTimer(Ref<Text> lbl, float seconds, Action onTimerCompleted);
  // Keeps `obj` at the target's position plus `offset` for `seconds`.
  static Routine FollowTransform(Ref<Component> obj, Ref<Transform> target, float seconds, Vector3 offset);
  // Deactivates the object of `obj` after `seconds` (ends early if it is gone or inactive).
  static Routine DelayedDisableObject(Ref<Component> obj, float seconds);
  // Counters: the first value is applied inside the start call, the last one is `to`.
  static Routine FloatCounter(float from, float to, float totalTime, std::function<void(float)> applyValue);
  static Routine LongCounter(int64_t from, int64_t to, float totalTime, std::function<void(int64_t)> applyValue);
  static Routine IntCounter(int32_t from, int32_t to, float totalTime, std::function<void(int32_t)> applyValue);

  // Tween arithmetic: a + (b - a) * t with t clamped to [0, 1]; exactly b once t reaches 1.
  static float Lerp(float a, float b, float t);
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);
};
