/*
 * Loads environment themes and checks their values, the materials they put in place of the shared
 * ones, which look is current and how faulty themes are reported. The first test reads the real
 * data folder. The other two write a small folder of themes and scenes, point the asset store at
 * it with UseData and load a level through the engine, so the theme is reached through the
 * component in the scene.
 */
#include <gtest/gtest.h>

#include "data/DataKit.h"
#include "platform/render/Environment.h"
#include "platform/render/Material.h"

using Themes = DataTest;

// The shipped themes: each loads, and each but the default look draws the shared ground and
// border as its own textured materials.
TEST_F(Themes, ShippedThemesLoadAndStandInForTheSharedMaterials) {
  UseData("data");
  auto ground = AssetStore::Load<Material>("materials/ground.json");
  auto hedge = AssetStore::Load<Material>("materials/hedge.json");
  ASSERT_TRUE(ground && hedge);
  for (const std::string& name : EnvironmentThemeNames()) {
    std::string error;
    auto s = AssetStore::Load<EnvironmentSettings>("themes/" + name + ".json", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->name, name);
    EXPECT_LT(s->fogStart, s->fogEnd) << name;
    // The vector points the way the light travels, so a sun overhead has a negative y.
    EXPECT_LT(s->sunDirection.y, 0) << name << ": the sun shines from above";
    // The look of every setting: a livelier palette, a sun in the sky and some clouds.
    EXPECT_GT(s->saturation, 1) << name;
    EXPECT_GT(s->sunSize, 0) << name;
    EXPECT_GT(s->clouds, 0) << name;
    if (name == "meadow") continue;
    for (const Material* shared : {ground.get(), hedge.get()}) {
      const Material* drawn = s->Resolve(shared);
      EXPECT_NE(drawn, shared) << name << " keeps " << shared->name;
      EXPECT_TRUE(drawn->texture) << name << ": " << drawn->name;
    }
  }
}

TEST_F(Themes, TheLevelsThemeIsTheCurrentLookWhileItsObjectIsActive) {
  auto dir = TempFolder("theme_level");
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "themes");
  // The text holds no name, yet the look must report itself as "dusk" once the level is loaded.
  std::ofstream(dir / "themes" / "dusk.json") << R"({"fog": [0.5, 0.2, 0.1], "fogStart": 10, "fogEnd": 20})";
  std::ofstream(dir / "scenes" / "L.json")
      << R"({"objects": [{"name": "Env", "components": [{"type": "EnvironmentTheme", "theme": "dusk"}]}]})";
  UseData(dir.string());
  // No theme loaded: the built-in default (this folder has no meadow file).
  EXPECT_EQ(EnvironmentTheme::Current().name, "meadow");
  Scene* scene = engine->Scenes().LoadSceneNow("L");
  ASSERT_NE(scene, nullptr);
  engine->Frame();
  EXPECT_EQ(EnvironmentTheme::Current().name, "dusk");
  EXPECT_FLOAT_EQ(EnvironmentTheme::Current().fogEnd, 20);
  auto* theme = engine->FindFirstActive<EnvironmentTheme>();
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->Theme(), "dusk");
  // Switching off the object is enough to end its look: the level stays loaded, but Current falls
  // back to the built-in default.
  theme->GetObject()->SetActive(false);
  EXPECT_EQ(EnvironmentTheme::Current().name, "meadow");
}

// Three theme files are each wrong in one way, "dusk" is a known name without a file, and "mars"
// is not a known name. In each case the whole level must fail to load.
TEST_F(Themes, UnknownOrBrokenThemesAreRefusedWithTheLevel) {
  auto dir = TempFolder("theme_broken");
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "themes");
  std::ofstream(dir / "themes" / "quarry.json") << R"({"fogStart": 50, "fogEnd": 20})";
  std::ofstream(dir / "themes" / "meadow.json") << R"({"clouds": 1.5})";
  std::ofstream(dir / "themes" / "harbor.json") << R"({"materials": {"materials/none.json": "materials/x.json"}})";
  // `theme` is pasted into the scene as raw JSON, so names bring their own quotes and the 3 stands
  // as a number.
  struct Case {
    std::string theme, error;
  };
  const Case cases[] = {
      {"\"mars\"", "EnvironmentTheme.theme: unknown theme \"mars\" (known: meadow, quarry, harbor, dusk)"},
      {"3", "EnvironmentTheme.theme: expected a theme name"},
      {"\"quarry\"", "themes/quarry.json: -: fogEnd: must lie beyond fogStart"},
      {"\"harbor\"", "themes/harbor.json: -: materials: materials/none.json: file not found"},
      {"\"dusk\"", "themes/dusk.json: file not found"},
      {"\"meadow\"", "themes/meadow.json: -: clouds: expected a share from 0 to 1"},
  };
  UseData(dir.string());
  for (const Case& c : cases) {
    std::ofstream(dir / "scenes" / "Bad.json", std::ios::trunc)
        << R"({"objects": [{"name": "Env", "components": [{"type": "EnvironmentTheme", "theme": )" << c.theme
        << "}]}]}";
    // Without this, a message left by an earlier case could satisfy the search below.
    Log::Clear();
    EXPECT_EQ(engine->Scenes().LoadSceneNow("Bad"), nullptr) << c.theme;
    bool found = false;
    // The message may stand anywhere in the log and be part of a longer line, so each entry is
    // searched.
    for (const auto& e : Log::Entries()) found = found || e.text.find(c.error) != std::string::npos;
    EXPECT_TRUE(found) << c.theme << " should say: " << c.error
                       << "\nlog: " << (Log::Entries().empty() ? "" : Log::Entries().back().text);
  }
}
