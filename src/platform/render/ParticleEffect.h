#pragma once
// A one-shot burst of particles from the object's position, played each time the component
// is enabled (pooled effects are switched on where they are shown). The window draws the
// particles that Sample reports; the game only places the effect and keeps it for Duration.
// An explosion is several bursts on one object and its children: a flash, a fireball that
// swells and slows (endSize above 1, drag), smoke that rises late (delay, negative gravity),
// debris that falls (gravity), a shock ring that runs along the ground (flat); a colour that
// changes as the particles age (endColor: a fireball going from yellow to a sooty red), and a
// burst that repeats while the object stays on (repeat: the sparks on a beam).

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

  // Seconds after the start before the particles appear.
  float Delay() const { return _delay; }
  void SetDelay(float d) { _delay = d; }
  // A particle's size at the end of its life, as a share of its starting size (0 shrinks
  // it away, above 1 swells it).
  float EndSize() const { return _endSize; }
  void SetEndSize(float s) { _endSize = s; }
  // Downward pull in metres per second squared (negative lifts, as smoke does).
  float Gravity() const { return _gravity; }
  void SetGravity(float g) { _gravity = g; }
  // How quickly the outward speed dies away, per second (0 keeps it).
  float Drag() const { return _drag; }
  void SetDrag(float d) { _drag = d; }
  // How much the directions lean upwards, 0 (all round) to 1 (a fountain).
  float Upward() const { return _upward; }
  void SetUpward(float u) { _upward = u; }

  // 0: directions all round (or as Upward leans them); 1: all in the horizontal plane.
  float Flat() const { return _flat; }
  void SetFlat(float f) { _flat = f; }
  // The colour at the end of a particle's life (none: it keeps its colour and fades).
  void SetEndColor(Color c) { _endColor = c; }
  // Share of random difference in size between particles, 0 (all alike) to 1.
  float SizeJitter() const { return _sizeJitter; }
  // Seconds between bursts while the object stays on (0: one burst).
  float Repeat() const { return _repeat; }
  void SetRepeat(float r) { _repeat = r; }

  // Game time at which the current burst started.
  double StartTime() const { return _startTime; }
  // The particles alive at game time `now` (appended to `out`): each flies straight out
  // from the object's position, shrinks and fades over its lifetime.
  void Sample(double now, std::vector<Particle>& out) const;
  bool HasEndColor() const { return _endColor.a >= 0; }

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
  float _delay = 0;
  float _endSize = 0;
  float _gravity = 0;
  float _drag = 0;
  float _upward = 0;
  float _flat = 0;
  Color _endColor{0, 0, 0, -1};  // alpha below 0: none
  float _sizeJitter = 0;
  float _repeat = 0;
  double _startTime = 0;
  uint64_t _seed = 0;
  uint32_t _plays = 0;

  // One burst started at `start` with its own seed.
  void SampleBurst(double now, double start, uint64_t seed, std::vector<Particle>& out) const;
};
