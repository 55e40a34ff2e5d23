#pragma once
// A progress bar that shows a value in [0, 1] by the width of its image: minWidth at 0,
// maxWidth at 1, the height kept. It can jump to a value, move to it at a constant speed, or
// ease towards it.

#include <functional>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"

class SlicedProgressBar : public Behaviour {
 public:
  float CurrentProgressValue() const { return _currentProgressValue; }

  virtual void SetValue(float value);
  void SmoothUpdateProgress(float value, std::function<void()> onCompleted = nullptr);
  void LerpUpdateProgress(float value);
  void Reset() { SetValue(0); }
  // Runs through whole bars in a row; only the filled bar does anything.
  virtual void SmoothUpdateOverflowingProgressByTime(float value, float time, std::function<void()> onCompleted,
                                                     std::function<void()> onProgressReset);

  static void Reflect(TypeBuilder<SlicedProgressBar>& t);

 protected:
  virtual Routine SmoothProgressUpdateCor(Vector2 targetSize, float speed, std::function<void()> onCompleted);
  void SetCurrentProgressValue(float v) { _currentProgressValue = v; }
  // (width for the value, the bar image's current height).
  Vector2 TargetSize(float value) const;
  void StopTrackedRoutine();

  Ref<Image> _progressBar;
  float minWidth = 0;
  float maxWidth = 1;
  RoutineHandle smoothProgressUpdateCor;

 private:
  Routine LerpProgressUpdateCor(Vector2 targetSize, float speed);

  float smoothUpdateSpeed = 2;
  float _currentProgressValue = 0;
};
