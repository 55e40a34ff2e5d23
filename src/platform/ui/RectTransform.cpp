/*
 * Finds an element's rectangle by climbing its parents: LayoutRectOf and ParentLayoutRect call
 * each other until a root canvas or the top of the hierarchy ends the recursion, then Resolve
 * places each RectTransform on the way back. Nothing is cached, so each query walks the chain
 * again. Pixel results are that rectangle times the root canvas's scale.
 */
#include "platform/ui/RectTransform.h"

#include "platform/ui/Canvas.h"

Rect RectTransform::GetRect() const {
  Rect r = CanvasRect();
  return {-_pivot.x * r.width, -_pivot.y * r.height, r.width, r.height};
}

Rect RectTransform::Resolve(const Rect& parent) const {
  Vector2 aMin{parent.x + _anchorMin.x * parent.width, parent.y + _anchorMin.y * parent.height};
  Vector2 aMax{parent.x + _anchorMax.x * parent.width, parent.y + _anchorMax.y * parent.height};
  // Stretched anchors make sizeDelta a margin: parent width 400, anchors 0 to 1, sizeDelta -20 and
  // pivot 0.5 give width 380 and left edge 200 - 190 = 10.
  Vector2 size = aMax - aMin + _sizeDelta;
  Vector2 anchorRef{aMin.x + (aMax.x - aMin.x) * _pivot.x, aMin.y + (aMax.y - aMin.y) * _pivot.y};
  Vector2 pivotPos = anchorRef + _anchoredPosition;
  return {pivotPos.x - size.x * _pivot.x, pivotPos.y - size.y * _pivot.y, size.x, size.y};
}

namespace {
Rect ParentLayoutRect(const SceneObject* o) {
  if (const SceneObject* p = o->ParentObject()) return RectTransform::LayoutRectOf(p);
  // Outside every canvas: the screen in pixels.
  return {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}
}  // namespace

Rect RectTransform::LayoutRectOf(const SceneObject* o) {
  if (!o) return {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
  // Tested before the RectTransform, so a root canvas ignores its own anchors; a nested canvas
  // falls through.
  if (const Canvas* c = o->GetComponent<Canvas>())
    if (c->IsRootCanvas()) return c->CanvasUnitsRect();
  if (const RectTransform* rt = o->GetComponent<RectTransform>()) return rt->Resolve(ParentLayoutRect(o));
  return ParentLayoutRect(o);
}

float RectTransform::ScaleOf(const SceneObject* o) {
  const Canvas* c = o ? o->GetComponentInParent<Canvas>() : nullptr;
  // Outside every canvas the layout is already in pixels.
  if (!c) return 1;
  return c->RootCanvas()->ScaleFactor();
}

Rect RectTransform::ScreenRectOf(const SceneObject* o) {
  Rect r = LayoutRectOf(o);
  float s = ScaleOf(o);
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Rect RectTransform::CanvasRect() const { return LayoutRectOf(GetObject()); }

Rect RectTransform::ScreenRect() const { return ScreenRectOf(GetObject()); }

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
  t.Field("anchorMin", &RectTransform::_anchorMin)
      .Field("anchorMax", &RectTransform::_anchorMax)
      .Field("pivot", &RectTransform::_pivot)
      .Field("anchoredPosition", &RectTransform::_anchoredPosition)
      .Field("sizeDelta", &RectTransform::_sizeDelta);
}
