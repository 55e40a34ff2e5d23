#pragma once
// A one-shot burst of particles from the object's position, played each time the component
// is enabled (pooled effects are switched on where they are shown). The window draws the
// particles that Sample reports; the game only places the effect and keeps it for Duration.

#include <cstdint>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

class ParticleEffect : public Behaviour {
 public:
  struct Particle {
    Vector3 position;
    float size = 0;
    Color color;
  };

  static void Reflect(TypeBuilder<ParticleEffect>& t);

  // How long the effect is shown, seconds.
  float Duration() const { return _duration; }
  void SetDuration(float d) { _duration = d; }
  int Count() const { return _count; }
  void SetCount(int c) { _count = c; }
  Color ParticleColor() const { return _color; }
  void SetParticleColor(Color c) { _color = c; }
  // Starting edge length of a particle and its speed, before the object's scale.
  float Size() const { return _size; }
  void SetSize(float s) { _size = s; }
  float Speed() const { return _speed; }
  void SetSpeed(float s) { _speed = s; }
  // Seconds each particle lives.
  float Lifetime() const { return _lifetime; }
  void SetLifetime(float l) { _lifetime = l; }

  // Game time at which the current burst started.
  double StartTime() const { return _startTime; }
  // The particles alive at game time `now` (appended to `out`): each flies straight out
  // from the object's position, shrinks and fades over its lifetime.
  void Sample(double now, std::vector<Particle>& out) const;

  void OnEnable() override;
  void OnDisable() override;
  // Every active, enabled effect, in the order they were enabled.
  static const std::vector<ParticleEffect*>& Active();

 private:
  float _duration = 1;
  int _count = 24;
  Color _color{0.8f, 0.75f, 0.65f, 1};
  float _size = 0.12f;
  float _speed = 3;
  float _lifetime = 0.6f;
  double _startTime = 0;
  uint64_t _seed = 0;
  uint32_t _plays = 0;
};
