/*
 * Reads and stores two effect switches, both on by default. The shake switch is also pushed to
 * CameraShake and PointLight at once, while slow motion is only stored.
 */
#include "services/EffectSettings.h"

#include "platform/prefs/Prefs.h"
#include "platform/render/CameraShake.h"
#include "platform/render/PointLight.h"

bool EffectSettings::ShakeOn() { return Prefs::GetInt(ShakeKey, 1) != 0; }
void EffectSettings::SetShakeOn(bool on) {
  CameraShake::SetEnabled(on);
  PointLight::SetEnabled(on);
  Prefs::SetInt(ShakeKey, on ? 1 : 0);
  Prefs::Save();
}
bool EffectSettings::SlowMotionOn() { return Prefs::GetInt(SlowMotionKey, 1) != 0; }
void EffectSettings::SetSlowMotionOn(bool on) {
  Prefs::SetInt(SlowMotionKey, on ? 1 : 0);
  Prefs::Save();
}
