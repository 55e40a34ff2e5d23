/*
 * Passes a click, from the pointer or a direct call, to the code listeners first and then to those
 * configured in level data, if the button is enabled and interactable.
 */
#include "platform/ui/Button.h"

#include "platform/ui/CanvasGroup.h"

bool Button::IsInteractable() const { return _interactable && CanvasGroup::GroupInteractable(GetObject()); }

void Button::Click() {
  if (!IsInteractable() || !IsActiveAndEnabled()) return;
  onClick.Invoke();
  _onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Click(); }

void Button::Reflect(TypeBuilder<Button>& t) {
  t.Field("interactable", &Button::_interactable).Field("onClick", &Button::_onClick).Method("Click", &Button::Click);
}
