#pragma once
// Covers the play area until the first touch, which starts the level and reaches the
// grab-and-throw controller as a press of its own (and so do its drag and release).

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/PointerEvents.h"

class TapToStartPanel : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
 public:
  void StartLevel(PointerEventData& eventData);
  void OnPointerDown(PointerEventData& eventData) override;
  // The rest of the starting press belongs to the controller too: its release throws (and
  // stops the beam), its drag turns the view.
  void OnPointerUp(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;

  static void Reflect(TypeBuilder<TapToStartPanel>& t);

 private:
  Ref<CanvasGroup> _canvasGroup;
  Ref<SceneObject> _pressedController;
};
