/*
 * Looks up layout and canvas through the object at each call, and takes the whole screen rectangle
 * as the hit area unless Raycast is overridden.
 */
#include "platform/ui/Graphic.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::GetCanvas() const { return GetComponentInParent<Canvas>(); }

Rect Graphic::ScreenRect() const { return RectTransform::ScreenRectOf(GetObject()); }

bool Graphic::Raycast(Vector2 screenPoint) const { return ScreenRect().Contains(screenPoint); }
