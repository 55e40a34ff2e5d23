/*
 * Turns a progress value into the width of the bar's image, either at once or through a routine
 * that resizes it frame by frame. Each of the three setters clamps the value, stores it, stops the
 * tracked routine and then applies or starts the new change, so two routines never pull at the
 * width together. The stored value is the goal, and the visible width may still be on its way to
 * it.
 */
#include "foundation/SlicedProgressBar.h"

#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace {
RectTransform* RectOf(Image* img) { return img ? img->GetRectTransform() : nullptr; }
}  // namespace

// With minWidth 20 and maxWidth 220, a value of 0.25 gives a width of 70. The height is read from
// the image, so only the width changes.
Vector2 SlicedProgressBar::TargetSize(float value) const {
  RectTransform* rt = RectOf(_progressBar.Get());
  float height = rt ? rt->SizeDelta().y : 0;
  return {minWidth + (maxWidth - minWidth) * value, height};
}

void SlicedProgressBar::StopTrackedRoutine() {
  if (smoothProgressUpdateCor) StopRoutine(smoothProgressUpdateCor);
}

void SlicedProgressBar::SetValue(float value) {
  float v = Mathf::Clamp01(value);
  _currentProgressValue = v;
  StopTrackedRoutine();
  if (RectTransform* rt = RectOf(_progressBar.Get())) rt->SetSizeDelta(TargetSize(v));
}

void SlicedProgressBar::SmoothUpdateProgress(float value, std::function<void()> onCompleted) {
  float v = Mathf::Clamp01(value);
  _currentProgressValue = v;
  StopTrackedRoutine();
  // The first step runs inside StartRoutine, so a bar already at its target calls onCompleted
  // before this method returns.
  smoothProgressUpdateCor =
      StartRoutine(SmoothProgressUpdateCor(TargetSize(v), smoothUpdateSpeed, std::move(onCompleted)));
}

void SlicedProgressBar::LerpUpdateProgress(float value) {
  float v = Mathf::Clamp01(value);
  _currentProgressValue = v;
  StopTrackedRoutine();
  smoothProgressUpdateCor = StartRoutine(LerpProgressUpdateCor(TargetSize(v), smoothUpdateSpeed));
}

void SlicedProgressBar::SmoothUpdateOverflowingProgressByTime(float, float, std::function<void()>,
                                                              std::function<void()>) {}

Routine SlicedProgressBar::SmoothProgressUpdateCor(Vector2 targetSize, float speed, std::function<void()> onCompleted) {
  for (;;) {
    RectTransform* rt = RectOf(_progressBar.Get());
    // A missing image ends the loop as well, and onCompleted still runs after it.
    if (!rt || rt->SizeDelta() == targetSize) break;
    Vector2 size = rt->SizeDelta();
    Vector2 to = targetSize - size;
    float step = Time::DeltaTime() * speed;
    float dist = to.Magnitude();
    // Snapping on the last step prevents overshoot and makes the equality test above succeed. From
    // width 10 to 14 at speed 8 with frames of 0.25 s, the step is 2: the bar goes to 12, then
    // exactly 14.
    rt->SetSizeDelta(dist <= step ? targetSize : size + to / dist * step);
    co_await NextFrame();
  }
  if (onCompleted) onCompleted();
}

Routine SlicedProgressBar::LerpProgressUpdateCor(Vector2 targetSize, float speed) {
  for (;;) {
    RectTransform* rt = RectOf(_progressBar.Get());
    if (!rt || rt->SizeDelta() == targetSize) break;
    // Closes a share of the remaining gap, so the bar slows as it nears the target: at speed 2 and
    // frames of 0.25 s, a gap of 100 becomes 50, then 25.
    rt->SetSizeDelta(Vector2::Lerp(rt->SizeDelta(), targetSize, Time::DeltaTime() * speed));
    co_await NextFrame();
  }
}

void SlicedProgressBar::Reflect(TypeBuilder<SlicedProgressBar>& t) {
  t.Field("_progressBar", &SlicedProgressBar::_progressBar)
      .Field("minWidth", &SlicedProgressBar::minWidth)
      .Field("maxWidth", &SlicedProgressBar::maxWidth)
      .Field("smoothUpdateSpeed", &SlicedProgressBar::smoothUpdateSpeed)
      .Method("SetValue", &SlicedProgressBar::SetValue)
      .Method("Reset", &SlicedProgressBar::Reset)
      .Method("LerpUpdateProgress", &SlicedProgressBar::LerpUpdateProgress);
}
