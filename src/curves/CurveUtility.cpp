/*
 * Evaluates a quadratic Bezier curve at one parameter, and builds the lazy sequence that repeats
 * this evaluation step by step for the corner arcs.
 */
#include "curves/CurveUtility.h"

#include <string>

#include "platform/core/Log.h"

Vector3 CurveUtility::CalculateBezier(Vector3 start, Vector3 middle, Vector3 end, float t) {
  t = Mathf::Clamp01(t);
  float u = 1 - t;
  // At t = 0.5 the weights are 0.25, 0.5 and 0.25.
  return (u * u * start + (t * (u + u)) * middle) + t * t * end;
}

CurveUtility::BezierPoints CurveUtility::CalculateBezierPoints(Vector3 start, Vector3 middle, Vector3 end,
                                                               float smooth) {
  if (!(smooth > 0)) Log::Error("Bezier points: the step " + std::to_string(smooth) + " must be greater than 0");
  return BezierPoints(start, middle, end, smooth);
}
