#pragma once
// The player's choice of the screen effects that some players find uncomfortable: camera
// shake (with the flashes of light) and slow motion. Both are on unless turned off in the settings; kept in the
// preference store, read at each use by whatever plays the effect.

class EffectSettings {
 public:
  static constexpr const char* ShakeKey = "ShakeOn";
  static constexpr const char* SlowMotionKey = "SlowMotionOn";

  static bool ShakeOn();
  static void SetShakeOn(bool on);
  static bool SlowMotionOn();
  static void SetSlowMotionOn(bool on);
};
