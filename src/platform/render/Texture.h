#pragma once
// Images: RGBA textures loaded from PNG files, and sprites (a rectangle of a texture with a
// size in world units).
//
// Pixel rows run bottom to top, like texture coordinates and sprite rectangles: (0, 0) is the
// bottom-left pixel.
//
// Sprite assets: "sprites/x.png" (the whole image, 100 pixels per unit, centred pivot) or a
// JSON file {"texture": "textures/x.png", "rect": [x, y, w, h], "pixelsPerUnit": 100,
// "pivot": [0.5, 0.5]}.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/Screen.h"

class Texture2D : public Asset {
 public:
  Texture2D() = default;
  Texture2D(int width, int height);
  int Width() const { return _width; }
  int Height() const { return _height; }
  // RGBA, 8 bits each, rows bottom to top.
  const std::vector<uint8_t>& Pixels() const { return _pixels; }
  void SetPixels(int width, int height, std::vector<uint8_t> rgba);
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  unsigned Version() const { return _version; }

  // Decodes a PNG file's bytes; none with "path: why" when they are not a PNG, are broken, or
  // would unpack beyond kMaxImageSide on a side.
  static std::shared_ptr<Texture2D> DecodePng(const std::string& bytes, const std::string& path, std::string& error);
  static constexpr int kMaxImageSide = 4096;
  static constexpr size_t kMaxFileBytes = size_t(16) << 20;

 private:
  int _width = 0, _height = 0;
  std::vector<uint8_t> _pixels;
  unsigned _version = 0;
};

class Sprite : public Asset {
 public:
  std::shared_ptr<Texture2D> texture;
  Rect rect;                  // in pixels of the texture
  Vector2 pivot{0.5f, 0.5f};  // in the rectangle, 0..1
  float pixelsPerUnit = 100.0f;

  // World-unit size.
  Vector2 Size() const;
  // Texture coordinates of the rectangle's corners (min, max).
  Vector2 UvMin() const;
  Vector2 UvMax() const;
};
