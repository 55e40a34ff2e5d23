/*
 * Sends pointer clicks and the reflected PlayClick hook to the audio service at full volume,
 * staying silent when there is no service instance.
 */
#include "services/ButtonClickSound.h"

#include "services/AudioService.h"

void ButtonClickSound::OnPointerClick(PointerEventData&) { PlayClick(); }

void ButtonClickSound::PlayClick() {
  if (AudioService* service = AudioService::Instance()) service->PlaySound(ClickSound, 1.0f);
}

void ButtonClickSound::Reflect(TypeBuilder<ButtonClickSound>& t) {
  t.Field("ClickSound", &ButtonClickSound::ClickSound).Method("PlayClick", &ButtonClickSound::PlayClick);
}
