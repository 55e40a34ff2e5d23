/*
 * Tests the parts of the screen that show a player's progress and money, each built in code with
 * its fields filled through the config helpers. Most tests change the level index or the wallet,
 * or raise the win event, and then read labels, cells, anchors or alpha. Many of these checks come
 * with no frame in between, so the element has to answer inside the call that made the change.
 * Parts that need their references when they come up are built on an inactive object and activated
 * afterwards.
 */
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flow/Progress.h"
#include "flow/Wallet.h"
#include "kit/FieldConfig.h"
#include "kit/TestEngine.h"
#include "platform/core/Screen.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/KillPopups.h"
#include "ui/LevelNumberPanel.h"
#include "ui/LevelProgressBar.h"
#include "ui/MoneyPanel.h"
#include "ui/TapToStartPanel.h"
#include "ui/UISafeArea.h"
#include "ui/YouWinPanel.h"

namespace {
class HudTest : public EngineTest {
 protected:
  EngineOptions Options() override {
    EngineOptions o;
    // A sixteenth is exact in binary, so frame times add up without error: four steps are 0.25 s
    // and five are 0.3125 s, on either side of the 0.3 s the money label takes to count.
    o.frameTime = 1.0f / 16;
    return o;
  }
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene("UIScene");
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
  }
  // The bar with 15 cells and a background, inactive until the test has set the index.
  LevelProgressBar* MakeBar() {
    SceneObject* o = SceneObject::Create("LevelProgress", canvas->GetTransform());
    o->SetActive(false);
    background = o->AddComponent<RectTransform>();
    // The bar replaces the width of 10 with its own, while the height of 24 has to survive; the
    // progress test checks both.
    background->SetSizeDelta({10, 24});
    auto* bar = o->AddComponent<LevelProgressBar>();
    std::vector<cfg::Value> cells;
    for (int i = 0; i < 15; ++i) {
      Image* cell = SceneObject::Create("Cell" + std::to_string(i), o->GetTransform())->AddComponent<Image>();
      images.push_back(cell);
      cells.push_back(cfg::RefTo(cell));
    }
    cfg::Set(bar, "_positions", cfg::List(cells));
    cfg::Set(bar, "_backgroundRect", cfg::RefTo(background));
    // The expected background width is this size times the number of active cells plus one: 3
    // cells give 160, 5 give 240 and 15 give 640.
    cfg::Set(bar, "_cellSize", cfg::Num(40));
    SetSprites(bar);
    return bar;
  }
  void SetSprites(LevelProgressBar* bar);
  // (active cells, done cells), checking that the active ones come first.
  std::pair<int, int> Cells() const {
    int active = 0, finished = 0;
    for (size_t i = 0; i < images.size(); ++i) {
      Image* c = images[i];
      if (!c->GetObject()->ActiveSelf()) continue;
      // Fails on a gap: with cells 0 and 2 active, the count is still 1 when the loop reaches
      // index 2.
      EXPECT_EQ(static_cast<size_t>(active), i) << "cells are active from the left";
      ++active;
      if (c->GetSprite() == done)
        ++finished;
      else
        EXPECT_EQ(c->GetSprite(), undone);
    }
    return {active, finished};
  }
  Text* MakeLabel(const std::string& name) {
    return SceneObject::Create(name, canvas->GetTransform())->AddComponent<Text>();
  }

  SceneObject* canvas = nullptr;
  RectTransform* background = nullptr;
  std::vector<Image*> images;
  // Two empty sprites are enough, because the cells are compared by which sprite object they hold,
  // not by its content.
  std::shared_ptr<Sprite> done = std::make_shared<Sprite>();
  std::shared_ptr<Sprite> undone = std::make_shared<Sprite>();
};

