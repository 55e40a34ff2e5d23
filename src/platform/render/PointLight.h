#pragma once
// A light from one point that lights the ground and figures around it, for the moment it
// lasts: an explosion's flash. It flares each time the component is enabled and dies away
// over its duration (0: it stays lit while enabled). The window lights the scene with the
// brightest few.

#include <cstdint>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

class PointLight : public Behaviour {
 public:
  static void Reflect(TypeBuilder<PointLight>& t);

  Color LightColor() const { return _color; }
  // Strength at the light, before the falloff to nothing at `Range` metres.
  float Intensity() const { return _intensity; }
  void SetIntensity(float i) { _intensity = i; }
  float Range() const { return _range; }
  void SetRange(float r) { _range = r; }
  // Seconds from the flare until it is out.
  float Duration() const { return _duration; }
  void SetDuration(float d) { _duration = d; }

  // The strength at game time `now`: full at the flare, falling off quadratically; none
  // while lights are switched off.
  float IntensityAt(double now) const;
  // Every active light, in the order they were enabled.
  static const std::vector<PointLight*>& Active();
  // A flash can be uncomfortable too: the settings switch lights off with the shake.
  static void SetEnabled(bool enabled);
  static bool Enabled();

  void OnEnable() override;
  void OnDisable() override;

 private:
  Color _color{1, 0.75f, 0.4f, 1};
  float _intensity = 3;
  float _range = 8;
  float _duration = 0.35f;
  double _startTime = 0;
};
