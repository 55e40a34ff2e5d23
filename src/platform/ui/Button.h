#pragma once
// A clickable control. The pointer event system raises onClick for a press and release on
// the button while it is interactable.

#include "platform/core/Event.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Button : public Behaviour {
 public:
  Event<> onClick;
  bool Interactable() const { return _interactable; }
  void SetInteractable(bool v) { _interactable = v; }
  // A click from the event system (or a test): raises onClick and the configured hook.
  void Click();
  static void Reflect(TypeBuilder<Button>& t);

 private:
  bool _interactable = true;
  EventHook _onClick;  // listeners configured in level data
};
