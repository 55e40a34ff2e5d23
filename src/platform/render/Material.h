#pragma once
// Surface settings shared by renderers: a colour and an optional texture.
//
// Material files: {"name": "Wood", "color": [r, g, b, a], "texture": "textures/wood.png"}.

#include <memory>
#include <string>

#include "platform/core/Registry.h"
#include "platform/render/Texture.h"

class Material : public Asset {
 public:
  std::string name;
  Color color = Color::white();
  std::shared_ptr<Texture2D> texture;

  // An independent copy (renderers hand out their own instance when asked to change one).
  std::shared_ptr<Material> Clone() const;
};
