#pragma once
// Surface settings shared by renderers: a colour and an optional texture.
//
// Material files: {"name": "Wood", "color": [r, g, b, a], "texture": "textures/wood.png",
// "tiling": 2, "shine": 0.3}. Colours are as seen on screen (sRGB); an alpha below 1 makes
// the surface see-through.

#include <memory>
#include <string>

#include "platform/core/Registry.h"
#include "platform/render/Texture.h"

class Material : public Asset {
 public:
  std::string name;
  Color color = Color::white();
  std::shared_ptr<Texture2D> texture;
  // Metres per repeat of the texture, laid on the surface from world positions (so scaled
  // ground and walls keep their grain); 0 uses the mesh's own texture coordinates.
  float tiling = 0;
  // Strength of the sun's highlight, 0 (matte) to 1 (polished).
  float shine = 0;

  bool Transparent() const { return color.a < 0.999f; }

  // An independent copy (renderers hand out their own instance when asked to change one).
  std::shared_ptr<Material> Clone() const;
};
