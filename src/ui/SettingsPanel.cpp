/*
 * Keeps the switches and sliders in step with the services behind them. OnEnable copies the stored
 * values into the controls each time the panel is shown, through setters that raise no event, so
 * reading a setting never writes it back. Start subscribes the handlers that carry the user's
 * changes the other way, and OnDisable runs the actions queued by AfterClose.
 */
#include "ui/SettingsPanel.h"

#include "platform/core/Engine.h"
#include <cmath>
#include <cstdio>

#include "services/AudioService.h"
#include "services/DragSettings.h"
#include "services/EffectSettings.h"
#include "services/VibrationService.h"
#include "ui/BaseGameOverPanel.h"

namespace {
// Rounds to the nearest percent: 0.456 gives 46, where a bare cast would give 45.
int PercentOf(float value) { return static_cast<int>(std::lround(value * 100.0f)); }

// Writes a percent as a factor with one decimal: 150 becomes "x1.5".
std::string DragLabel(int percent) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "x%.1f", static_cast<double>(percent) / 100.0);
  return buf;
}
}  // namespace

bool SettingsPanel::CanOpen() { return !Engine::Current().FindFirstActive<BaseGameOverPanel>(); }

void SettingsPanel::OnEnable() {
  AudioService* audio = AudioService::Instance();
  VibrationService* vibration = VibrationService::Instance();
  if (audio) {
    // The switch says "on" where the service says "muted", hence the negation here and again in
    // the handlers of Start. Without an audio service the switches and volume sliders keep the
    // look they had.
    _music->SetState(!audio->MusicMuted());
    _sound->SetState(!audio->SoundMuted());
    if (_musicVolume) _musicVolume->SetValue(static_cast<float>(audio->MusicVolume()) / 100.0f);
    if (_soundVolume) _soundVolume->SetValue(static_cast<float>(audio->SoundVolume()) / 100.0f);
  }
  if (_dragSensitivity) {
    _dragSensitivity->SetValue(DragSettings::SliderPosition(DragSettings::Percent()));
    _dragSensitivity->SetLabel(DragLabel(DragSettings::Percent()));
  }
  if (vibration) _vibration->SetState(vibration->IsEnabled());
  if (_shake) _shake->SetState(EffectSettings::ShakeOn());
  if (_slowMotion) _slowMotion->SetState(EffectSettings::SlowMotionOn());
}

void SettingsPanel::OnDisable() {
  std::vector<std::function<void()>> actions;
  // The queue is emptied before anything runs. An action that calls AfterClose therefore adds to
  // the member and not to the vector being looped over, and no action runs again at the next
  // close.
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
  if (_shake) _shake->ChangeStateEvent.Subscribe([](bool on) { EffectSettings::SetShakeOn(on); });
  if (_slowMotion) _slowMotion->ChangeStateEvent.Subscribe([](bool on) { EffectSettings::SetSlowMotionOn(on); });
  // Levels are heard while the finger moves and stored once it lets go.
  for (const auto& level : {std::pair{_musicVolume.Get(), true}, std::pair{_soundVolume.Get(), false}}) {
    SettingSlider* slider = level.first;
    const bool music = level.second;
    if (!slider) continue;
    const AudioSource::Bus bus = music ? AudioSource::Bus::Music : AudioSource::Bus::Sounds;
    // Goes straight to the bus, through the same whole percent that the commit handler stores, so
    // the level heard and the level saved are rounded alike.
    slider->ValueChanged.Subscribe(
        [bus](float v) { AudioSource::SetBusVolume(bus, AudioService::VolumeGain(PercentOf(v))); });
    slider->ValueCommitted.Subscribe([music](float v) {
      if (AudioService* audio = AudioService::Instance())
        music ? audio->SetMusicVolume(PercentOf(v)) : audio->SetSoundVolume(PercentOf(v));
    });
  }
  // The slider's position is not itself the percent: PercentAt converts it here, and
  // SliderPosition goes the other way in OnEnable. Moving the slider changes only the label;
  // letting go sets the percent.
  if (Ref<SettingSlider> drag = _dragSensitivity) {
    drag->ValueChanged.Subscribe([drag](float v) {
      if (drag) drag->SetLabel(DragLabel(DragSettings::PercentAt(v)));
    });
    drag->ValueCommitted.Subscribe([](float v) { DragSettings::SetPercent(DragSettings::PercentAt(v)); });
  }
}

void SettingsPanel::Reflect(TypeBuilder<SettingsPanel>& t) {
  t.Field("_music", &SettingsPanel::_music)
      .Field("_sound", &SettingsPanel::_sound)
      .Field("_vibration", &SettingsPanel::_vibration)
      .Field("_shake", &SettingsPanel::_shake)
      .Field("_slowMotion", &SettingsPanel::_slowMotion)
      .Field("_musicVolume", &SettingsPanel::_musicVolume)
      .Field("_soundVolume", &SettingsPanel::_soundVolume)
      .Field("_dragSensitivity", &SettingsPanel::_dragSensitivity);
}
