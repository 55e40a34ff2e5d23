/*
 * Runs font files through Font::CheckBakeable: whole fonts must pass, and damaged copies must be
 * refused with a message that names the damage. The damaged copies are either cut short or have
 * one 16-bit field overwritten at a place found through TableAt. Most paths are relative, so the
 * tests depend on the working directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/FileKit.h"
#include "platform/ui/Font.h"

namespace fs = std::filesystem;

namespace {
using filekit::ReadBytes;
bool Check(const std::vector<uint8_t>& b, std::string& why) { return Font::CheckBakeable(b.data(), b.size(), why); }

// Font files store the high byte first: 60000 is 0xEA60 and is written as EA, then 60.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
// Widening before the shift keeps a top byte of 128 or more out of the sign bit of an int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
// Offset of a table of the small seed fonts.
size_t TableAt(const std::vector<uint8_t>& b, const char* tag) {
  uint16_t n = static_cast<uint16_t>((b[4] << 8) | b[5]);
  // Directory records are 16 bytes each after a 12-byte header, with the table's offset 8 bytes
  // in: record 1 starts at 28 and its offset is read at 36.
  for (size_t i = 0; i < n; ++i)
    if (std::equal(tag, tag + 4, b.begin() + static_cast<long>(12 + 16 * i))) return U32(b, 12 + 16 * i + 8);
  // Zero can mean "not found" because the font header occupies that place.
  return 0;
}
}  // namespace

TEST(FontCheck, TheGamesFontAndTheFuzzSeedsPass) {
  std::string why;
  EXPECT_TRUE(Check(ReadBytes(fs::path("data/fonts/DejaVuSans.ttf")), why)) << why;
  EXPECT_TRUE(Check(ReadBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), why)) << why;
  for (auto& e : fs::directory_iterator(fs::path("fuzz/seeds/font")))
    EXPECT_TRUE(Check(ReadBytes(e.path()), why)) << e.path() << ": " << why;
}

// Each break is one the rasteriser would have followed out of its buffers.
TEST(FontCheck, BrokenFontsAreRefusedWithTheReason) {
  // Each patch below works on its own copy, so one break cannot hide another.
  const auto good = ReadBytes(fs::path("fuzz/seeds/font/two-glyphs.ttf"));
  const auto dejavu = ReadBytes(fs::path("data/fonts/DejaVuSans.ttf"));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "too short for a font header"});
  cases.push_back(
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "the table directory runs past the end"});
  cases.push_back({"truncated font", std::vector<uint8_t>(dejavu.begin(), dejavu.begin() + 5000), "past"});
  cases.push_back({"truncated seed", std::vector<uint8_t>(good.begin(), good.end() - 20), "runs past"});
  {
    auto b = good;
    // A glyph opens with ten bytes, its contour count and four box values, so offset 10 holds the
    // first contour's last point index.
    size_t glyf = TableAt(b, "glyf");
    // Glyph 1 ("A") is the first after the empty .notdef: its contour end goes past its points.
    PutU16(b, glyf + 10, 60000);
    cases.push_back({"contour end beyond the points", b, "glyph 1"});
  }
  {
    auto b = good;
    PutU16(b, TableAt(b, "hhea") + 34, 0);
    cases.push_back({"no horizontal metrics", b, "no horizontal metrics"});
  }
  {
    auto b = good;
    // Only 0 and 1, short and long offsets, are defined here.
    PutU16(b, TableAt(b, "head") + 50, 7);
    cases.push_back({"unknown location format", b, "unknown glyph location format"});
  }
  {
    auto b = good;
    size_t glyf = TableAt(b, "glyf");
    PutU16(b, glyf + 2, 900);  // xMin above xMax
    cases.push_back({"inverted box", b, "an inverted bounding box"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(Check(c.bytes, why));
    // A fragment is enough, but a refusal for some other reason still fails the case.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}
