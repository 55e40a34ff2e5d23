/*
 * Stores a line's points with its width and colour ramps, and keeps the list of enabled lines that
 * Active hands out. OnEnable and OnDisable add and remove the line there. Access to single points
 * is checked against the count, so size the line with SetPositionCount before filling it with
 * SetPosition.
 */
#include "platform/render/LineRenderer.h"

#include "platform/core/ActiveList.h"

namespace {
ActiveList<LineRenderer> s_active;
}  // namespace

void LineRenderer::OnEnable() { s_active.Add(this); }
void LineRenderer::OnDisable() { s_active.Remove(this); }
const std::vector<LineRenderer*>& LineRenderer::Active() { return s_active.Items(); }

void LineRenderer::SetPositionCount(int n) {
  if (n < 0) n = 0;
  // Growing from two points to four repeats point 1 at indices 2 and 3, so the added segments have
  // no length until they are set.
  Vector3 fill = _positions.empty() ? Vector3() : _positions.back();
  _positions.resize(static_cast<size_t>(n), fill);
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= PositionCount()) return {};
  return _positions[static_cast<size_t>(index)];
}

void LineRenderer::SetPosition(int index, Vector3 p) {
  if (index < 0 || index >= PositionCount()) return;
  _positions[static_cast<size_t>(index)] = p;
}

// The multiplier scales the blended width: widths 0.2 and 0.6 with multiplier 2 give 0.8 at t =
// 0.5.
float LineRenderer::WidthAt(float t) const { return Mathf::Lerp(_startWidth, _endWidth, t) * _widthMultiplier; }

Color LineRenderer::ColorAt(float t) const { return Color::Lerp(_startColor, _endColor, t); }

std::vector<Vector3> LineRenderer::WorldPositions() const {
  // Without a transform, local points come back unconverted.
  if (_useWorldSpace || !GetTransform()) return _positions;
  std::vector<Vector3> out;
  out.reserve(_positions.size());
  for (const Vector3& p : _positions) out.push_back(GetTransform()->TransformPoint(p));
  return out;
}

void LineRenderer::Reflect(TypeBuilder<LineRenderer>& t) {
  t.Field("positions", &LineRenderer::_positions)
      .Field("startWidth", &LineRenderer::_startWidth)
      .Field("endWidth", &LineRenderer::_endWidth)
      .Field("widthMultiplier", &LineRenderer::_widthMultiplier)
      .Field("startColor", &LineRenderer::_startColor)
      .Field("endColor", &LineRenderer::_endColor)
      .Field("loop", &LineRenderer::_loop)
      .Field("useWorldSpace", &LineRenderer::_useWorldSpace);
}
