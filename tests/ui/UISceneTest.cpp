#include <stb/stb_truetype.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "flow/Progress.h"
#include "flow/Wallet.h"
#include "grab/GunScope.h"
#include "kit/FileKit.h"
#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/core/Screen.h"
#include "platform/data/LevelData.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "services/AudioService.h"
#include "ui/LevelProgressBar.h"
#include "ui/MoneyPanel.h"
#include "ui/SettingsPanel.h"
#include "ui/UIManager.h"
#include "ui/YouWinPanel.h"

namespace {
// The game's own user-interface scene, from the data folder, beside level scenes made in code.
class UISceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetSize(1080, 2340);
    Screen::SetSafeArea({0, 90, 1080, 2160});
    LevelData::Install(*engine);
    for (const char* level : {"Level01", "Level02", "Level03"}) {
      std::string name = level;
      engine->Scenes().RegisterScene(name, [name](Scene&, std::string&) {
        SceneObject::Create(name + " root");
        return true;
      });
    }
    Log::Clear();
    ui = engine->Scenes().LoadSceneNow("UIScene");
    ASSERT_NE(ui, nullptr);
    engine->Frames(3);
  }
  SceneObject* Find(const std::string& path) const {
    std::string root = path.substr(0, path.find('/'));
    for (auto& r : ui->Roots())
      if (r->Name() == root) {
        if (root == path) return r.get();
        Transform* t = r->GetTransform()->Find(path.substr(root.size() + 1));
        return t ? t->GetObject() : nullptr;
      }
    return nullptr;
  }
  std::string Label(const std::string& path) const { return Find(path)->GetComponent<Text>()->GetText(); }
  Scene* ui = nullptr;
};
}  // namespace

TEST_F(UISceneTest, LoadsWiredAndStartsTheFirstLevel) {
  EXPECT_EQ(Log::ErrorCount(), 0) << (Log::Entries().empty() ? "" : Log::Entries().front().text);
  EXPECT_NE(engine->Scenes().GetSceneByName("Level01"), nullptr);
  EXPECT_TRUE(Find("TouchCanvas/StartHint")->ActiveSelf());  // the controller's Init ran
  EXPECT_NE(engine->FindFirstActive<GunScope>(), nullptr);

  // HUD: level number, the cells of the first group, the money.
  EXPECT_EQ(Label("HudCanvas/SafeTop/LevelNumber"), "Level 1");
  int active = 0;
  Transform* cells = Find("HudCanvas/SafeTop/LevelProgress")->GetTransform();
  EXPECT_GE(cells->ChildCount(), 15);
  for (int i = 0; i < cells->ChildCount(); ++i) active += cells->GetChild(i)->GetObject()->ActiveSelf();
  EXPECT_EQ(active, 3);
  EXPECT_EQ(Label("HudCanvas/SafeTop/Money/Amount"), "0");

  // The safe area keeps the top and bottom bars off the notch.
  auto* top = Find("HudCanvas/SafeTop")->GetComponent<RectTransform>();
  EXPECT_FLOAT_EQ(top->AnchorMax().y, 2250.0f / 2340);
  auto* bottom = Find("HudCanvas/SafeBottom")->GetComponent<RectTransform>();
  EXPECT_FLOAT_EQ(bottom->AnchorMin().y, 90.0f / 2340);

  // Panels and testers' tools wait inactive.
  for (const char* p : {"PanelsCanvas/WinPanel", "PanelsCanvas/LosePanel", "PanelsCanvas/AddItemsPanel",
                        "PanelsCanvas/SettingsPanel", "HudCanvas/SafeBottom/DebugPanel"})
    EXPECT_FALSE(Find(p)->ActiveSelf()) << p;
}