// The sprites are assets: set them the way a loaded file would.
class SpriteContext : public cfg::Context {
 public:
  // Handed out for whatever type and path is asked, so the path given in SetSprites never has to
  // name a real file.
  std::shared_ptr<Asset> asset;
  std::shared_ptr<Asset> LoadAsset(std::type_index, const std::string&) override { return asset; }
};
// Defined down here because it needs the complete SpriteContext. It returns void because
// ASSERT_TRUE can't be used in a function that returns a value; a failure leaves this function,
// not the test that called it.
void HudTest::SetSprites(LevelProgressBar* bar) {
  const TypeInfo* ti = Registry::Get().TypeOf(bar);
  for (auto [field, sprite] : {std::pair<const char*, std::shared_ptr<Sprite>>{"_done", done}, {"_undone", undone}}) {
    SpriteContext ctx;
    ctx.field = field;
    ctx.asset = sprite;
    ASSERT_TRUE(ti->FindField(field)->Read(bar, cfg::Str("sprites/x.png"), ctx)) << field;
  }
}
}  // namespace

TEST_F(HudTest, LevelNumberFollowsTheIndex) {
  Text* label = MakeLabel("Level");
  auto* panel = label->GetObject()->AddComponent<LevelNumberPanel>();
  cfg::Set(panel, "_label", cfg::RefTo(label));
  // The number shown is the index plus one, as the index counts from zero: index 4 gives "Level
  // 5".
  cfg::Set(panel, "_template", cfg::Str("Level {0}"));
  engine->Frame();
  EXPECT_EQ(label->GetText(), "Level 1");
  Progress::SetCurrentLevelIndex(4);
  EXPECT_EQ(label->GetText(), "Level 5");
  // The panel is destroyed while its object is inactive, so it has to stop listening on this path
  // too.
  label->GetObject()->SetActive(false);
  engine->Destroy(panel);
  engine->Frame();
  Progress::SetCurrentLevelIndex(7);  // a destroyed panel no longer listens
  EXPECT_EQ(label->GetText(), "Level 5");
}

TEST_F(HudTest, GroupsOfLevels) {
  LevelProgressBar* bar = MakeBar();
  // The cells are the size of the group an index falls in, the place its position there from zero.
  // The cases fit groups that start at 0, 3, 8, 16, 28, 40 and 55, with 15 levels in each from 40
  // on. Index 7 is thus the last of the five from 3 to 7, at place 4.
  struct Case {
    int index, cells, place;
  };
  // The largest index must not overflow on the way: (2147483647 - 55) % 15 gives place 12.
  const int top = INT_MAX;
  for (Case c : {Case{0, 3, 0}, Case{2, 3, 2}, Case{3, 5, 0}, Case{7, 5, 4}, Case{8, 8, 0}, Case{16, 12, 0},
                 Case{27, 12, 11}, Case{28, 12, 0}, Case{40, 15, 0}, Case{54, 15, 14}, Case{55, 15, 0}, Case{60, 15, 5},
                 Case{70, 15, 0}, Case{85, 15, 0}, Case{top, 15, (top - 55) % 15}}) {
    SCOPED_TRACE(c.index);
    // Starts at a value no case expects, so a call that leaves the place unwritten fails.
    int place = -1;
    EXPECT_EQ(bar->GetPositionsCountFromlevelIndex(c.index, place), c.cells);
    EXPECT_EQ(place, c.place);
  }
}

