#pragma once
// Covers the play area until the first touch, which starts the level and reaches the
// grab-and-throw controller as a press of its own.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/PointerEvents.h"

class TapToStartPanel : public Behaviour, public IPointerDownHandler {
 public:
  void StartLevel(PointerEventData& eventData);
  void OnPointerDown(PointerEventData& eventData) override;

  static void Reflect(TypeBuilder<TapToStartPanel>& t);

 private:
  Ref<CanvasGroup> _canvasGroup;
};
