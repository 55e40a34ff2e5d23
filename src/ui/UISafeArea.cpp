/*
 * Converts the safe area from pixels to fractions of the screen and writes them as anchors,
 * skipping empty links.
 */
#include "ui/UISafeArea.h"

#include "platform/core/Screen.h"

void UISafeArea::OnCreate() {
  Rect safe = Screen::SafeArea();
  float w = static_cast<float>(Screen::Width());
  float h = static_cast<float>(Screen::Height());
  // No screen yet: fractions of nothing would be NaN anchors.
  if (w <= 0 || h <= 0) return;
  // With a screen height of 2000, a safe area at y 100 and 1800 high gives 0.05 here and 0.95
  // below.
  Vector2 anchorMin{safe.x / w, safe.y / h};
  Vector2 anchorMax{(safe.x + safe.width) / w, (safe.y + safe.height) / h};
  for (auto& rt : _topAnchor)
    if (rt) rt->SetAnchorMax(anchorMax);
  for (auto& rt : _bottomAnchor)
    if (rt) rt->SetAnchorMin(anchorMin);
}

void UISafeArea::Reflect(TypeBuilder<UISafeArea>& t) {
  t.Field("_topAnchor", &UISafeArea::_topAnchor).Field("_bottomAnchor", &UISafeArea::_bottomAnchor);
}
