#pragma once
// Layout rectangles of the user interface. A RectTransform sits beside the object's Transform
// and places the element inside its parent's rectangle: the anchors pick a sub-rectangle of
// the parent (fractions of its size), the pivot is the element's own reference point, and
// anchoredPosition / sizeDelta offset and grow the anchored rectangle. Rectangles resolve in
// canvas units (the root canvas's pixels divided by its scale factor); ScreenRect gives
// pixels with the origin at the bottom left of the screen, like the pointer positions.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"

class Canvas;

class RectTransform : public Component {
 public:
  Vector2 AnchorMin() const { return _anchorMin; }
  void SetAnchorMin(Vector2 v) { _anchorMin = v; }
  Vector2 AnchorMax() const { return _anchorMax; }
  void SetAnchorMax(Vector2 v) { _anchorMax = v; }
  Vector2 Pivot() const { return _pivot; }
  void SetPivot(Vector2 v) { _pivot = v; }
  Vector2 AnchoredPosition() const { return _anchoredPosition; }
  void SetAnchoredPosition(Vector2 v) { _anchoredPosition = v; }
  // The size relative to the anchored rectangle; with anchors together it is the size.
  Vector2 SizeDelta() const { return _sizeDelta; }
  void SetSizeDelta(Vector2 v) { _sizeDelta = v; }

  // The element's rectangle relative to its pivot, in canvas units.
  Rect GetRect() const;
  // Resolved against the parents, in canvas units from the canvas's bottom-left corner.
  Rect CanvasRect() const;
  // In screen pixels, origin at the bottom left.
  Rect ScreenRect() const;

  // The rectangle any object's children are laid out in (canvas units): its RectTransform's,
  // the full canvas for a root canvas, else the parent's (an object without a RectTransform
  // stretches over its parent).
  static Rect LayoutRectOf(const SceneObject* o);
  // Same, in screen pixels.
  static Rect ScreenRectOf(const SceneObject* o);
  // Scale from canvas units to pixels for an object: its root canvas's, or 1.
  static float ScaleOf(const SceneObject* o);

  static void Reflect(TypeBuilder<RectTransform>& t);

 private:
  Rect Resolve(const Rect& parent) const;

  Vector2 _anchorMin{0.5f, 0.5f};
  Vector2 _anchorMax{0.5f, 0.5f};
  Vector2 _pivot{0.5f, 0.5f};
  Vector2 _anchoredPosition;
  Vector2 _sizeDelta{100, 100};
};
