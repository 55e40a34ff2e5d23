/*
 * Collects user interface quads on the CPU and draws them together in Flush. Init bakes the font
 * into one texture; AddRect, AddImage and AddText all end in Quad, which appends six vertices and
 * assigns the texture a slot in the newest batch. Flush uploads the vertices once, draws the
 * batches in order and empties both lists. Only texture names are kept until then, so the textures
 * must live until Flush.
 */
#include "platform/window/UiPass.h"

#include "platform/window/GlApi.h"
#include <stb/stb_truetype.h>

#include "platform/ui/Font.h"

namespace {
constexpr int kAtlas = 1024;
// Glyphs are baked once at this height and scaled when drawn: 24 pixel text uses a scale of 0.5.
constexpr float kBakeHeight = 48.0f;
}  // namespace

struct UiPass::Atlas {
  stbtt_bakedchar glyphs[::Font::kBakedChars];
  unsigned texture = 0;
  float whiteU = 0, whiteV = 0;  // a fully covered texel, for plain rectangles
};

UiPass::UiPass() = default;
// Atlas is complete only in this file, so the owning pointer has to be deleted here.
UiPass::~UiPass() {
  if (_font && _font->texture) glDeleteTextures(1, &_font->texture);
  delete _font;
}

bool UiPass::Init(const std::vector<uint8_t>& ttf, std::string& error) {
  // The bytes have passed Font::CheckBakeable, which the rasteriser relies on.
  if (ttf.empty()) {
    error = "no font";
    return false;
  }
  auto font = std::make_unique<Atlas>();
  std::vector<unsigned char> coverage(static_cast<size_t>(kAtlas * kAtlas));
  // The result is positive only when every glyph fitted; zero or a negative value means some are
  // missing.
  if (stbtt_BakeFontBitmap(ttf.data(), 0, kBakeHeight, coverage.data(), kAtlas, kAtlas, ::Font::kFirstBakedChar,
                           ::Font::kBakedChars, font->glyphs) <= 0) {
    error = "the font's characters do not fit the atlas";
    return false;
  }
  // White everywhere, the glyphs' coverage as alpha; the last 4x4 texels fully covered.
  std::vector<unsigned char> rgba(static_cast<size_t>(kAtlas * kAtlas) * 4, 255);
  for (int y = 0; y < kAtlas; ++y)
    for (int x = 0; x < kAtlas; ++x) {
      bool corner = x >= kAtlas - 4 && y >= kAtlas - 4;
      rgba[(static_cast<size_t>(y) * kAtlas + static_cast<size_t>(x)) * 4 + 3] =
          corner ? 255 : coverage[static_cast<size_t>(y) * kAtlas + static_cast<size_t>(x)];
    }
  // The point (1022, 1022) is the middle of the covered 4x4 block, so linear filtering reads only
  // full texels there.
  font->whiteU = font->whiteV = (kAtlas - 2.0f) / kAtlas;
  font->texture = MakeClampedTexture(GL_RGBA8, kAtlas, kAtlas, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  _font = font.release();
  return true;
}

void UiPass::Quad(unsigned texture, GlRect r, Color c, float u0, float v0, float u1, float v1) {
  // The batch's slot of the texture; a new batch once its slots are taken.
  int slot = -1;
  // Only the newest batch is searched: putting a quad into an older one would draw it beneath
  // quads added since.
  if (!_batches.empty()) {
    Batch& last = _batches.back();
    for (int i = 0; i < last.textureCount && slot < 0; ++i)
      if (last.textures[i] == texture) slot = i;
    if (slot < 0 && last.textureCount < FlatBatcher::kSlots) {
      slot = last.textureCount++;
      last.textures[slot] = texture;
    }
  }
  if (slot < 0) {
    _batches.push_back({_verts.size(), 0, {texture}, 1});
    slot = 0;
  }
  // The slot travels in the vertex's z, since the quads are flat and need no depth.
  const float z = static_cast<float>(slot);
  FlatVertex a{r.x, r.y, z, c.r, c.g, c.b, c.a, u0, v0}, b{r.x + r.w, r.y, z, c.r, c.g, c.b, c.a, u1, v0},
      cc{r.x + r.w, r.y + r.h, z, c.r, c.g, c.b, c.a, u1, v1}, d{r.x, r.y + r.h, z, c.r, c.g, c.b, c.a, u0, v1};
  for (const FlatVertex& v : {a, b, cc, a, cc, d}) _verts.push_back(v);
  _batches.back().count += 6;
}

void UiPass::AddRect(GlRect r, Color c) {
  if (!_font) return;
  Quad(_font->texture, r, c, _font->whiteU, _font->whiteV, _font->whiteU, _font->whiteV);
}

void UiPass::AddImage(GlRect r, Color c, unsigned texture, float u0, float v0, float u1, float v1) {
  // Images are stored top row first: flip v.
  Quad(texture, r, c, u0, 1 - v0, u1, 1 - v1);
}

void UiPass::AddText(const std::string& text, float x, float y, float pixelHeight, Color c) {
  if (!_font || text.empty()) return;
  float scale = pixelHeight / kBakeHeight;
  // stb bakes with y down from the baseline; we draw with y up from `y` (the baseline).
  float penX = 0, penY = 0;
  // Works on bytes, so a UTF-8 character whose bytes lie outside the baked range shows one
  // question mark per byte. The pen advances in baked pixels; scaling comes afterwards.
  for (unsigned char ch : text) {
    if (ch < ::Font::kFirstBakedChar || ch >= ::Font::kFirstBakedChar + ::Font::kBakedChars) ch = '?';
    stbtt_aligned_quad q;
    stbtt_GetBakedQuad(_font->glyphs, kAtlas, kAtlas, ch - ::Font::kFirstBakedChar, &penX, &penY, &q, 1);
    // With y 100, scale 0.5, q.y0 -30 and q.y1 10, the bottom is 95 and the height 20. The bottom
    // edge therefore takes t1 and the top t0.
    GlRect r{x + q.x0 * scale, y - q.y1 * scale, (q.x1 - q.x0) * scale, (q.y1 - q.y0) * scale};
    Quad(_font->texture, r, c, q.s0, q.t1, q.s1, q.t0);
  }
}

// Sums the same advances, with the same replacement character, as AddText, so centred text lines
// up with what is drawn.
float UiPass::TextWidth(const std::string& text, float pixelHeight) const {
  if (!_font) return 0;
  float w = 0;
  for (unsigned char ch : text) {
    if (ch < ::Font::kFirstBakedChar || ch >= ::Font::kFirstBakedChar + ::Font::kBakedChars) ch = '?';
    w += _font->glyphs[ch - ::Font::kFirstBakedChar].xadvance;
  }
  return w * pixelHeight / kBakeHeight;
}

void UiPass::Flush(GlResources& res, FlatBatcher& batcher, int width, int height) {
  if (_batches.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // One unit is one pixel with the origin at the bottom left, matching GlRect.
  Matrix4x4 ortho = Matrix4x4::Orthographic(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
  batcher.Upload(_verts);
  for (const Batch& b : _batches) batcher.DrawSlotted(res, b.first, b.count, ortho, b.textures, b.textureCount);
  _verts.clear();
  _batches.clear();
  // The depth test is turned on again, but blending stays enabled for whatever draws next.
  glEnable(GL_DEPTH_TEST);
}
