#pragma once
// A poly-line renderer: a strip through a list of points, with a width and a colour that run
// from the start to the end of the line, optionally closed into a loop. Points are world
// positions, or local to the object when useWorldSpace is off.

#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class LineRenderer : public Behaviour {
 public:
  int PositionCount() const { return static_cast<int>(_positions.size()); }
  // Grows with copies of the last point (or zeros), shrinks from the end.
  void SetPositionCount(int n);
  // Out-of-range indices read the zero vector and are ignored on write.
  Vector3 GetPosition(int index) const;
  void SetPosition(int index, Vector3 p);
  const std::vector<Vector3>& GetPositions() const { return _positions; }
  void SetPositions(const std::vector<Vector3>& points) { _positions = points; }

  float StartWidth() const { return _startWidth; }
  void SetStartWidth(float w) { _startWidth = w; }
  float EndWidth() const { return _endWidth; }
  void SetEndWidth(float w) { _endWidth = w; }
  float WidthMultiplier() const { return _widthMultiplier; }
  void SetWidthMultiplier(float m) { _widthMultiplier = m; }
  Color StartColor() const { return _startColor; }
  void SetStartColor(Color c) { _startColor = c; }
  Color EndColor() const { return _endColor; }
  void SetEndColor(Color c) { _endColor = c; }
  bool Loop() const { return _loop; }
  void SetLoop(bool v) { _loop = v; }
  bool UseWorldSpace() const { return _useWorldSpace; }
  void SetUseWorldSpace(bool v) { _useWorldSpace = v; }

  // Width and colour at a fraction t in [0, 1] of the way along the line.
  float WidthAt(float t) const;
  Color ColorAt(float t) const;
  // The points in world space, whatever the space they are kept in.
  std::vector<Vector3> WorldPositions() const;

  static void Reflect(TypeBuilder<LineRenderer>& t);

  void OnEnable() override;
  void OnDisable() override;
  // Every active, enabled line, in the order they were enabled.
  static const std::vector<LineRenderer*>& Active();

 private:
  std::vector<Vector3> _positions;
  float _startWidth = 0.1f;
  float _endWidth = 0.1f;
  float _widthMultiplier = 1;
  Color _startColor = Color::white();
  Color _endColor = Color::white();
  bool _loop = false;
  bool _useWorldSpace = true;
};
