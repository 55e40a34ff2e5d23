#pragma once
// A smoothed path through the direct children of its object: a poly-line through their
// positions whose corners are rounded by quadratic Bezier arcs that begin and end at most
// _smoothRange from the corner. It draws the path with the poly-line renderer on its object,
// knows the path's length, and gives the point at a fraction of the way along it.

#include <string>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/render/LineRenderer.h"

class CurveMovementTrajectory : public Behaviour {
 public:
  // The point at the fraction percentage (clamped to [0, 1]) of the path's length.
  Vector3 GetPosition(float percentage) const;
  float TotalLength() const { return _totalLength; }

  // The path's points, in order (for tests and tools).
  const std::vector<Vector3>& CurrentPositions() const { return _currentPositions; }

  void OnCreate() override;
  void Update() override;

  static void Reflect(TypeBuilder<CurveMovementTrajectory>& t);

 private:
  void UpdateChildren();
  void UpdateSpline();
  std::vector<Vector3> CalculateSmoothPositions(const std::vector<Vector3>& childPositions) const;
  void Draw();
  void CalculateSplineLength(const std::vector<Vector3>& positions);
  // Logs a refusal once while it lasts, not on every rebuild.
  void Refuse(const std::string& why);

  Ref<LineRenderer> _lineRenderer;
  float _cornerSmooth = 0.1f;
  float _smoothRange = 1;
  bool _loop = false;
  std::vector<Ref<Transform>> _childs;
  std::vector<Vector3> _currentPositions;
  float _totalLength = -1;
  std::string _lastRefusal;
};