TEST_F(HudTest, ProgressCellsAndTheGroupBonus) {
  // Index 2 is the last level of the first group of three, so two cells are done before the win
  // and all three after it.
  Progress::SetCurrentLevelIndex(2);
  LevelProgressBar* bar = MakeBar();
  bar->GetObject()->SetActive(true);
  engine->Frame();
  EXPECT_EQ(Cells(), std::make_pair(3, 2));
  EXPECT_FLOAT_EQ(background->SizeDelta().x, 40 * 4);
  EXPECT_FLOAT_EQ(background->SizeDelta().y, 24);

  // Winning the last level of a group completes it and pays the bonus.
  YouWinPanel::Showing->Invoke();
  EXPECT_EQ(Cells(), std::make_pair(3, 3));
  // The test raises the event itself and makes no win panel, so this money is the group bonus
  // alone, not the level's reward.
  EXPECT_EQ(Wallet::Money(), 50);
  EXPECT_FLOAT_EQ(background->SizeDelta().x, 40 * 4);

  Progress::SetCurrentLevelIndex(3);
  EXPECT_EQ(Cells(), std::make_pair(5, 0));
  EXPECT_FLOAT_EQ(background->SizeDelta().x, 40 * 6);

  Progress::SetCurrentLevelIndex(4);
  // Index 4 is second in the group of five. The win marks its cell, which makes two, but the group
  // isn't complete and the money stays at 50.
  YouWinPanel::Showing->Invoke();
  EXPECT_EQ(Cells(), std::make_pair(5, 2));
  EXPECT_EQ(Wallet::Money(), 50);

  Progress::SetCurrentLevelIndex(60);
  EXPECT_EQ(Cells(), std::make_pair(15, 5));
  EXPECT_FLOAT_EQ(background->SizeDelta().x, 40 * 16);
}

TEST_F(HudTest, MoneyLabelCountsToTheNewAmount) {
  Wallet::TryToAddMoney(250);
  Text* label = MakeLabel("Money");
  // Kept inactive until the label is set. On activation the panel shows the 250 already in the
  // wallet at once, without counting up to it.
  label->GetObject()->SetActive(false);
  auto* panel = label->GetObject()->AddComponent<MoneyPanel>();
  cfg::Set(panel, "_label", cfg::RefTo(label));
  label->GetObject()->SetActive(true);
  EXPECT_EQ(label->GetText(), "250");

  engine->Frame();  // so the first step reads a frame time
  Wallet::TryToAddMoney(100);
  // Read before any frame has run, so the first step has to happen inside the wallet's change.
  // Entry i then stands at (i + 1) / 16 s.
  std::vector<int> shown{std::stoi(label->GetText())};
  for (int i = 0; i < 6; ++i) {
    engine->Frame();
    shown.push_back(std::stoi(label->GetText()));
  }
  EXPECT_GT(shown.front(), 250);
  EXPECT_LT(shown[3], 350);  // 0.25 s after the change
  EXPECT_EQ(shown[4], 350);  // the first step at or past 0.3 s
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]);

  // Disabled, it no longer follows the wallet.
  label->GetObject()->SetActive(false);
  Wallet::TryToAddMoney(5);
  // Half a second, longer than a whole count, so a panel that still followed the wallet would show
  // 355 by now.
  engine->Frames(8);
  EXPECT_EQ(label->GetText(), "350");
}

// Money is kept from run to run and grows: the label shows plain digits while they fit and
// then gives three significant digits and a unit, cut down so it never shows more than there is.
TEST_F(HudTest, MoneyIsShownPlainAndThenShortWithoutRoundingUp) {
  struct Case {
    int64_t money;
    const char* shown;
  };
  // Up to ten digits stay plain, and the sign isn't counted. From 10000000000 on, the digits after
  // the third are dropped: 10199999999 is 10.199 billion and shows as 10.1B. Negative amounts are
  // cut towards zero in the same way. INT64_MIN is here because its positive counterpart doesn't
  // fit in int64_t, so a plain negation would overflow.
  const Case cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1000"},
      {999999999, "999999999"},
      {9999999999, "9999999999"},
      {10000000000, "10.0B"},
      {10199999999, "10.1B"},
      {19999999999, "19.9B"},
      {123456789012, "123B"},
      {999999999999, "999B"},
      {1000000000000, "1.00T"},
      {45678901234567, "45.6T"},
      {789000000000000, "789T"},
      {1000000000000000, "1.00Qa"},
      {INT64_MAX, "9.22Qi"},
      {-1234, "-1234"},
      {-9999999999, "-9999999999"},
      {-12345678901, "-12.3B"},
      {INT64_MIN, "-9.22Qi"},
  };
  for (const Case& c : cases) EXPECT_EQ(MoneyPanel::Format(c.money), c.shown) << c.money;
}

