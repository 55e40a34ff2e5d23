// Font files: what the font check lets through is baked by the rasteriser, compiled here with
// the sanitizer (the game links the system's build), so that any read or write outside its
// buffers, or any of its assertions, is a finding.
#include <cstdlib>
#include <vector>

#include "FuzzRun.h"
#include "platform/ui/Font.h"

#define STBTT_STATIC
#define STBTT_assert(x)     \
  do {                      \
    if (!(x)) std::abort(); \
  } while (0)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  if (!Font::CheckBakeable(data, size, why)) return 0;
  // An exact-size copy, so a read past the end is seen.
  std::vector<unsigned char> ttf(data, data + size);
  // The game's atlas and height (the text renderer's), and a small one.
  static std::vector<unsigned char> atlas(1024 * 1024);
  stbtt_bakedchar glyphs[Font::kBakedChars];
  stbtt_BakeFontBitmap(ttf.data(), 0, 48.0f, atlas.data(), 1024, 1024, Font::kFirstBakedChar, Font::kBakedChars,
                       glyphs);
  return 0;
}
