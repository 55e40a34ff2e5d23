#include "ui/FilledProgressBar.h"

#include <cmath>

#include "platform/core/Engine.h"

namespace {
float Fraction(float x) { return x - std::trunc(x); }

// Tween of a float over a time: each step first waits a frame, then applies the value,
// so the last value applied is exactly the target and the completion runs in that step.
Routine LerpFloatCor(float from, float to, float totalTime, std::function<void(float)> apply,
                     std::function<void()> onCompleted) {
  float elapsed = 0;
  while (elapsed < totalTime) {
    elapsed += Time::DeltaTime();
    co_await NextFrame();
    float t = elapsed / totalTime;
    apply(t >= 1 ? to : from + (to - from) * t);
  }
  if (onCompleted) onCompleted();
}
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
    if (!img) break;
    float fill = img->FillAmount();
    if (fill == f) break;
    img->SetFillAmount(Mathf::Clamp(fill + Time::DeltaTime() * speed, 0.0f, f));
    co_await NextFrame();
  }
  if (onCompleted) onCompleted();
}

void FilledProgressBar::SmoothUpdateOverflowingProgressByTime(float value, float time, std::function<void()> onCompleted,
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
    if (previous > im->FillAmount() && onProgressReset) onProgressReset();
  };
  smoothProgressUpdateCor = StartRoutine(LerpFloatCor(start, value, time, apply, std::move(onCompleted)));
}

void FilledProgressBar::Reflect(TypeBuilder<FilledProgressBar>& t) { t.Base<SlicedProgressBar>(); }
REGISTER_COMPONENT(FilledProgressBar, "FilledProgressBar");
