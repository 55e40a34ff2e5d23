#pragma once
// Effects drawn over the lit scene: poly-lines as camera-facing ribbons and particles as
// camera-facing soft round puffs. All of them in a view go out in one draw: they share one
// small texture, a round puff whose opaque middle the lines sample.

#include <vector>

#include "platform/window/GlResources.h"

class EffectsPass {
 public:
  EffectsPass() = default;
  EffectsPass(const EffectsPass&) = delete;
  EffectsPass& operator=(const EffectsPass&) = delete;
  ~EffectsPass();
  void Init();
  void AddLine(const ViewState& view, const std::vector<Vector3>& points, float startWidth, float endWidth,
               Color startColor, Color endColor);
  void AddBillboard(const ViewState& view, Vector3 center, float size, Color color);
  bool Empty() const { return _verts.empty(); }
  // Draws and forgets what was added.
  void Flush(GlResources& res, FlatBatcher& batcher, const ViewState& view);

 private:
  std::vector<FlatVertex> _verts;
  unsigned _puff = 0;
};
