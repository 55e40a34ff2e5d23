/*
 * Keeps the vibration switch in memory and in the preferences: Start loads it, SetVibrationEnabled
 * changes both, and Pop pulses only while it is on.
 */
#include "services/VibrationService.h"

#include "platform/device/Vibration.h"
#include "platform/prefs/Prefs.h"

void VibrationService::Start() {
  Vibration::Init();
  // Only 1 means on; absent reads as on.
  SetIsEnabled(Prefs::GetInt(VibrationEnabledKey, 1) == 1);
}

void VibrationService::SetVibrationEnabled(bool enabled) {
  SetIsEnabled(enabled);
  Prefs::SetInt(VibrationEnabledKey, enabled ? 1 : 0);
  Prefs::Save();
}

void VibrationService::Pop() {
  // The flag begins false, so a call before Start does nothing by default.
  if (_isEnabled) Vibration::Pop();
}

void VibrationService::Reflect(TypeBuilder<VibrationService>& t) {
  t.Method("SetVibrationEnabled", &VibrationService::SetVibrationEnabled).Method("Pop", &VibrationService::Pop);
}
