#pragma once
// The shared random generator (xoshiro256**), seedable, and version-4 GUIDs from it. Each
// engine seeds it from its options, so a headless run repeats for the same seed.

#include <cstdint>
#include <string>

#include "platform/math/Math.h"

class Random {
 public:
  static void InitState(uint64_t seed);
  static float Range(float minInclusive, float maxInclusive);
  static int Range(int minInclusive, int maxExclusive);
  static float Value();  // [0, 1]
  static Vector3 OnUnitSphere();
  static Vector3 InsideUnitSphere();
  static Quaternion RotationUniform();
  static uint64_t NextU64();
  static std::string NewGuid();
};
