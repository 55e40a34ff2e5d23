#pragma once
// Effects drawn over the lit scene: poly-lines as camera-facing ribbons and particles as
// camera-facing squares. All of them in a view go out in one draw.

#include <vector>

#include "platform/window/GlResources.h"

class EffectsPass {
 public:
  void AddLine(const ViewState& view, const std::vector<Vector3>& points, float startWidth, float endWidth,
               Color startColor, Color endColor);
  void AddBillboard(const ViewState& view, Vector3 center, float size, Color color);
  bool Empty() const { return _verts.empty(); }
  // Draws and forgets what was added.
  void Flush(GlResources& res, FlatBatcher& batcher, const ViewState& view);

 private:
  std::vector<FlatVertex> _verts;
};
