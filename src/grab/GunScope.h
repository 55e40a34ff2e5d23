#pragma once
// The crosshair: its image shows whether an item is found or held, its bar the take.

#include <memory>

#include "foundation/SlicedProgressBar.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"

class GunScope : public Behaviour {
 public:
  void SetTaken();
  void SetNotTaken();
  SlicedProgressBar* ProgressBar() const { return _progressBar.Get(); }

  static void Reflect(TypeBuilder<GunScope>& t);

 private:
  Ref<Image> _scope;
  Ref<SlicedProgressBar> _progressBar;
  std::shared_ptr<Sprite> _taken;
  std::shared_ptr<Sprite> _notTaken;
};
