#pragma once
// A configured float range.

#include "platform/core/Registry.h"

class MinMaxFloat {
 public:
  MinMaxFloat() = default;
  MinMaxFloat(float min, float max) : _min(min), _max(max) {}
  float Min() const { return _min; }
  float Max() const { return _max; }
  float Lerp(float value) const;
  // 0 for an empty range.
  float InverseLerp(float value) const;
  // The shared generator's float in [min, max].
  float GetRandomBetween() const;
  float Clamp(float value) const;
  static void Reflect(RecordBuilder<MinMaxFloat>& r);

 private:
  float _min = 0;
  float _max = 0;
};
