#pragma once
// A short shake of the view, played each time the component is enabled (an explosion's
// effect carries one). Only the drawn view moves: the cameras' transforms, and so aiming and
// everything the game reads from them, stay where the game put them.

#include <cstdint>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

class CameraShake : public Behaviour {
 public:
  static void Reflect(TypeBuilder<CameraShake>& t);

  // Largest offset of the eye in metres, at the start and at the shake's own position.
  float Amplitude() const { return _amplitude; }
  void SetAmplitude(float a) { _amplitude = a; }
  // Seconds until it has died away.
  float Duration() const { return _duration; }
  void SetDuration(float d) { _duration = d; }
  // Shakes per second.
  float Frequency() const { return _frequency; }
  void SetFrequency(float f) { _frequency = f; }
  // Eyes farther than this from the shake feel none of it (0: every eye feels it in full).
  float Radius() const { return _radius; }
  void SetRadius(float r) { _radius = r; }

  // This shake's offset for an eye at `eye` at game time `now`.
  Vector3 OffsetAt(Vector3 eye, double now) const;
  // The sum over every active shake and kick; none while shakes are switched off.
  static Vector3 Offset(Vector3 eye, double now);
  // A shake with no place (a hit's weight): felt by every eye, timed in real seconds so a
  // hit-stop does not hold it. A stronger kick replaces a weaker one still dying away.
  static void Kick(float amplitude, float duration, float frequency = 22);
  // Players who get sick from motion switch every shake off.
  static void SetEnabled(bool enabled);
  static bool Enabled();

  void OnEnable() override;
  void OnDisable() override;

 private:
  float _amplitude = 0.15f;
  float _duration = 0.4f;
  float _frequency = 18;
  float _radius = 0;
  double _startTime = 0;
  uint64_t _plays = 0;
};