TEST_F(HudTest, SafeAreaAnchors) {
  // The expected anchors are the edges of the safe area divided by the screen size of 1000 by
  // 2000. For the second case the lower edge is 100 / 2000 = 0.05 and the upper (100 + 1800) /
  // 2000 = 0.95.
  struct Case {
    Rect safe;
    Vector2 min, max;
  };
  for (Case c : {Case{{0, 0, 1000, 2000}, {0, 0}, {1, 1}}, Case{{0, 100, 1000, 1800}, {0, 0.05f}, {1, 0.95f}},
                 Case{{50, 0, 900, 1900}, {0.05f, 0}, {0.95f, 0.95f}}}) {
    SCOPED_TRACE(c.safe.y);
    Screen::SetSize(1000, 2000);
    Screen::SetSafeArea(c.safe);
    SceneObject* host = SceneObject::Create("SafeArea", canvas->GetTransform());
    host->SetActive(false);
    auto* top = SceneObject::Create("Top", host->GetTransform())->AddComponent<RectTransform>();
    auto* bottom = SceneObject::Create("Bottom", host->GetTransform())->AddComponent<RectTransform>();
    auto* fit = host->AddComponent<UISafeArea>();
    cfg::Set(fit, "_topAnchor", cfg::List({cfg::RefTo(top)}));
    cfg::Set(fit, "_bottomAnchor", cfg::List({cfg::RefTo(bottom)}));
    // The anchors are fitted during activation, so the screen, the safe area and both lists have
    // to be set before this.
    host->SetActive(true);
    EXPECT_FLOAT_EQ(top->AnchorMax().x, c.max.x);
    EXPECT_FLOAT_EQ(top->AnchorMax().y, c.max.y);
    EXPECT_FLOAT_EQ(bottom->AnchorMin().x, c.min.x);
    EXPECT_FLOAT_EQ(bottom->AnchorMin().y, c.min.y);
    // Only the edge each list follows changes.
    EXPECT_FLOAT_EQ(top->AnchorMin().x, 0.5f);
    EXPECT_FLOAT_EQ(bottom->AnchorMax().y, 0.5f);
  }
}

TEST_F(HudTest, TapToStartHidesItselfAndLetsTouchesThrough) {
  SceneObject* o = SceneObject::Create("TapToStart", canvas->GetTransform());
  auto* group = o->AddComponent<CanvasGroup>();
  auto* panel = o->AddComponent<TapToStartPanel>();
  cfg::Set(panel, "_canvasGroup", cfg::RefTo(group));
  PointerEventData press;
  // Calls the handler directly, with no raycast or frame, so both effects have to be in place when
  // it returns.
  panel->OnPointerDown(press);
  EXPECT_EQ(group->Alpha(), 0);
  EXPECT_FALSE(group->BlocksRaycasts());
}

// The money pop-ups of a level's kills add up to the reward its win panel pays: with no
// enemy left standing a kill shows all that is left, and a new level's kills start over.
using KillPopupShares = EngineTest;
TEST_F(KillPopupShares, TheLastKillShowsWhatIsLeftAndANewLevelStartsOver) {
  MakeScene("Hud");
  auto* popups = SceneObject::Create("Hud")->AddComponent<KillPopups>();
  engine->Frame();
  // The scene is given no enemies, so this kill counts as the last one and takes the whole reward.
  EXPECT_EQ(popups->Pop({0, 0, 5}), YouWinPanel::MoneyReward);
  EXPECT_EQ(popups->Pop({0, 0, 5}), 0) << "nothing is shown twice";
  // The win event makes the full reward available again for the next level.
  YouWinPanel::Showing->Invoke();
  EXPECT_EQ(popups->Pop({0, 0, 5}), YouWinPanel::MoneyReward);
}
