#include "ui/SettingsPanel.h"

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "services/AudioService.h"
#include "services/GameFeel.h"
#include "services/VibrationService.h"
#include "ui/BaseGameOverPanel.h"

bool SettingsPanel::CanOpen() { return !Engine::Current().FindFirstActive<BaseGameOverPanel>(); }

void SettingsPanel::OnEnable() {
  if (!_stoppedTime) {
    _timeScaleBefore = Time::TimeScale();
    Time::SetTimeScale(0);
    _stoppedTime = true;
  }
  AudioService* audio = AudioService::Instance();
  VibrationService* vibration = VibrationService::Instance();
  if (audio) {
    _music->SetState(!audio->MusicMuted());
    _sound->SetState(!audio->SoundMuted());
  }
  if (vibration) _vibration->SetState(vibration->IsEnabled());
  if (GameFeel* feel = GameFeel::Instance(); feel && _motion) _motion->SetState(feel->MotionEnabled());
}

void SettingsPanel::OnDisable() {
  if (_stoppedTime) {
    Time::SetTimeScale(_timeScaleBefore);
    _stoppedTime = false;
  }
  std::vector<std::function<void()>> actions;
  actions.swap(_afterClose);
  for (auto& a : actions) a();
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
  if (_motion)
    _motion->ChangeStateEvent.Subscribe([](bool on) {
      if (GameFeel* feel = GameFeel::Instance()) feel->SetMotionEnabled(on);
    });
}

void SettingsPanel::Reflect(TypeBuilder<SettingsPanel>& t) {
  t.Field("_music", &SettingsPanel::_music)
      .Field("_sound", &SettingsPanel::_sound)
      .Field("_vibration", &SettingsPanel::_vibration)
      .Field("_motion", &SettingsPanel::_motion);
}
