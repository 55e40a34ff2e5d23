/*
 * Shows progress as the fill amount of an image, either set at once, moved at a steady speed, or
 * run through several whole bars over a time. The overflowing run records its final fraction
 * before it starts, so the stored value is already the target while the image catches up.
 */
#include "ui/FilledProgressBar.h"

#include <cmath>

#include "foundation/BehaviourExtensions.h"
#include "platform/core/Time.h"

namespace {
// Drops whole bars: 2.3 leaves 0.3, and exactly 2 leaves 0.
float Fraction(float x) { return x - std::trunc(x); }
}  // namespace

void FilledProgressBar::SetValue(float value) {
  float v = Mathf::Clamp01(value);
  SetCurrentProgressValue(v);
  // Unlike the sliced bar, a running update routine goes on.
  if (Image* img = _progressBar.Get()) img->SetFillAmount(minWidth + v * (maxWidth - minWidth));
}

Routine FilledProgressBar::SmoothProgressUpdateCor(Vector2 targetSize, float speed, std::function<void()> onCompleted) {
  // The image keeps fills within [0, 1]; a target outside would never be reached.
  float f = Mathf::Clamp01(targetSize.x);
  for (;;) {
    Image* img = _progressBar.Get();
    // A vanished image ends the loop but still lets the completion run.
    if (!img) break;
    float fill = img->FillAmount();
    if (fill == f) break;
    // The clamp lands exactly on the target, which the equality test above relies on. A fill
    // already above the target drops to it in one step.
    img->SetFillAmount(Mathf::Clamp(fill + Time::DeltaTime() * speed, 0.0f, f));
    co_await NextFrame();
  }
  if (onCompleted) onCompleted();
}

void FilledProgressBar::SmoothUpdateOverflowingProgressByTime(float value, float time,
                                                              std::function<void()> onCompleted,
                                                              std::function<void()> onProgressReset) {
  SetCurrentProgressValue(Fraction(value));
  StopTrackedRoutine();
  Image* img = _progressBar.Get();
  float start = img ? img->FillAmount() : 0;
  Ref<Image> image(img);
  auto apply = [image, onProgressReset](float x) {
    Image* im = image.Get();
    if (!im) return;
    float previous = im->FillAmount();
    im->SetFillAmount(Fraction(x));
    // A falling fill marks a wrap: running from 0.8 to 2.3, it drops after passing 1 and again
    // after passing 2.
    if (previous > im->FillAmount() && onProgressReset) onProgressReset();
  };
  smoothProgressUpdateCor = BehaviourExtensions::LerpFloat(this, start, value, time, apply, std::move(onCompleted));
}

void FilledProgressBar::Reflect(TypeBuilder<FilledProgressBar>& t) { t.Base<SlicedProgressBar>(); }
