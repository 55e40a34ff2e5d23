#pragma once
// Plays a click through the audio service whenever a pointer clicks the control on its
// object. It listens to the pointer itself, not to the button's action, so a click on a
// control that is not interactable still sounds, and a click raised by code does not.

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Registry.h"
#include "platform/ui/PointerEvents.h"

class ButtonClickSound : public Behaviour, public IPointerClickHandler {
 public:
  std::shared_ptr<AudioClip> ClickSound;

  void OnPointerClick(PointerEventData& eventData) override;
  // The same click sound, for hooks configured in level data.
  void PlayClick();
  static void Reflect(TypeBuilder<ButtonClickSound>& t);
};
