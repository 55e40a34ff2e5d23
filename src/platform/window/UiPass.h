#pragma once
// The user interface over the finished scene: rectangles, images and text as textured quads
// in pixels, kept in drawing order. Text and plain rectangles share the font's atlas (it keeps
// a white corner), and each quad names its texture by a slot, so a canvas of labels, boxes
// and up to a few different images is one draw.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/GlResources.h"

struct GlRect {
  float x = 0, y = 0, w = 0, h = 0;  // pixels, origin bottom-left
};

class UiPass {
 public:
  UiPass();
  ~UiPass();
  // `ttf`: a font that passed Font::CheckBakeable.
  bool Init(const std::vector<uint8_t>& ttf, std::string& error);
  void AddRect(GlRect r, Color c);
  // `texture` is a GL name; uv: u0, v0, u1, v1 of the texture.
  void AddImage(GlRect r, Color c, unsigned texture, float u0, float v0, float u1, float v1);
  // `y` is the baseline.
  void AddText(const std::string& text, float x, float y, float pixelHeight, Color c);
  float TextWidth(const std::string& text, float pixelHeight) const;
  bool Empty() const { return _batches.empty(); }
  void Flush(GlResources& res, FlatBatcher& batcher, int width, int height);

 private:
  struct Batch {
    size_t first, count;
    unsigned textures[FlatBatcher::kSlots];
    int textureCount;
  };
  void Quad(unsigned texture, GlRect r, Color c, float u0, float v0, float u1, float v1);
  struct Atlas;
  Atlas* _font = nullptr;
  std::vector<FlatVertex> _verts;
  std::vector<Batch> _batches;
};
