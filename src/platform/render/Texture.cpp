/*
 * Holds RGBA pixels on the CPU, maps sprites onto them and loads both from files. A PNG passes
 * through DecodePng in a fixed order: signature, claimed size, chunk structure, and only then the
 * full decode, so that a file is refused before large buffers are made for it. The decoded rows
 * are flipped and handed to SetPixels. LoadSprite builds on the same path, either wrapping a whole
 * image or reading a JSON description that names a texture.
 */
#include "platform/render/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/data/DataFile.h"

Texture2D::Texture2D(int width, int height) { SetPixels(width, height, {}); }

void Texture2D::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  _width = std::max(0, width);
  _height = std::max(0, height);
  // Missing bytes are filled with 255 and surplus ones cut, so the buffer always matches the size.
  // The constructor passes no pixels and so gets opaque white.
  rgba.resize(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4, 255);
  _pixels = std::move(rgba);
  ++_version;
}

Color Texture2D::GetPixel(int x, int y) const {
  // An empty texture has no pixel to clamp to, and std::clamp needs its upper bound not below the
  // lower.
  if (_width == 0 || _height == 0) return Color::clear();
  x = std::clamp(x, 0, _width - 1);
  y = std::clamp(y, 0, _height - 1);
  const uint8_t* p = &_pixels[(static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, Color c) {
  // Unlike GetPixel, positions outside are ignored rather than clamped, so drawing past an edge
  // doesn't smear along the border.
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  uint8_t* p = &_pixels[(static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4];
  const float v[4] = {c.r, c.g, c.b, c.a};
  // Adding 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(std::clamp(v[i], 0.0f, 1.0f) * 255.0f + 0.5f);
  ++_version;
}

Vector2 Sprite::Size() const {
  // A scale of zero or less falls back to 100, so a rect 64 pixels wide measures 0.64 units and
  // nothing divides by zero.
  float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  return {rect.width / ppu, rect.height / ppu};
}

Vector2 Sprite::UvMin() const {
  // Without pixels to measure against, UvMin and UvMax together span the whole 0 to 1 square.
  // Otherwise a rect at x 32, 32 wide, in a texture 128 wide runs from 0.25 to 0.5.
  if (!texture || texture->Width() == 0 || texture->Height() == 0) return {0, 0};
  return {rect.x / static_cast<float>(texture->Width()), rect.y / static_cast<float>(texture->Height())};
}

Vector2 Sprite::UvMax() const {
  if (!texture || texture->Width() == 0 || texture->Height() == 0) return {1, 1};
  return {rect.xMax() / static_cast<float>(texture->Width()), rect.yMax() / static_cast<float>(texture->Height())};
}

namespace {
uint32_t BigEndian32(const unsigned char* p) {
  // Each byte is widened to unsigned before shifting; as a signed int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The image decoder sizes its buffers from what the file claims: a chunk length beyond the
// file, or compressed pixels that unpack far beyond the image's size, would have it allocate
// gigabytes. Both are checked here first, the second by unpacking into a buffer of the image's
// own size.
bool CheckPngStructure(const std::string& bytes, std::string& why) {
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  // Starts behind the 8-byte signature, which DecodePng has compared before calling.
  size_t pos = 8;
  uint64_t width = 0, height = 0, rowBits = 0;
  bool interlaced = false, header = false;
  std::string packed;
  while (pos < size) {
    // Length, type and checksum take 4 bytes each, so a chunk is 12 bytes plus its body. This test
    // must come first: it keeps `size - pos - 12` below from wrapping round.
    if (size - pos < 12) return why = "a chunk is cut off at byte " + std::to_string(pos), false;
    const uint32_t length = BigEndian32(d + pos);
    if (length > size - pos - 12)
      return why = "a chunk runs past the end of the file at byte " + std::to_string(pos), false;
    const std::string type(reinterpret_cast<const char*>(d + pos + 4), 4);
    const unsigned char* body = d + pos + 8;
    if (!header) {
      // 13 bytes is the full header body, so the reads up to body[12] stay inside it.
      if (type != "IHDR" || length < 13) return why = "no image header first", false;
      width = BigEndian32(body);
      height = BigEndian32(body + 4);
      const int depth = body[8], colour = body[9];
      // Samples per pixel for the PNG colour types: grey 1, RGB 3, palette index 1, grey with
      // alpha 2, RGBA 4. The 0 marks any other type and is refused.
      const int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 3 ? 1 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
      if (channels == 0 || depth == 0 || depth > 16) return why = "an unknown pixel format", false;
      rowBits = width * static_cast<uint64_t>(channels) * static_cast<uint64_t>(depth);
      interlaced = body[12] != 0;
      header = true;
    } else if (type == "IDAT") {
      // The pixel data may be split over several chunks that form one compressed stream, so they
      // are joined before unpacking.
      packed.append(reinterpret_cast<const char*>(body), length);
    } else if (type == "IEND") {
      break;
    }
    pos += 12 + static_cast<size_t>(length);
  }
  if (!header) return why = "no image header", false;
  // One filter byte a row; interlacing adds at most a row's overhead per pass.
  const uint64_t expected = height * (1 + (rowBits + 7) / 8);
  // For 100 x 50 pixels of 8-bit RGBA a row is 1 + 400 bytes, so expected is 20050; interlaced,
  // the limit is 40100 + 7 * 58 = 40506.
  const uint64_t limit = interlaced ? 2 * expected + 7 * (height + 8) : expected;
  // The unpacker takes its lengths as int. The limit must stay strictly below INT_MAX because the
  // buffer is one byte larger.
  if (packed.size() > static_cast<size_t>(INT_MAX) || limit >= static_cast<uint64_t>(INT_MAX))
    return why = "the pixels unpack beyond the image's size", false;
  // Unpacked into a buffer one byte larger than the image can need: the unpacker refuses
  // to write past it, so an overlong stream is caught without following it.
  std::vector<char> sink(static_cast<size_t>(limit) + 1);
  const int n = stbi_zlib_decode_buffer(sink.data(), static_cast<int>(sink.size()), packed.data(),
                                        static_cast<int>(packed.size()));
  if (n < 0) return why = "the compressed pixels do not unpack within the image's size", false;
  return true;
}
}  // namespace

std::shared_ptr<Texture2D> Texture2D::DecodePng(const std::string& bytes, const std::string& path, std::string& error) {
  // Only PNG: the decoder would take any format it knows, whatever the file's name says.
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) {
    error = path + ": not a PNG image";
    return nullptr;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  // The header's size first: a few bytes can claim an image of gigabytes.
  if (!stbi_info_from_memory(data, size, &w, &h, &n)) {
    const char* why = stbi_failure_reason();
    error = path + ": not a readable image (" + (why ? why : "unknown reason") + ")";
    return nullptr;
  }
  // Bounding both sides here also bounds the w * h * 4 buffers made further down.
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    error = path + ": the image is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, beyond " +
            std::to_string(kMaxImageSide) + " on a side";
    return nullptr;
  }
  // Then the chunks, before the decoder sizes anything from them.
  std::string fault;
  if (!CheckPngStructure(bytes, fault)) {
    error = path + ": not a readable image (" + fault + ")";
    return nullptr;
  }
  // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count.
  stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &n, 4);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    error = path + ": not a readable image (" + (why ? why : "unknown reason") + ")";
    return nullptr;
  }
  // Files store the top row first; ours is the bottom one.
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  size_t row = static_cast<size_t>(w) * 4;
  // In an image 3 rows high, file row 0 lands in row 2 and row 1 stays where it is.
  for (int y = 0; y < h; ++y)
    std::memcpy(&px[static_cast<size_t>(h - 1 - y) * row], pixels + static_cast<size_t>(y) * row, row);
  stbi_image_free(pixels);
  auto t = std::make_shared<Texture2D>();
  t->SetPixels(w, h, std::move(px));
  return t;
}

namespace {
std::shared_ptr<Asset> LoadPng(const std::string& full, const std::string& path, std::string& error) {
  std::string bytes;
  if (!AssetStore::ReadFile(full, path, Texture2D::kMaxFileBytes, bytes, error)) return nullptr;
  return Texture2D::DecodePng(bytes, path, error);
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::shared_ptr<Asset> LoadSprite(const std::string& full, const std::string& path, std::string& error) {
  auto sprite = std::make_shared<Sprite>();
  if (!EndsWith(path, ".json")) {
    // A plain image becomes a sprite covering all of it. LoadPng is called directly here, not
    // through AssetStore::Load, so the path is set on the texture by hand.
    auto tex = std::dynamic_pointer_cast<Texture2D>(LoadPng(full, path, error));
    if (!tex) return nullptr;
    tex->SetAssetPath(path);
    sprite->texture = tex;
    sprite->rect = {0, 0, static_cast<float>(tex->Width()), static_cast<float>(tex->Height())};
    return sprite;
  }
  auto doc = ParseAssetObject(full, path, error);
  if (!doc) return nullptr;
  const DataNode& root = doc->Root();
  // Records which field is wrong and returns null, so each check can report and leave in one
  // statement.
  auto fail = [&](const std::string& field, const std::string& what) {
    error = FileProblem(path, field, what);
    return nullptr;
  };
  // Unknown keys are refused, so a misspelt optional key is reported instead of quietly leaving
  // its default in force.
  for (const std::string& key : root.Keys())
    if (key != "$schema" && key != "texture" && key != "rect" && key != "pixelsPerUnit" && key != "pivot")
      return fail(key, "unknown key");
  const DataNode* tex = root.Get("texture");
  if (!tex || !tex->Is(DataNode::Kind::String)) return fail("texture", "expected a texture path");
  std::string texError;
  sprite->texture = AssetStore::Load<Texture2D>(tex->AsString(), texError);
  if (!sprite->texture) return fail("texture", texError);
  // The whole texture is the default; a `rect` in the file replaces it.
  sprite->rect = {0, 0, static_cast<float>(sprite->texture->Width()), static_cast<float>(sprite->texture->Height())};
  if (const DataNode* r = root.Get("rect")) {
    bool ok = r->Is(DataNode::Kind::Array) && r->Size() == 4;
    // `ok` in the loop condition keeps At from being called on something that isn't an array of
    // four.
    for (size_t i = 0; ok && i < 4; ++i) ok = r->At(i).Is(DataNode::Kind::Number);
    if (!ok) return fail("rect", "expected [x, y, width, height] in pixels");
    sprite->rect = {static_cast<float>(r->At(0).AsNumber()), static_cast<float>(r->At(1).AsNumber()),
                    static_cast<float>(r->At(2).AsNumber()), static_cast<float>(r->At(3).AsNumber())};
  }
  if (const DataNode* p = root.Get("pixelsPerUnit")) {
    // Written as not above 0, so that NaN is refused too; a test for 0 or less would let it
    // through.
    if (!p->Is(DataNode::Kind::Number) || !(p->AsNumber() > 0))
      return fail("pixelsPerUnit", "expected a number above 0");
    sprite->pixelsPerUnit = static_cast<float>(p->AsNumber());
  }
  if (const DataNode* p = root.Get("pivot")) {
    bool ok = p->Is(DataNode::Kind::Array) && p->Size() == 2 && p->At(0).Is(DataNode::Kind::Number) &&
              p->At(1).Is(DataNode::Kind::Number);
    if (!ok) return fail("pivot", "expected [x, y]");
    sprite->pivot = {static_cast<float>(p->At(0).AsNumber()), static_cast<float>(p->At(1).AsNumber())};
  }
  return sprite;
}
}  // namespace

void RegisterTextureAssets() {
  AssetStore::Register<Texture2D>(LoadPng);
  // The .png ending is tied to Texture2D alone; the sprite loader also accepts such files but is
  // registered only by type.
  AssetStore::RegisterFileKind(".png", typeid(Texture2D));
  AssetStore::Register<Sprite>(LoadSprite);
}
