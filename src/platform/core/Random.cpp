/*
 * Produces the game's random numbers from one run-scoped generator state. All the other draws come
 * from NextU64, so each moves the shared sequence on, and the same seed with the same calls gives
 * the same results.
 */
#include "platform/core/Random.h"

#include <cstdio>

#include "platform/core/RunScoped.h"

// xoshiro256**, seeded through splitmix64.
namespace {
struct RandomState {
  // The state must not be all zeros, since the generator would then return zero forever. Unseeded,
  // the first NextU64 gives 11520: 2 * 5 = 10, rotated by 7 is 1280, times 9.
  uint64_t s[4] = {1, 2, 3, 4};
};
RunScoped<RandomState> g_random;

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// `k` must lie between 1 and 63, as a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::InitState(uint64_t seed) {
  uint64_t x = seed;
  for (auto& v : g_random.Get().s) v = SplitMix(x);
}
uint64_t Random::NextU64() {
  uint64_t* s = g_random.Get().s;
  uint64_t result = Rotl(s[1] * 5, 7) * 9;
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}
// Keeps the top 24 bits, which a float holds exactly, and divides by 16777215, so both 0 and 1 can
// occur.
float Random::Value() { return static_cast<float>(NextU64() >> 40) / static_cast<float>((1ull << 24) - 1); }
float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
// `hi` is excluded: Range(2, 5) gives 2, 3 or 4. An empty range returns `lo` without a draw.
int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  return lo + static_cast<int>(NextU64() % span);
}
Vector3 Random::InsideUnitSphere() {
  for (;;) {
    Vector3 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    // Points in the cube's corners are thrown away to keep the density even, so the number of
    // draws varies.
    if (v.SqrMagnitude() <= 1.0f) return v;
  }
}
Vector3 Random::OnUnitSphere() {
  for (;;) {
    Vector3 v = InsideUnitSphere();
    float m = v.Magnitude();
    // A very short vector is drawn again, because dividing by a length near zero would give a poor
    // direction.
    if (m > 1e-3f) return v / m;
  }
}
Quaternion Random::RotationUniform() {
  // Shoemake's method: uniform over SO(3).
  float u1 = Value(), u2 = Value() * 2 * Mathf::PI, u3 = Value() * 2 * Mathf::PI;
  // The squares of `a` and `b` add up to 1, so normalizing only removes rounding error.
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  return Quaternion(a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)).Normalized();
}
std::string Random::NewGuid() {
  uint64_t hi = NextU64(), lo = NextU64();
  hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant 10
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return buf;
}
