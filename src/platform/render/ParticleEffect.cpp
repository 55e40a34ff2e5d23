/*
 * Works out particles afresh at each query instead of stepping them: a particle's state follows
 * from the time, the fields, the object's transform and a seed, so none is stored. OnEnable fixes
 * the start time and the seed, Sample picks the bursts that may be alive, and SampleBurst appends
 * their particles. Since the transform is read at each query, moving the object also moves
 * particles already in flight.
 */
#include "platform/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ActiveList.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

namespace {
ActiveList<ParticleEffect> s_active;
}  // namespace

void ParticleEffect::OnDisable() { s_active.Remove(this); }
const std::vector<ParticleEffect*>& ParticleEffect::Active() { return s_active.Items(); }

void ParticleEffect::Reflect(TypeBuilder<ParticleEffect>& t) {
  t.Field("duration", &ParticleEffect::_duration)
      .Field("count", &ParticleEffect::_count)
      .Field("color", &ParticleEffect::_color)
      .Field("size", &ParticleEffect::_size)
      .Field("speed", &ParticleEffect::_speed)
      .Field("lifetime", &ParticleEffect::_lifetime)
      .MoreThan(0)
      .Field("delay", &ParticleEffect::_delay)
      .Field("endSize", &ParticleEffect::_endSize)
      .Field("gravity", &ParticleEffect::_gravity)
      .Field("drag", &ParticleEffect::_drag)
      .Field("upward", &ParticleEffect::_upward)
      .Field("flat", &ParticleEffect::_flat)
      .AtLeast(0)
      .AtMost(1)
      .Field("endColor", &ParticleEffect::_endColor)
      .Field("sizeJitter", &ParticleEffect::_sizeJitter)
      .AtLeast(0)
      .AtMost(1)
      .Field("repeat", &ParticleEffect::_repeat)
      .AtLeast(0);
}

void ParticleEffect::OnEnable() {
  s_active.Add(this);
  _startTime = Time::TimeSinceStart();
  // From the instance and the play count, so bursts differ without drawing from the shared
  // random generator (that would shift every later random pick of the run).
  _seed = InstanceId() * 1000003ull + static_cast<uint64_t>(++_plays);
}

namespace {
// A small hash, so each burst's directions come from its seed without keeping them.
uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}
// The top 24 bits, which a float holds exactly, over 2^24, so the result is at least 0 and stays
// below 1.
float Unit(uint64_t h) { return static_cast<float>(h >> 40) / static_cast<float>(1ull << 24); }
}  // namespace

void ParticleEffect::Sample(double now, std::vector<Particle>& out) const {
  if (_repeat <= 0) {
    SampleBurst(now, _startTime, _seed, out);
    return;
  }
  // Repeating: every burst still alive, each with a seed of its own.
  const double since = now - _startTime - _delay;
  if (since < 0) return;
  const long long last = static_cast<long long>(std::floor(since / _repeat));
  // Looks back over as many bursts as a lifetime can span, rounded up. With lifetime 0.6, repeat
  // 0.25 and since 1.05, last is 4 and first is 1; burst 1 is 0.8 old and SampleBurst drops it,
  // burst 2 is 0.55 old and still shows.
  const long long first = std::max(0LL, last - static_cast<long long>(std::ceil(_lifetime / _repeat)));
  for (long long k = first; k <= last; ++k)
    SampleBurst(now, _startTime + static_cast<double>(k) * _repeat, Mix(_seed + static_cast<uint64_t>(k) * 7919u), out);
}

void ParticleEffect::SampleBurst(double now, double start, uint64_t seed, std::vector<Particle>& out) const {
  // Callers pass the start without the delay; `since` in Sample subtracts it only to choose the
  // bursts.
  float age = static_cast<float>(now - start) - _delay;
  // The lifetime test also keeps the divisions by it below from dividing by zero.
  if (age < 0 || _lifetime <= 0 || age >= _lifetime) return;
  const Transform* t = GetObject()->GetTransform();
  Vector3 origin = t->Position();
  Vector3 ls = t->LossyScale();
  float scale = std::max(std::fabs(ls.x), std::max(std::fabs(ls.y), std::fabs(ls.z)));
  float life = 1 - age / _lifetime;
  // Distance flown at unit speed: straight on without drag, easing towards 1 / drag with it.
  float flown = _drag > 0 ? (1 - std::exp(-_drag * age)) / _drag : age;
  float sizeNow = 1 + (_endSize - 1) * (age / _lifetime);
  Vector3 fall{0, -0.5f * _gravity * age * age * scale, 0};
  for (int i = 0; i < _count; ++i) {
    uint64_t h1 = Mix(seed + static_cast<uint64_t>(i) * 2);
    uint64_t h2 = Mix(h1);
    // Uniform on the sphere: z in [-1, 1], angle around it.
    float z = Unit(h1) * 2 - 1;
    float a = Unit(h2) * 6.2831853f;
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    Vector3 dir{r * std::cos(a), r * std::sin(a), z};
    if (_upward > 0) {
      // At 0.5, a y of -0.6 becomes 0.3 - 0.3 + 0.5 = 0.5; at 1, straight down becomes 2, so no
      // direction points below the horizon.
      dir.y = std::fabs(dir.y) * _upward + dir.y * (1 - _upward) + _upward;
      dir = dir.Normalized();
    }
    if (_flat > 0) {
      dir.y *= 1 - _flat;
      // Fully flattened, a vertical direction has no length left to normalize, so it takes the x
      // axis.
      dir = dir.SqrMagnitude() > 1e-8f ? dir.Normalized() : Vector3(1, 0, 0);
    }
    float speed = _speed * (0.5f + 0.5f * Unit(Mix(h2)));
    Particle p;
    p.position = origin + dir * (speed * flown * scale) + fall;
    p.size = _size * scale * sizeNow;
    if (_sizeJitter > 0) p.size *= 1 + _sizeJitter * (Unit(Mix(h1 ^ 0x5bd1e995u)) * 2 - 1);
    p.color = HasEndColor() ? Color::Lerp(_color, _endColor, 1 - life) : _color;
    // Fades on top of any end colour: halfway between two opaque colours, alpha is 0.5.
    p.color.a *= life;
    out.push_back(p);
  }
}