TEST_F(UISceneTest, WinningPaysAndMovesOnToTheNextLevel) {
  UIManager* manager = engine->FindFirstActive<UIManager>();
  ASSERT_NE(manager, nullptr);
  manager->WinPanel()->Show();
  SceneObject* panel = Find("PanelsCanvas/WinPanel");
  EXPECT_TRUE(panel->ActiveSelf());
  EXPECT_EQ(Label("PanelsCanvas/WinPanel/Window/BonusButton/BonusButtonLabel"), "+100");
  engine->RunUntil([&] { return Wallet::Money() == 50; }, 60);
  ASSERT_TRUE(engine->RunUntil([&] { return static_cast<YouWinPanel*>(manager->WinPanel())->CanBeClosed(); }, 120));
  // The group of three: winning the first level turns its cell done.
  Find("PanelsCanvas/WinPanel/Window/BonusButton")->GetComponent<Button>()->Click();
  EXPECT_EQ(Wallet::Money(), 150);
  ASSERT_TRUE(engine->RunUntil([&] { return engine->Scenes().GetSceneByName("Level02") != nullptr; }, 120));
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_EQ(Progress::CurrentLevelIndex(), 1);
  EXPECT_EQ(Label("HudCanvas/SafeTop/LevelNumber"), "Level 2");
  engine->Frames(30);
  EXPECT_EQ(Label("HudCanvas/SafeTop/Money/Amount"), "150");
}

TEST_F(UISceneTest, TheSettingsButtonOpensThePanelWithItsFourSwitches) {
  Find("HudCanvas/SafeTop/SettingsButton")->GetComponent<Button>()->Click();
  SceneObject* settings = Find("PanelsCanvas/SettingsPanel");
  ASSERT_TRUE(settings->ActiveSelf());
  auto* panel = settings->GetComponent<SettingsPanel>();
  ASSERT_NE(panel, nullptr);
  std::vector<OnOffSettings*> switches = panel->GetComponentsInChildren<OnOffSettings>();
  EXPECT_EQ(switches.size(), 4u);
  engine->Frame();
  Find("PanelsCanvas/SettingsPanel/Window/MusicRow/Switch")->GetComponent<Button>()->Click();
  EXPECT_TRUE(AudioService::Instance()->MusicMuted());
  Find("PanelsCanvas/SettingsPanel/Window/CloseButton")->GetComponent<Button>()->Click();
  EXPECT_FALSE(settings->ActiveSelf());
}

// However much a long player has saved, the money label fits its box in the game's own font:
// the renderer shrinks a label to half its size at most, and digits beyond that ran out.
TEST_F(UISceneTest, TheMoneyLabelFitsItsBoxForAnyBalance) {
  const std::vector<unsigned char> ttf = filekit::ReadBytes("data/fonts/DejaVuSans.ttf");
  stbtt_fontinfo font;
  ASSERT_TRUE(stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)));
  // Widths as the renderer measures them: each character's advance at the pixel height.
  auto measure = [&](const std::string& text, float px) {
    float w = 0;
    for (char ch : text) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&font, ch, &advance, &bearing);
      w += static_cast<float>(advance);
    }
    return w * stbtt_ScaleForPixelHeight(&font, px);
  };
  SceneObject* amount = Find("HudCanvas/SafeTop/Money/Amount");
  ASSERT_NE(amount, nullptr);
  auto* panel = amount->GetComponent<MoneyPanel>();
  const Text* label = amount->GetComponent<Text>();
  const Vector2 box = amount->GetComponent<RectTransform>()->SizeDelta();
  // The outline rims the glyphs on both sides.
  const float width = box.x - 2 * label->OutlineWidth();
  // The widest amount of each length: all nines, from one digit to the most the wallet holds.
  std::vector<int64_t> balances{INT64_MAX, INT64_MIN};
  for (int64_t nines = 9; nines < INT64_MAX / 10; nines = nines * 10 + 9) {
    balances.push_back(nines);
    balances.push_back(-nines);
  }
  for (int64_t value : balances) {
    panel->SetMoney(value);
    const std::string shown = label->GetText();
    const TextLines fit = FitText(shown, static_cast<float>(label->FontSize()), width, box.y, measure);
    ASSERT_EQ(fit.lines.size(), 1u) << shown;
    EXPECT_LE(measure(fit.lines[0], fit.pixelHeight), width) << value << " shown as " << shown;
  }
}
