#pragma once
// Plays a click through the audio service whenever the control on its object is clicked.

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Registry.h"

class ButtonClickSound : public Behaviour {
 public:
  std::shared_ptr<AudioClip> ClickSound;

  // A pointer click on the control.
  void OnPointerClick();
  void OnEnable() override;
  void OnDisable() override;
  static void Reflect(TypeBuilder<ButtonClickSound>& t);
};
