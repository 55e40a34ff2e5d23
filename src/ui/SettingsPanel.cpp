#include "ui/SettingsPanel.h"

#include "services/AudioService.h"
#include "services/VibrationService.h"

void SettingsPanel::OnEnable() {
  AudioService* audio = AudioService::Instance();
  VibrationService* vibration = VibrationService::Instance();
  if (audio) {
    _music->SetState(!audio->MusicMuted());
    _sound->SetState(!audio->SoundMuted());
  }
  if (vibration) _vibration->SetState(vibration->IsEnabled());
}

void SettingsPanel::Start() {
  // The audio service is looked up at each toggle.
  _music->ChangeStateEvent.Subscribe([](bool on) {
    if (AudioService* audio = AudioService::Instance()) audio->SetMusicMuted(!on);
  });
  _sound->ChangeStateEvent.Subscribe([](bool on) {
    if (AudioService* audio = AudioService::Instance()) audio->SetSoundMuted(!on);
  });
  // The vibration setting goes straight to the service that exists now.
  Ref<VibrationService> vibration(VibrationService::Instance());
  _vibration->ChangeStateEvent.Subscribe([vibration](bool on) {
    if (vibration) vibration->SetVibrationEnabled(on);
  });
}

void SettingsPanel::Reflect(TypeBuilder<SettingsPanel>& t) {
  t.Field("_music", &SettingsPanel::_music)
      .Field("_sound", &SettingsPanel::_sound)
      .Field("_vibration", &SettingsPanel::_vibration);
}
REGISTER_COMPONENT(SettingsPanel, "SettingsPanel");
