// What a newcomer sees before the first tap, on screens of every shape: the shipped user
// interface and the first level's lesson, laid out for that screen. The labels, the tap ring
// and the crosshair share the middle column, so each must have its own band of the screen,
// and every one must lie inside the screen and clear of the notch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "kit/TestEngine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/data/LevelData.h"
#include "platform/ui/RectTransform.h"

namespace {

struct Shape {
  const char* name;
  int width, height;
  Rect safe;  // {0, 0, 0, 0}: the whole screen
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

struct Placed {
  std::string path;
  Rect rect;
};

class FirstScreenLayout : public EngineTest, public ::testing::WithParamInterface<Shape> {};

// The one active element whose path ends with `suffix`.
const RectTransform* Find(Engine& engine, const std::string& suffix) {
  for (RectTransform* r : engine.FindAllActive<RectTransform>()) {
    const std::string p = r->GetObject()->Path();
    if (p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0) return r;
  }
  return nullptr;
}

}  // namespace

TEST_P(FirstScreenLayout, EveryLabelHasItsOwnBandInsideTheSafeArea) {
  const Shape& s = GetParam();
  Screen::SetSize(s.width, s.height);
  if (s.safe.width > 0) Screen::SetSafeArea(s.safe);
  const Rect safe = Screen::SafeArea();
  LevelData::Install(*engine);
  Log::Clear();
  ASSERT_NE(engine->Scenes().LoadSceneNow("UIScene"), nullptr);
  for (int i = 0; i < 120 && !Find(*engine, "LessonCanvas/SafeTop"); ++i) engine->Frame();
  engine->Frames(2);
  ASSERT_EQ(Log::ErrorCount(), 0) << Log::Entries().front().text;

  // Top to bottom down the middle of the screen.
  // (The lesson's hints come after the tap, in the band under the cells' caption; the
  // controller's start hint says nothing on the first level.)
  const char* column[] = {"SafeTop/LevelNumber", "SafeTop/LevelProgress", "SafeTop/LevelCellsCaption",
                          "Crosshair",           "Crosshair/BarBack",     "TapToStart/Ring",
                          "TapToStart/Label"};
  std::vector<Placed> placed;
  for (const char* name : column) {
    const RectTransform* r = Find(*engine, name);
    ASSERT_NE(r, nullptr) << name << " is not shown";
    placed.push_back({name, r->ScreenRect()});
  }
  for (const Placed& p : placed) {
    // Screen pixels, origin at the bottom left.
    EXPECT_GE(p.rect.yMin(), safe.yMin() - 0.5f) << p.path << " runs below the safe area on a " << s.name;
    EXPECT_LE(p.rect.yMax(), safe.yMax() + 0.5f) << p.path << " runs above the safe area on a " << s.name;
    EXPECT_GE(p.rect.xMin(), safe.xMin() - 0.5f) << p.path << " runs off the left on a " << s.name;
    EXPECT_LE(p.rect.xMax(), safe.xMax() + 0.5f) << p.path << " runs off the right on a " << s.name;
  }
  // The crosshair's bar hangs under it: one band for the two.
  for (size_t i = 0; i < placed.size(); ++i)
    if (placed[i].path == "Crosshair/BarBack") {
      Rect& c = placed[i - 1].rect;
      float bottom = std::min(c.yMin(), placed[i].rect.yMin());
      c.height = c.yMax() - bottom;
      c.y = bottom;
      placed.erase(placed.begin() + static_cast<long>(i));
      break;
    }
  for (size_t i = 0; i + 1 < placed.size(); ++i)
    EXPECT_LE(placed[i + 1].rect.yMax(), placed[i].rect.yMin() + 0.5f)
        << placed[i + 1].path << " overlaps " << placed[i].path << " on a " << s.name;
}

// Phones (with their notch and home bar, in both orientations), a tablet, desktop windows.
INSTANTIATE_TEST_SUITE_P(Screens, FirstScreenLayout,
                         ::testing::Values(Shape{"window 9:16", 540, 960, {}},
                                           Shape{"full HD portrait", 1080, 1920, {}},
                                           Shape{"phone with notch", 1170, 2532, {0, 102, 1170, 2532 - 102 - 141}},
                                           Shape{"phone turned", 2532, 1170, {141, 63, 2532 - 282, 1170 - 63}},
                                           Shape{"small phone", 750, 1334, {}}, Shape{"tablet 3:4", 768, 1024, {}},
                                           Shape{"desktop 16:9", 1920, 1080, {}},
                                           Shape{"desktop 21:9", 2560, 1080, {}}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });
