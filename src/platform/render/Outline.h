#pragma once
// An outline drawn around the renderers of its object while the component is enabled
// (items switch it on while they are held). The window draws it; this holds the look.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

class Outline : public Behaviour {
 public:
  static void Reflect(TypeBuilder<Outline>& t);

  void OnEnable() override;
  void OnDisable() override;
  // Every active, enabled outline, in the order they were enabled.
  static const std::vector<Outline*>& Active();

  Color OutlineColor() const { return _color; }
  void SetOutlineColor(Color c) { _color = c; }
  // In screen pixels.
  float OutlineWidth() const { return _width; }
  void SetOutlineWidth(float w) { _width = w; }

 private:
  Color _color{1, 0.85f, 0.2f, 1};
  float _width = 4;
};
