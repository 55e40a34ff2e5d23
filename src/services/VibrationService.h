#pragma once
// The short haptic pulse that goes with taking and throwing an item, and the player's
// vibration setting in the preference store.

#include <string>

#include "foundation/Singleton.h"

class VibrationService : public Singleton<VibrationService> {
 public:
  static constexpr const char* VibrationEnabledKey = "VibrationEnabled";

  bool IsEnabled() const { return _isEnabled; }
  void SetVibrationEnabled(bool enabled);
  void Pop();

  void Start() override;

  static void Reflect(TypeBuilder<VibrationService>& t);

 private:
  void SetIsEnabled(bool v) { _isEnabled = v; }
  bool _isEnabled = false;
};
