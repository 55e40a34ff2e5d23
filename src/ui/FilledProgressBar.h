#pragma once
// A progress bar that shows its value by the fill amount of a filled image; minWidth and
// maxWidth are the fill amounts at 0 and 1. It can also run through several whole bars in a
// row over a time, reporting each wrap.

#include "foundation/SlicedProgressBar.h"

class FilledProgressBar : public SlicedProgressBar {
 public:
  void SetValue(float value) override;
  void SmoothUpdateOverflowingProgressByTime(float value, float time, std::function<void()> onCompleted,
                                             std::function<void()> onProgressReset) override;

  static void Reflect(TypeBuilder<FilledProgressBar>& t);

 protected:
  Routine SmoothProgressUpdateCor(Vector2 targetSize, float speed, std::function<void()> onCompleted) override;
};
