/*
 * Writes material files into a temporary data folder and loads them through the asset store. One
 * good file checks that the values arrive and that Clone carries them over; then a single bad file
 * is rewritten for each wrong value and must be refused with the exact message.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "data/DataKit.h"
#include "kit/TempFolder.h"
#include "platform/render/Material.h"

using Materials = DataTest;

TEST_F(Materials, SurfaceSettingsLoadAreCopiedAndBadOnesAreRefused) {
  TempFolder dir("materials");
  std::filesystem::create_directories(dir.Path() / "materials");
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.Path() / "materials" / (name + ".json"), std::ios::trunc) << text;
  };
  // No field says that the material is transparent: that follows from the alpha of 0.5 in its
  // colour.
  write("ground", R"({"color": [1, 1, 1, 0.5], "tiling": 4, "shine": 0.25, "rim": 0.8, "glow": 0.5, "castsShadows": false})");
  UseData(dir.Path().string());
  std::string error;
  auto m = AssetStore::Load<Material>("materials/ground.json", error);
  ASSERT_TRUE(m) << error;
  EXPECT_FLOAT_EQ(m->tiling, 4);
  EXPECT_FLOAT_EQ(m->shine, 0.25f);
  EXPECT_FALSE(m->castsShadows);
  EXPECT_TRUE(m->Transparent());
  auto copy = m->Clone();
  EXPECT_FLOAT_EQ(copy->tiling, 4);
  EXPECT_FLOAT_EQ(copy->shine, 0.25f);
  EXPECT_FALSE(copy->castsShadows);
  EXPECT_FLOAT_EQ(copy->rim, 0.8f);
  EXPECT_FLOAT_EQ(copy->glow, 0.5f);

  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      {R"({"tiling": -1})", "materials/bad.json: -: tiling: expected a number of at least 0"},
      {R"({"shine": "very"})", "materials/bad.json: -: shine: expected a number of at least 0"},
      {R"({"castsShadows": 0})", "materials/bad.json: -: castsShadows: expected true or false"},
      {R"({"rim": -0.5})", "materials/bad.json: -: rim: expected a number of at least 0"},
      {R"({"glow": [1]})", "materials/bad.json: -: glow: expected a number of at least 0"},
  };
  for (const Case& c : cases) {
    write("bad", c.text);
    // Each case loads the same path with new text, so the cache is emptied to have the file read
    // again.
    AssetStore::ClearCache();
    error.clear();
    EXPECT_FALSE(AssetStore::Load<Material>("materials/bad.json", error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}
