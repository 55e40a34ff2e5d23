/*
 * Turns child positions into a point list with rounded corners, then answers position queries by
 * walking that list. OnCreate and Update lead to UpdateChildren, which passes control to
 * UpdateSpline, CalculateSmoothPositions and Draw. A successful rebuild replaces _currentPositions
 * and _totalLength together, and GetPosition relies on them matching. A refused rebuild leaves
 * both as they were, so the last good path stays in use.
 */
#include "curves/CurveMovementTrajectory.h"

#include "curves/CurveUtility.h"
#include "foundation/ComponentExtensions.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

void CurveMovementTrajectory::OnCreate() {
  if (!_lineRenderer) _lineRenderer.Reset(GetComponent<LineRenderer>());
  UpdateChildren();
}

void CurveMovementTrajectory::Update() {
  // The flag is never cleared here: once set, the path follows its markers every frame.
  if (GetTransform()->HasChanged()) UpdateChildren();
}

void CurveMovementTrajectory::UpdateChildren() {
  _childs.clear();
  for (Transform* child : ComponentExtensions::GetChilds(this)) _childs.emplace_back(child);
  UpdateSpline();
}

void CurveMovementTrajectory::Refuse(const std::string& why) {
  if (why == _lastRefusal) return;
  _lastRefusal = why;
  Log::Error("CurveMovementTrajectory on " + GetObject()->Path() + ": " + why);
}

void CurveMovementTrajectory::UpdateSpline() {
  // The negated test refuses NaN as well.
  if (!(_cornerSmooth > 0)) {
    Refuse("_cornerSmooth is " + std::to_string(_cornerSmooth) +
           ", it must be greater than 0; the path is not rebuilt");
    return;
  }
  std::vector<Vector3> points;
  for (Vector3 p : ComponentExtensions::GetPositions(_childs)) points.push_back(p);
  if (_loop && !points.empty()) {
    // Closing at the midpoint between last and first marker puts the seam on a straight stretch,
    // so both those markers become inner points and get rounded. Markers A, B, C give m, A, B, C,
    // m.
    Vector3 m = (points.front() + points.back()) * 0.5f;
    points.insert(points.begin(), m);
    points.push_back(m);
  }
  if (points.size() < 2) {
    Refuse(_loop ? "a looped path needs at least one child marker; the path is not rebuilt"
                 : "the path needs at least two child markers; the path is not rebuilt");
    return;
  }
  // Forgetting the reason lets the same refusal be logged again after a good rebuild.
  _lastRefusal.clear();
  _currentPositions = CalculateSmoothPositions(points);
  Draw();
}

std::vector<Vector3> CurveMovementTrajectory::CalculateSmoothPositions(const std::vector<Vector3>& p) const {
  std::vector<Vector3> result{p[0]};
  const size_t n = p.size();
  Vector3 dIn = (p[1] - p[0]).Normalized();
  for (size_t i = 1; i + 1 < n; ++i) {
    Vector3 dOut = (p[i + 1] - p[i]).Normalized();
    // Without a turn the marker itself is kept, and dIn already equals dOut.
    if (dIn == dOut) {
      result.push_back(p[i]);
      continue;
    }
    // The cut never passes the neighbouring marker: with a gap of 0.4 and a _smoothRange of 1, a
    // is 0.4.
    float a = std::fmin(Vector3::Distance(p[i], p[i - 1]), _smoothRange);
    float b = std::fmin(Vector3::Distance(p[i], p[i + 1]), _smoothRange);
    Vector3 start = p[i] - dIn * a;
    Vector3 end = p[i] + dOut * b;
    // The samples stop before t = 1, so end itself is not added: a step of 0.25 gives t = 0, 0.25,
    // 0.5 and 0.75.
    for (Vector3 q : CurveUtility::CalculateBezierPoints(start, p[i], end, _cornerSmooth)) result.push_back(q);
    dIn = dOut;
  }
  result.push_back(p[n - 1]);
  return result;
}

void CurveMovementTrajectory::Draw() {
  if (LineRenderer* lr = _lineRenderer.Get()) {
    lr->SetPositionCount(static_cast<int>(_currentPositions.size()));
    lr->SetPositions(_currentPositions);
    lr->SetLoop(_loop);
  }
  CalculateSplineLength(_currentPositions);
}

void CurveMovementTrajectory::CalculateSplineLength(const std::vector<Vector3>& positions) {
  float total = 0;
  for (size_t i = 1; i < positions.size(); ++i) total += Vector3::Distance(positions[i - 1], positions[i]);
  _totalLength = total;
}

Vector3 CurveMovementTrajectory::GetPosition(float percentage) const {
  const auto& q = _currentPositions;
  if (q.empty()) return Vector3::zero();
  if (q.size() == 1) return q[0];
  // With segments of 2 and 3 and a percentage of 0.6, remaining starts at 3, drops to 1 after the
  // first segment, and the result lies a third of the way along the second.
  float remaining = _totalLength * Mathf::Clamp01(percentage);
  for (size_t k = 0; k + 1 < q.size(); ++k) {
    float d = Vector3::Distance(q[k], q[k + 1]);
    if (d >= remaining) {
      // A zero-length segment reached with nothing left: its start, not 0 / 0.
      if (d <= 0) return q[k];
      return Vector3::Lerp(q[k], q[k + 1], remaining / d);
    }
    remaining -= d;
  }
  // Rounding can leave a little distance over after the last segment.
  return q.back();
}

void CurveMovementTrajectory::Reflect(TypeBuilder<CurveMovementTrajectory>& t) {
  t.Field("_lineRenderer", &CurveMovementTrajectory::_lineRenderer)
      .SameObject()
      .Field("_cornerSmooth", &CurveMovementTrajectory::_cornerSmooth)
      .Field("_smoothRange", &CurveMovementTrajectory::_smoothRange)
      .Field("_loop", &CurveMovementTrajectory::_loop);
}
