#pragma once
// A clickable control. The pointer event system raises onClick for a press and release on
// the button while it is interactable (its own flag and every canvas group above it).

#include "platform/core/Event.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/PointerEvents.h"

class Button : public Behaviour, public IPointerClickHandler {
 public:
  Event<> onClick;
  bool Interactable() const { return _interactable; }
  void SetInteractable(bool v) { _interactable = v; }
  // The own flag and the canvas groups above.
  bool IsInteractable() const;
  // A click from the event system (or a test): raises onClick and the configured hook.
  void Click();
  void OnPointerClick(PointerEventData& eventData) override;
  static void Reflect(TypeBuilder<Button>& t);

 private:
  bool _interactable = true;
  EventHook _onClick;  // listeners configured in level data
};
