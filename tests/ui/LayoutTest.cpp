/*
 * Checks how rectangles resolve from anchors, pivots and sizes, how the canvas scale turns units
 * into pixels, and how the screen command-line flags are parsed. Tests start from a 1000 x 2000
 * screen, build small trees with UiBuilder and compare the resulting rectangles. The flag test
 * builds no tree: it applies flags in sequence, and its later checks rely on the size and safe
 * area set by the earlier ones.
 */
#include <cmath>

#include "kit/UiKit.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"

namespace {
class LayoutTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
    Screen::SetSize(1000, 2000);
  }
};

// The tolerance of a thousandth of a unit absorbs float rounding in the anchor and scale
// arithmetic.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}
}  // namespace

TEST_F(LayoutTest, RectsResolveAgainstTheParentRect) {
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, pos, size;
    Rect expected;  // in the parent (200, 400, 400 x 800)
  };
  // Size is the anchor span times the parent size plus the size delta; the pivot point sits at the
  // anchor point plus the position. For the corner case the anchor point is (600, 1200), the pivot
  // goes to (590, 1190), and taking off the full 50 x 50 gives (540, 1140).
  const Case cases[] = {
      {"centred, fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {350, 775, 100, 50}},
      {"stretched over the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {200, 400, 400, 800}},
      {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {210, 420, 380, 760}},
      {"top-right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}, {540, 1140, 50, 50}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 30}, {200, 405, 400, 30}},
  };
  Canvas* canvas = UiBuilder::MakeCanvas("Canvas");
  SceneObject* parent = SceneObject::Create("Parent", canvas->GetTransform());
  UiBuilder::Place(parent, 200, 400, 400, 800);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneObject* o = SceneObject::Create(c.what, parent->GetTransform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchorMin(c.anchorMin);
    rt->SetAnchorMax(c.anchorMax);
    rt->SetPivot(c.pivot);
    rt->SetAnchoredPosition(c.pos);
    rt->SetSizeDelta(c.size);
    ExpectRect(rt->ScreenRect(), c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    // The local rectangle has its origin at the pivot, so its corner is minus the pivot times the
    // size: (-50, -25) for the centred 100 x 50 case.
    ExpectRect(rt->GetRect(), -c.pivot.x * c.expected.width, -c.pivot.y * c.expected.height, c.expected.width,
               c.expected.height);
  }
}

TEST_F(LayoutTest, CanvasScaleMapsUnitsToPixels) {
  Canvas* canvas = UiBuilder::MakeCanvas("Canvas");
  SceneObject* o = SceneObject::Create("Box", canvas->GetTransform());
  // An object without a rect stretches over its parent, so the child lays out in the canvas.
  SceneObject* plain = SceneObject::Create("Plain", o->GetTransform());
  RectTransform* child = UiBuilder::Place(SceneObject::Create("Child", plain->GetTransform()), 10, 20, 30, 40);
  // The rect is added after the child was placed, so the child's layout must follow a change
  // further up the tree.
  auto* rt = o->AddComponent<RectTransform>();
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({1, 1});
  rt->SetSizeDelta({0, 0});

  canvas->SetScaleFactor(2);
  // At scale 2 the 1000 x 2000 pixels are 500 x 1000 canvas units, while the screen rectangle
  // stays in pixels.
  ExpectRect(rt->CanvasRect(), 0, 0, 500, 1000);
  ExpectRect(rt->ScreenRect(), 0, 0, 1000, 2000);
  ExpectRect(child->ScreenRect(), 20, 40, 60, 80);

  // Reference 500 x 1000 on a 1000 x 2000 screen: both ratios are 2, whatever the match.
  canvas->SetReferenceResolution({500, 1000});
  EXPECT_NEAR(canvas->ScaleFactor(), 2, 1e-5f);
  // Width ratio 2, height ratio 4: matching halfway gives the geometric mean.
  canvas->SetReferenceResolution({500, 500});
  canvas->SetMatchWidthOrHeight(0.5f);
  EXPECT_NEAR(canvas->ScaleFactor(), std::sqrt(8.0f), 1e-4f);
  // A match of 1 uses the height ratio alone: 2000 / 500 = 4.
  canvas->SetMatchWidthOrHeight(1);
  EXPECT_NEAR(canvas->ScaleFactor(), 4, 1e-5f);
}

TEST_F(LayoutTest, ScreenFlags) {
  EXPECT_TRUE(Screen::ApplyFlag("--screen=720x1280"));
  EXPECT_EQ(Screen::Width(), 720);
  EXPECT_EQ(Screen::Height(), 1280);
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 0, 720, 1280}));
  EXPECT_TRUE(Screen::ApplyFlag("--safe-area=0,40,720,1180"));
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 40, 720, 1180}));
  // False means the flag is not one for the screen, and no error is logged for it.
  EXPECT_FALSE(Screen::ApplyFlag("--seed=3"));
  EXPECT_EQ(Log::ErrorCount(), 0);
  for (const char* bad : {"--screen=720", "--screen=0x100", "--screen=720x1280x3", "--safe-area=1,2,3"}) {
    Log::Clear();
    // A malformed value still returns true, because the flag was recognised. It logs one error
    // that quotes the flag and leaves size and safe area as they were, as the last two checks
    // confirm.
    EXPECT_TRUE(Screen::ApplyFlag(bad)) << bad;
    EXPECT_EQ(Log::ErrorCount(), 1) << bad;
    EXPECT_TRUE(Log::Contains(bad)) << bad;
  }
  EXPECT_EQ(Screen::Width(), 720);
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 40, 720, 1180}));
}
