/*
 * Maps between a range and the fractions 0 to 1, clamping both ways: for 2 to 6, Lerp(0.25) is 3
 * and InverseLerp(3) is 0.25.
 */
#include "foundation/MinMaxFloat.h"

#include "platform/core/Random.h"

float MinMaxFloat::Lerp(float value) const { return _min + (_max - _min) * Mathf::Clamp01(value); }

float MinMaxFloat::InverseLerp(float value) const {
  // Keeps the division below from dividing by zero.
  if (_min == _max) return 0;
  return Mathf::Clamp01((value - _min) / (_max - _min));
}

float MinMaxFloat::GetRandomBetween() const { return Random::Range(_min, _max); }

float MinMaxFloat::Clamp(float value) const {
  if (value < _min) return _min;
  if (value > _max) return _max;
  return value;
}

void MinMaxFloat::Reflect(RecordBuilder<MinMaxFloat>& r) {
  r.Field("_min", &MinMaxFloat::_min).Field("_max", &MinMaxFloat::_max);
}
