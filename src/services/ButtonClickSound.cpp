#include "services/ButtonClickSound.h"

#include "platform/ui/Button.h"
#include "services/AudioService.h"

void ButtonClickSound::OnPointerClick() {
  if (AudioService* service = AudioService::Instance()) service->PlaySound(ClickSound, 1.0f);
}

// The button's click is the pointer click on this control.
void ButtonClickSound::OnEnable() {
  if (auto* b = GetComponent<Button>()) b->onClick.Subscribe(this, &ButtonClickSound::OnPointerClick);
}

void ButtonClickSound::OnDisable() {
  if (auto* b = GetComponent<Button>()) b->onClick.Unsubscribe(this, &ButtonClickSound::OnPointerClick);
}

void ButtonClickSound::Reflect(TypeBuilder<ButtonClickSound>& t) {
  t.Field("ClickSound", &ButtonClickSound::ClickSound).Method("OnPointerClick", &ButtonClickSound::OnPointerClick);
}
REGISTER_COMPONENT(ButtonClickSound, "ButtonClickSound");
