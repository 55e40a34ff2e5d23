#pragma once
// A screen-space overlay canvas: the root of a tree of user-interface elements. It covers the
// whole screen; its scale factor maps canvas units to pixels, either a fixed value or derived
// from a reference resolution (blending the width and height ratios on a log scale, so a
// layout made for one phone keeps its proportions on another). Canvases with a higher sort
// order are drawn above, and take the pointer first.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"

class Canvas : public Behaviour {
 public:
  int SortOrder() const { return _sortOrder; }
  void SetSortOrder(int v) { _sortOrder = v; }
  // Used when no reference resolution is set.
  void SetScaleFactor(float s) { _scaleFactor = s > 0 ? s : 1; }
  float ScaleFactor() const;
  Vector2 ReferenceResolution() const { return _referenceResolution; }
  // (0, 0) switches the reference scaling off.
  void SetReferenceResolution(Vector2 r) { _referenceResolution = r; }
  // 0 follows the width ratio, 1 the height ratio.
  float MatchWidthOrHeight() const { return _matchWidthOrHeight; }
  void SetMatchWidthOrHeight(float m) { _matchWidthOrHeight = Mathf::Clamp01(m); }

  // The topmost canvas above (or at) this one; nested canvases lay out like elements.
  Canvas* RootCanvas() const;
  bool IsRootCanvas() const { return RootCanvas() == this; }
  // The screen, in pixels.
  Rect PixelRect() const;
  // The screen, in canvas units.
  Rect CanvasUnitsRect() const;

  static void Reflect(TypeBuilder<Canvas>& t);

 private:
  int _sortOrder = 0;
  float _scaleFactor = 1;
  Vector2 _referenceResolution;
  float _matchWidthOrHeight = 0;
};
