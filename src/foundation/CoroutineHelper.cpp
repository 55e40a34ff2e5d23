/*
 * Builds coroutines that poll a condition, tween a value or count time, mostly one step per frame.
 * Loops that keep their own time charge Time::DeltaTime() before they yield, so the step run
 * inside the start call already counts one frame. The alpha fade and the counters go through Lerp,
 * whose clamp absorbs the last frame's overshoot. Handles to scene objects are tested again after
 * a yield before they are used, because an object can be destroyed between frames. The
 * whole-number counters are FloatCounter with a rounding callback.
 */
#include "foundation/CoroutineHelper.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

namespace {
// Rounds halves to even; values past the 32-bit range saturate instead of wrapping.
int32_t RoundToInt32(float v) {
  // The bound is 2^31, which a float holds exactly, while INT32_MAX is not representable as one.
  // Casting a value outside the range would be undefined behaviour.
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(Mathf::RoundHalfEven(static_cast<double>(v)));
}
}  // namespace

float CoroutineHelper::Lerp(float a, float b, float t) {
  t = Mathf::Clamp01(t);
  // a + (b - a) * 1 can miss b by a rounding step; a finished tween must land on its target.
  return t >= 1.0f ? b : a + (b - a) * t;
}

Vector3 CoroutineHelper::Lerp(Vector3 a, Vector3 b, float t) {
  return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}

Routine CoroutineHelper::WaitUntilWorkDone(Predicate isInProcess, Action action) {
  while (isInProcess()) co_await NextFrame();
  if (action) action();
}

// The predicate is asked before the clock is looked at, so it runs on each pass even while time
// remains. With minTime 1 and frames of 0.4 s, remaining goes 0.6, 0.2, -0.2, and idle work is let
// go on the fourth check.
Routine CoroutineHelper::WaitUntilWorkDone(Predicate isInProcess, Action action, float minTime) {
  float remaining = minTime;
  for (;;) {
    bool busy = isInProcess();
    if (!busy && remaining <= 0) break;
    remaining -= Time::DeltaTime();
    co_await NextFrame();
  }
  if (action) action();
}

Routine CoroutineHelper::WaitUntilWorkDoneOrTime(Predicate isInProcess, Action action, float maxTime) {
  float remaining = maxTime;
  for (;;) {
    bool busy = isInProcess();
    // Running out of time ends the wait like finished work does: the action runs either way and is
    // not told which it was.
    if (!busy || remaining <= 0) break;
    remaining -= Time::DeltaTime();
    co_await NextFrame();
  }
  if (action) action();
}

Routine CoroutineHelper::WaitUntilWorkDone(Predicate isInProcess, Action action, float startDelay, float endDelay) {
  // The predicate is first asked after this delay, so work that begins during it is still waited
  // for.
  co_await WaitSeconds(startDelay);
  while (isInProcess()) co_await NextFrame();
  co_await WaitSeconds(endDelay);
  if (action) action();
}

Routine CoroutineHelper::WaitUntilWorkDoneRealTime(Predicate isInProcess, Action action) {
  while (isInProcess()) co_await WaitSeconds(Time::UnscaledDeltaTime());
  if (action) action();
}

Routine CoroutineHelper::DelayedAction(float delay, Action action) {
  co_await WaitSeconds(delay);
  if (action) action();
}

Routine CoroutineHelper::SmoothAlpha(Ref<CanvasGroup> cg, float targetValue, float time, Action callback) {
  float elapsed = 0;
  while (elapsed < time) {
    // A group destroyed under the tween ends it quietly.
    if (!cg) co_return;
    elapsed += Time::DeltaTime();
    // Starts from the current alpha, not the initial one, so the fade runs ahead of a linear one.
    // From 0 to 1 over 1 s in steps of 0.25 s it gives 0.25, 0.625, 0.906, 1. The last step has
    // elapsed >= time and lands exactly on the target.
    cg->SetAlpha(Lerp(cg->Alpha(), targetValue, elapsed / time));
    co_await NextFrame();
  }
  if (callback) callback();
}

Routine CoroutineHelper::SmoothScale(Ref<Transform> trans, Vector3 targetScale, float speed) {
  while (trans && trans->LocalScale() != targetScale) {
    trans->SetLocalScale(Vector3::MoveTowards(trans->LocalScale(), targetScale, Time::DeltaTime() * speed));
    co_await NextFrame();
  }
}

Routine CoroutineHelper::TextTimer(Ref<Text> lbl, float seconds, Action onTimerCompleted) {
  // A time span of whole milliseconds, rounded to the nearest (halves away from zero).
  long long ms = std::llround(static_cast<double>(seconds) * 1000.0);
  while (ms > 0) {
    // A lost label ends the timer without calling onTimerCompleted.
    if (!lbl) co_return;
    // Both parts are cut down, not rounded: 2.5 s shows 00:02, 00:01 and 00:00 for a second each,
    // and then the callback runs.
    long long minutes = (ms / 60000) % 60;
    long long secs = (ms / 1000) % 60;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", minutes, secs);
    lbl->SetText(buf);
    co_await WaitSeconds(1.0);
    ms -= 1000;
  }
  if (onTimerCompleted) onTimerCompleted();
}

Routine CoroutineHelper::FollowTransform(Ref<Component> obj, Ref<Transform> target, float seconds, Vector3 offset) {
  float remaining = seconds;
  // The handles are tested before anything is read through them. Losing either one, or obj going
  // inactive, ends the following early.
  while (remaining > 0 && obj && obj->GetObject()->ActiveInHierarchy() && target) {
    remaining -= Time::DeltaTime();
    obj->GetTransform()->SetPosition(target->Position() + offset);
    co_await NextFrame();
  }
}

Routine CoroutineHelper::DelayedDisableObject(Ref<Component> obj, float seconds) {
  float remaining = seconds;
  while (remaining > 0 && obj && obj->GetObject()->ActiveInHierarchy()) {
    remaining -= Time::DeltaTime();
    co_await NextFrame();
  }
  if (obj) obj->GetObject()->SetActive(false);
}

Routine CoroutineHelper::FloatCounter(float from, float to, float totalTime, std::function<void(float)> applyValue) {
  float elapsed = 0;
  while (elapsed < totalTime) {
    // Time advances before the value is applied, so `from` itself is normally not reported.
    // Counting 0 to 10 over 1 s in frames of 0.4 s applies 4, 8 and then 10.
    elapsed += Time::DeltaTime();
    applyValue(Lerp(from, to, elapsed / totalTime));
    co_await NextFrame();
  }
}

// The whole counters count in float, as the float one does, and round each step.
Routine CoroutineHelper::IntCounter(int32_t from, int32_t to, float totalTime,
                                    std::function<void(int32_t)> applyValue) {
  // Not a coroutine itself: it hands back FloatCounter's routine, and the lambda owns the callback
  // for as long as that runs. A step at 2.5 is reported as 2, one at 3.5 as 4.
  return FloatCounter(static_cast<float>(from), static_cast<float>(to), totalTime,
                      [apply = std::move(applyValue)](float v) { apply(RoundToInt32(v)); });
}

Routine CoroutineHelper::LongCounter(int64_t from, int64_t to, float totalTime,
                                     std::function<void(int64_t)> applyValue) {
  return FloatCounter(static_cast<float>(from), static_cast<float>(to), totalTime,
                      [apply = std::move(applyValue)](float v) { apply(static_cast<int64_t>(RoundToInt32(v))); });
}
