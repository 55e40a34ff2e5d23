/*
 * Computes how far the drawn view is displaced by shakes. Components that are enabled sit in a
 * shared list and fade with time and distance, while a single kick slot holds a shake without a
 * place. Offset adds both up for one eye position. The two run on different clocks: components on
 * the game time passed in, kicks on unscaled time.
 */
#include "platform/render/CameraShake.h"

#include <cmath>

#include "platform/core/ActiveList.h"
#include "platform/core/RunScoped.h"
#include "platform/core/Time.h"

namespace {
ActiveList<CameraShake> s_active;
struct KickState {
  float amplitude = 0, duration = 0, frequency = 0;
  double start = 0;
  uint64_t count = 0;
  bool enabled = true;
};
// One slot for all callers, so kicks never add up. The initial duration of 0 means no kick is
// playing.
RunScoped<KickState> s_kick;

// Three sines of unrelated rates per axis, so it never looks like a plain wobble.
Vector3 Wobble(float w, float ph) {
  // The most x can reach is 1 + 0.5, so dividing by 1.5 keeps every axis within -1 to 1.
  return Vector3{std::sin(w + ph) + 0.5f * std::sin(2.3f * w + 1.7f), std::sin(1.3f * w + 0.4f + ph) * 0.8f,
                 0.5f * std::sin(0.7f * w + 2.1f)} /
         1.5f;
}
}  // namespace

void CameraShake::Kick(float amplitude, float duration, float frequency) {
  KickState& k = s_kick.Get();
  if (!k.enabled || amplitude <= 0 || duration <= 0) return;
  const double now = Time::UnscaledTime();
  const float age = static_cast<float>(now - k.start);
  // What is left of the running kick, by the same fade as in Offset. A kick of 0.4 over 0.5 s has
  // 0.1 left after 0.25 s: a new one of 0.2 replaces it, one of 0.05 is dropped.
  const float left = age < k.duration ? k.amplitude * (1 - age / k.duration) * (1 - age / k.duration) : 0.0f;
  if (amplitude < left) return;
  k.amplitude = amplitude;
  k.duration = duration;
  k.frequency = frequency;
  k.start = now;
  ++k.count;
}

void CameraShake::SetEnabled(bool enabled) { s_kick.Get().enabled = enabled; }
bool CameraShake::Enabled() { return s_kick.Get().enabled; }

void CameraShake::Reflect(TypeBuilder<CameraShake>& t) {
  t.Field("amplitude", &CameraShake::_amplitude)
      .Field("duration", &CameraShake::_duration)
      .MoreThan(0)
      .Field("frequency", &CameraShake::_frequency)
      .Field("radius", &CameraShake::_radius);
}

void CameraShake::OnEnable() {
  s_active.Add(this);
  _startTime = Time::TimeSinceStart();
  // Shifts the phase OffsetAt uses, so successive plays do not trace the same path.
  ++_plays;
}
void CameraShake::OnDisable() { s_active.Remove(this); }

Vector3 CameraShake::OffsetAt(Vector3 eye, double now) const {
  float age = static_cast<float>(now - _startTime);
  // A duration of 0 also returns here, before the divisions by it below.
  if (age < 0 || age >= _duration || _amplitude <= 0) return Vector3::zero();
  float reach = 1;
  // The reach falls off linearly: with radius 10, an eye 4 away feels 0.6 of the shake.
  if (_radius > 0) {
    float d = (eye - GetTransform()->Position()).Magnitude();
    if (d >= _radius) return Vector3::zero();
    reach = 1 - d / _radius;
  }
  // Dies away quadratically. The phase comes from the play count, not the shared random
  // generator.
  float fade = (1 - age / _duration) * (1 - age / _duration);
  float w = 2 * Mathf::PI * _frequency * age;
  float ph = static_cast<float>(_plays % 7) * 0.9f;
  return Wobble(w, ph) * (_amplitude * fade * reach);
}

Vector3 CameraShake::Offset(Vector3 eye, double now) {
  const KickState& k = s_kick.Get();
  // Switching shakes off only hides them; their clocks run on, so switching back on mid-shake
  // resumes at the current age.
  if (!k.enabled) return Vector3::zero();
  Vector3 sum = Vector3::zero();
  for (CameraShake* s : s_active.Items()) sum = sum + s->OffsetAt(eye, now);
  // `now` is game time and cannot be used here, because Kick stamped its start with unscaled time.
  const float age = static_cast<float>(Time::UnscaledTime() - k.start);
  if (age >= 0 && age < k.duration) {
    const float fade = (1 - age / k.duration) * (1 - age / k.duration);
    sum = sum + Wobble(2 * Mathf::PI * k.frequency * age, static_cast<float>(k.count % 5) * 1.3f) * (k.amplitude * fade);
  }
  return sum;
}
