/*
 * Tracks the enabled canvases and converts between screen pixels and canvas units. Enabling and
 * disabling keep the shared list current, while sizes are worked out from the screen on each call.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/ActiveList.h"

namespace {
ActiveList<Canvas> s_active;
}  // namespace

void Canvas::OnEnable() { s_active.Add(this); }
void Canvas::OnDisable() { s_active.Remove(this); }
const std::vector<Canvas*>& Canvas::Active() { return s_active.Items(); }

#include <cmath>

float Canvas::ScaleFactor() const {
  if (_referenceResolution.x <= 0 || _referenceResolution.y <= 0) return _scaleFactor > 0 ? _scaleFactor : 1;
  float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  // A zero size would send the logarithms below to minus infinity, and CanvasUnitsRect divides by
  // the result.
  if (w <= 0 || h <= 0) return 1;
  float logW = std::log2(w / _referenceResolution.x);
  float logH = std::log2(h / _referenceResolution.y);
  // With reference 1000x500, screen 2000x2000 and match 0.5, the logs are 1 and 2, the blend 1.5
  // and the scale about 2.83.
  return std::exp2(logW + (logH - logW) * Mathf::Clamp01(_matchWidthOrHeight));
}

Canvas* Canvas::RootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  // Climbs past the first canvas found, so the highest one wins.
  for (const SceneObject* o = GetObject() ? GetObject()->ParentObject() : nullptr; o; o = o->ParentObject())
    if (Canvas* c = o->GetComponent<Canvas>()) root = c;
  return root;
}

Rect Canvas::PixelRect() const {
  return {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

Rect Canvas::CanvasUnitsRect() const {
  float s = RootCanvas()->ScaleFactor();
  Rect p = PixelRect();
  return {0, 0, p.width / s, p.height / s};
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
  t.Field("sortOrder", &Canvas::_sortOrder)
      .Field("scaleFactor", &Canvas::_scaleFactor)
      .Field("referenceResolution", &Canvas::_referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::_matchWidthOrHeight);
}
