#include "platform/ui/Button.h"

void Button::Click() {
  if (!_interactable || !IsActiveAndEnabled()) return;
  onClick.Invoke();
  _onClick.Invoke();
}

void Button::Reflect(TypeBuilder<Button>& t) {
  t.Field("interactable", &Button::_interactable).Field("onClick", &Button::_onClick).Method("Click", &Button::Click);
}
REGISTER_COMPONENT(Button, "Button");
