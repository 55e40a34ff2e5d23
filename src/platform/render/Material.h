#pragma once
// Surface settings shared by renderers: a colour and an optional texture.
//
// Material files: {"name": "Wood", "color": [r, g, b, a], "texture": "textures/wood.png",
// "tiling": 2, "shine": 0.3, "rim": 0.8, "glow": 0, "castsShadows": true}. Colours are as seen on screen (sRGB);
// an alpha below 1 makes the surface see-through.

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
  // Strength of the figure's silhouette, 0 (none) to 1: a light rim just inside its outline
  // and a dark contour on the outline itself, so characters and items stand off the ground.
  float rim = 0;
  // Light of its own, 0 (lit by the sun) to 1 (its colour at full strength whatever the
  // light): glowing parts, the gun's coils.
  float glow = 0;
  // Whether surfaces of this material throw shadows (the ground need not: nothing lies
  // under it, and it would fill the whole shadow map).
  bool castsShadows = true;

  bool Transparent() const { return color.a < 0.999f; }

  // An independent copy (renderers hand out their own instance when asked to change one).
  std::shared_ptr<Material> Clone() const;
};
