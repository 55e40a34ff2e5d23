#include "platform/render/CameraShake.h"

#include <cmath>

#include "platform/core/ActiveList.h"
#include "platform/core/Time.h"

namespace {
ActiveList<CameraShake> s_active;
}  // namespace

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
  ++_plays;
}
void CameraShake::OnDisable() { s_active.Remove(this); }

Vector3 CameraShake::OffsetAt(Vector3 eye, double now) const {
  float age = static_cast<float>(now - _startTime);
  if (age < 0 || age >= _duration || _amplitude <= 0) return Vector3::zero();
  float reach = 1;
  if (_radius > 0) {
    float d = (eye - GetTransform()->Position()).Magnitude();
    if (d >= _radius) return Vector3::zero();
    reach = 1 - d / _radius;
  }
  // Dies away quadratically; three sines of unrelated rates per axis so it never looks like
  // a plain wobble. The phase comes from the play count, not the shared random generator.
  float fade = (1 - age / _duration) * (1 - age / _duration);
  float w = 2 * Mathf::PI * _frequency * age;
  float ph = static_cast<float>(_plays % 7) * 0.9f;
  Vector3 o{std::sin(w + ph) + 0.5f * std::sin(2.3f * w + 1.7f), std::sin(1.3f * w + 0.4f + ph) * 0.8f,
            0.5f * std::sin(0.7f * w + 2.1f)};
  return o * (_amplitude * fade * reach / 1.5f);
}

Vector3 CameraShake::Offset(Vector3 eye, double now) {
  Vector3 sum = Vector3::zero();
  for (CameraShake* s : s_active.Items()) sum = sum + s->OffsetAt(eye, now);
  return sum;
}
