/*
 * Turns hits, blasts and the last kill into camera shake, brief time stops, slow motion and a
 * sound. The static calls go through the instance and do nothing without one. HoldTime records
 * when an effect ends, ApplyTime derives the time scale from the two end times, and Update lets go
 * once they pass. _heldScale remembers the scale last written here, which is how a scale set by
 * other code is told apart.
 */
#include "services/GameFeel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/CameraShake.h"
#include "platform/render/PointLight.h"
#include "services/AudioService.h"
#include "services/EffectSettings.h"

// Hands the stored choice to both render switches, which SetShakeOn otherwise does only when the
// setting changes.
void GameFeel::OnCreate() {
  CameraShake::SetEnabled(EffectSettings::ShakeOn());
  PointLight::SetEnabled(EffectSettings::ShakeOn());
}

bool GameFeel::MotionEnabled() const { return EffectSettings::ShakeOn() && EffectSettings::SlowMotionOn(); }

void GameFeel::SetMotionEnabled(bool on) {
  EffectSettings::SetShakeOn(on);
  EffectSettings::SetSlowMotionOn(on);
  // Runs at once so that an effect just switched off ends without waiting for the next update.
  Update();
}

bool GameFeel::TimeEffectsActive() const { return !Engine::Current().Options().headless; }

void GameFeel::Hit(float strength, bool felled) {
  GameFeel* feel = Instance();
  if (!feel) return;
  // A negative strength counts as zero, and _maxShake caps the result.
  feel->Shake(std::min(feel->_maxShake, feel->_shakePerSpeed * std::max(0.0f, strength)));
  if (feel->TimeEffectsActive() && EffectSettings::ShakeOn())
    feel->HoldTime(0.0f, felled ? feel->_hitStop : feel->_absorbedHitStop);
}

void GameFeel::Blast(float strength) {
  GameFeel* feel = Instance();
  if (!feel) return;
  // Strength counts up to 2, so 3 shakes no harder than 2.
  feel->Shake(feel->_blastShake * std::clamp(strength, 0.0f, 2.0f));
  if (feel->TimeEffectsActive() && EffectSettings::ShakeOn()) feel->HoldTime(0.0f, feel->_hitStop);
}

void GameFeel::LastKill() {
  GameFeel* feel = Instance();
  if (!feel) return;
  if (AudioService* audio = AudioService::Instance()) audio->PlaySound(feel->_lastKillSting, feel->_stingVolume);
  if (feel->TimeEffectsActive() && EffectSettings::SlowMotionOn())
    feel->HoldTime(feel->_lastKillTimeScale, feel->_lastKillSlowTime);
}

void GameFeel::Felled(Vector3 position) {
  if (GameFeel* feel = Instance()) feel->FelledAt.Invoke(position);
}

void GameFeel::Shake(float amplitude) { CameraShake::Kick(amplitude, _shakeTime); }

void GameFeel::HoldTime(float scale, float seconds) {
  if (seconds <= 0) return;
  // Someone else holds the clock (the settings panel's pause): leave it to them.
  if (_heldScale == 1 && Time::TimeScale() != 1) return;
  // Unscaled time keeps running while the scale is 0; a scaled end time would never be reached
  // during a stop.
  const double until = Time::UnscaledTime() + seconds;
  if (scale <= 0) {
    // Overlapping stops keep the later end, so a short one can't cut a longer one off.
    _stopUntil = std::max(_stopUntil, until);
  } else {
    _slowScale = scale;
    _slowUntil = std::max(_slowUntil, until);
  }
  ApplyTime();
}

// With a stop until 10.1 and slow motion until 11, the scale is 0 before 10.1, _slowScale before
// 11, then 1.
void GameFeel::ApplyTime() {
  const double now = Time::UnscaledTime();
  // A stop inside the slow motion stops; the slow motion goes on after it.
  const float wanted = now < _stopUntil ? 0.0f : now < _slowUntil ? _slowScale : 1.0f;
  // The clock is written only when the wanted scale changes.
  if (wanted == _heldScale) return;
  Time::SetTimeScale(wanted);
  _heldScale = wanted;
}

void GameFeel::Update() {
  // A switch turned off in the settings ends what it governs at once.
  if (!EffectSettings::ShakeOn()) _stopUntil = 0;
  if (!EffectSettings::SlowMotionOn()) _slowUntil = 0;
  // A held scale of 1 means there is nothing to release.
  if (_heldScale == 1) return;
  if (Time::TimeScale() != _heldScale) return;  // paused by the settings meanwhile
  ApplyTime();
}

void GameFeel::Reflect(TypeBuilder<GameFeel>& t) {
  t.Field("_hitStop", &GameFeel::_hitStop)
      .AtLeast(0)
      .Field("_absorbedHitStop", &GameFeel::_absorbedHitStop)
      .AtLeast(0)
      .Field("_shakePerSpeed", &GameFeel::_shakePerSpeed)
      .AtLeast(0)
      .Field("_maxShake", &GameFeel::_maxShake)
      .AtLeast(0)
      .Field("_shakeTime", &GameFeel::_shakeTime)
      .AtLeast(0)
      .Field("_blastShake", &GameFeel::_blastShake)
      .AtLeast(0)
      .Field("_lastKillTimeScale", &GameFeel::_lastKillTimeScale)
      .AtLeast(0)
      .Field("_lastKillSlowTime", &GameFeel::_lastKillSlowTime)
      .AtLeast(0)
      .Field("_lastKillSting", &GameFeel::_lastKillSting)
      .Field("_stingVolume", &GameFeel::_stingVolume)
      .AtLeast(0);
}
