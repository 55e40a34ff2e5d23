#pragma once
// Base of the visible user-interface elements (images, text labels): colour and whether the
// element takes pointer input. An element is laid out by the RectTransform on its object,
// or stretches over its parent's rectangle when it has none.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
 public:
  Color GetColor() const { return _color; }
  void SetColor(Color c) { _color = c; }
  bool RaycastTarget() const { return _raycastTarget; }
  void SetRaycastTarget(bool v) { _raycastTarget = v; }

  RectTransform* GetRectTransform() const;
  // The nearest canvas above (or on) the element's object, or none.
  Canvas* GetCanvas() const;
  Rect ScreenRect() const;
  // Whether a screen point (pixels, origin bottom left) lies on the element.
  virtual bool Raycast(Vector2 screenPoint) const;

 protected:
  template <class T>
  static void ReflectGraphic(TypeBuilder<T>& t) {
    t.Field("color", static_cast<Color T::*>(&Graphic::_color))
        .Field("raycastTarget", static_cast<bool T::*>(&Graphic::_raycastTarget));
  }
  Color _color = Color::white();
  bool _raycastTarget = true;
};
