#include <stb/stb_truetype.h>

#include <climits>
#include <fstream>
#include <functional>
#include <map>
#include <cstdint>
#include <string>
#include <vector>

#include "flow/BestRuns.h"
#include "flow/LevelStars.h"
#include "flow/Progress.h"
#include "flow/Shop.h"
#include "flow/Wallet.h"
#include "grab/GunScope.h"
#include "grab/Loadout.h"
#include "kit/FileKit.h"
#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/data/LevelData.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "services/AudioService.h"
#include "services/EffectSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "services/DragSettings.h"
#include "ui/LevelProgressBar.h"
#include "ui/MoneyPanel.h"
#include "ui/SettingsPanel.h"
#include "ui/ShopPanel.h"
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
      engine->Scenes().RegisterScene(name, [this, name](Scene&, std::string&) {
        ++loads[name];
        SceneObject::Create(name + " root");
        return true;
      });
    }
    Log::Clear();
    ui = engine->Scenes().LoadSceneNow("UIScene");
    ASSERT_NE(ui, nullptr);
    engine->Frames(3);
  }
  std::map<std::string, int> loads;  // times each level scene was loaded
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

TEST_F(UISceneTest, TheSettingsButtonOpensThePanelWithItsSwitches) {
  Find("HudCanvas/SafeTop/SettingsButton")->GetComponent<Button>()->Click();
  SceneObject* settings = Find("PanelsCanvas/SettingsPanel");
  ASSERT_TRUE(settings->ActiveSelf());
  auto* panel = settings->GetComponent<SettingsPanel>();
  ASSERT_NE(panel, nullptr);
  std::vector<OnOffSettings*> switches = panel->GetComponentsInChildren<OnOffSettings>();
  EXPECT_EQ(switches.size(), 5u);
  engine->Frame();
  Find("PanelsCanvas/SettingsPanel/Window/MusicRow/Switch")->GetComponent<Button>()->Click();
  EXPECT_TRUE(AudioService::Instance()->MusicMuted());
  // The screen effects are on until turned off, and stored when they are.
  EXPECT_TRUE(EffectSettings::ShakeOn());
  EXPECT_TRUE(EffectSettings::SlowMotionOn());
  Find("PanelsCanvas/SettingsPanel/Window/ShakeRow/Switch")->GetComponent<Button>()->Click();
  EXPECT_FALSE(EffectSettings::ShakeOn());
  EXPECT_TRUE(EffectSettings::SlowMotionOn());
  Find("PanelsCanvas/SettingsPanel/Window/SlowMotionRow/Switch")->GetComponent<Button>()->Click();
  EXPECT_FALSE(EffectSettings::SlowMotionOn());
  EXPECT_EQ(Prefs::GetInt(EffectSettings::ShakeKey, 1), 0);
  Find("PanelsCanvas/SettingsPanel/Window/CloseButton")->GetComponent<Button>()->Click();
  EXPECT_FALSE(settings->ActiveSelf());
}

// The settings lead to the map: its cells show each level's best stars, the levels reached can
// be picked, and a picked one is played at once.
TEST_F(UISceneTest, TheMapShowsTheStarsAndPlaysAPickedLevel) {
  Progress::SetCurrentLevelIndex(2);
  LevelStars::Record(0, 3);
  LevelStars::Record(1, 1);
  Find("HudCanvas/SafeTop/SettingsButton")->GetComponent<Button>()->Click();
  engine->Frame();
  Find("PanelsCanvas/SettingsPanel/Window/LevelsButton")->GetComponent<Button>()->Click();
  EXPECT_FALSE(Find("PanelsCanvas/SettingsPanel")->ActiveSelf());
  SceneObject* map = Find("PanelsCanvas/LevelMapPanel");
  ASSERT_TRUE(map->ActiveSelf());
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  // One cell per level of the sequence; those beyond the player's place are locked.
  EXPECT_TRUE(Find("PanelsCanvas/LevelMapPanel/Window/Cell30")->ActiveSelf());
  EXPECT_FALSE(Find("PanelsCanvas/LevelMapPanel/Window/Cell04")->GetComponent<Button>()->Interactable());
  auto starLit = [&](const std::string& cell, int k) {
    Color c = Find("PanelsCanvas/LevelMapPanel/Window/" + cell + "/Star" + std::to_string(k))->GetComponent<Image>()->GetColor();
    return c.b < 0.3f;  // gold, not grey
  };
  EXPECT_TRUE(starLit("Cell01", 3));
  EXPECT_TRUE(starLit("Cell02", 1));
  EXPECT_FALSE(starLit("Cell02", 2));
  EXPECT_FALSE(starLit("Cell03", 1));
  EXPECT_TRUE(Find("PanelsCanvas/LevelMapPanel/Window/Cell03")->GetComponent<Button>()->Interactable());

  Find("PanelsCanvas/LevelMapPanel/Window/Cell01")->GetComponent<Button>()->Click();
  EXPECT_FALSE(map->ActiveSelf());
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_EQ(Progress::CurrentLevelIndex(), 0);
  EXPECT_EQ(Progress::SequencePosition(), 2);
  ASSERT_TRUE(engine->RunUntil([&] { return engine->Scenes().GetSceneByName("Level01") != nullptr; }, 120));
}

// The shop opens from the win panel over it and is worked by finger: a press and release on
// a row's button buys, the money shown and stored drops, the bought skin is put on the gun, a
// look the money does not reach cannot be bought, and an upgrade rises a level.
TEST_F(UISceneTest, TheWinPanelsShopSellsByTouchAndPutsOnWhatIsBought) {
  std::shared_ptr<ShopCatalog> catalog = ShopCatalog::Current();
  ASSERT_TRUE(catalog);
  const ShopCatalog::Look& second = catalog->Skins()[1];
  const ShopCatalog::Look& dearest = catalog->Skins().back();
  // Enough for the second skin and the first upgrade level, not for the dearest skin.
  const int64_t upgradePrice = catalog->Upgrades().front().levels.front().price;
  ASSERT_LT(second.price + upgradePrice, dearest.price);
  Wallet::TryToAddMoney(second.price + upgradePrice - YouWinPanel::MoneyReward);
  UIManager* manager = engine->FindFirstActive<UIManager>();
  manager->WinPanel()->Show();
  ASSERT_TRUE(engine->RunUntil([&] { return static_cast<YouWinPanel*>(manager->WinPanel())->CanBeClosed(); }, 120));
  auto tap = [&](const std::string& path) {
    SceneObject* o = Find(path);
    ASSERT_TRUE(o && o->ActiveInHierarchy()) << path;
    Rect r = o->GetComponent<RectTransform>()->ScreenRect();
    Vector2 at(r.x + r.width / 2, r.y + r.height / 2);
    Pointer::Press(at);
    engine->Frame();
    Pointer::Release(at);
    engine->Frame();
  };
  tap("PanelsCanvas/WinPanel/Window/Skip/ShopButton");
  SceneObject* shop = Find("PanelsCanvas/ShopPanel");
  ASSERT_TRUE(shop->ActiveSelf());
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  const std::string rows = "PanelsCanvas/ShopPanel/Window/";
  EXPECT_EQ(Label(rows + "Amount"), std::to_string(Wallet::Money()));
  EXPECT_EQ(Label(rows + "Row1/Name"), catalog->Skins()[0].name);
  EXPECT_EQ(Label(rows + "Row1/Button/ButtonLabel"), "In use");
  const std::string last = rows + "Row" + std::to_string(catalog->Skins().size());
  EXPECT_FALSE(Find(last + "/Button")->GetComponent<Button>()->Interactable());

  // A press on the shut button of the dearest skin buys nothing.
  const int64_t before = Wallet::Money();
  tap(last + "/Button");
  EXPECT_EQ(Wallet::Money(), before);
  EXPECT_FALSE(Shop::Owns(*catalog, dearest.id));

  tap(rows + "Row2/Button");
  EXPECT_EQ(Wallet::Money(), before - second.price);
  EXPECT_EQ(Prefs::GetString(Wallet::MoneyKey), std::to_string(before - second.price));
  EXPECT_TRUE(Shop::Owns(*catalog, second.id));
  EXPECT_EQ(Loadout::Gun(), second.gun);
  EXPECT_EQ(Label(rows + "Row2/Button/ButtonLabel"), "In use");
  EXPECT_EQ(Label(rows + "Row1/Button/ButtonLabel"), "Use");
  EXPECT_EQ(Label(rows + "Amount"), std::to_string(before - second.price));
  EXPECT_NE(Label(rows + "Message").find(second.name), std::string::npos);

  tap(rows + "UpgradesTab");
  EXPECT_EQ(shop->GetComponent<ShopPanel>()->CurrentTab(), ShopPanel::Tab::Upgrades);
  EXPECT_EQ(Label(rows + "Row1/Name"), catalog->Upgrades().front().name);
  // Rows beyond the tab's entries are hidden.
  const std::string firstUnused = rows + "Row" + std::to_string(catalog->Upgrades().size() + 1);
  ASSERT_NE(Find(firstUnused), nullptr);
  EXPECT_FALSE(Find(firstUnused)->ActiveSelf());
  EXPECT_EQ(Label(rows + "Row1/Swatch/Badge"), "0/" + std::to_string(catalog->Upgrades().front().levels.size()));
  tap(rows + "Row1/Button");
  EXPECT_EQ(Shop::UpgradeLevel(*catalog, catalog->Upgrades().front().id), 1);
  EXPECT_EQ(Wallet::Money(), 0);
  EXPECT_EQ(Label(rows + "Row1/Swatch/Badge"), "1/" + std::to_string(catalog->Upgrades().front().levels.size()));

  tap(rows + "CloseButton");
  EXPECT_FALSE(shop->ActiveSelf());
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_TRUE(Find("PanelsCanvas/WinPanel")->ActiveSelf());
}

// The pause button stops the level under a menu that hides the HUD; "Resume" lets it go on
// from where it stood, "Map" and "Shop" hand the stopped time to the map or the shop, and
// "Restart" loads the level again.
TEST_F(UISceneTest, PauseStopsTheLevelUntilResumed) {
  SceneObject* pause = Find("PanelsCanvas/PausePanel");
  Canvas* hud = Find("HudCanvas")->GetComponent<Canvas>();
  auto open = [&] {
    Find("HudCanvas/SafeTop/PauseButton")->GetComponent<Button>()->Click();
    engine->Frame();
    ASSERT_TRUE(pause->ActiveSelf());
  };
  auto click = [&](const std::string& button) {
    Find("PanelsCanvas/PausePanel/Window/" + button)->GetComponent<Button>()->Click();
  };
  const double before = Time::TimeSinceStart();
  open();
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  EXPECT_FALSE(hud->Enabled());
  const double paused = Time::TimeSinceStart();
  engine->Frames(30);
  EXPECT_EQ(Time::TimeSinceStart(), paused);
  EXPECT_GE(paused, before);
  click("ResumeButton");
  EXPECT_FALSE(pause->ActiveSelf());
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_TRUE(hud->Enabled());
  engine->Frames(30);
  EXPECT_GT(Time::TimeSinceStart(), paused);

  open();
  click("MapButton");
  SceneObject* map = Find("PanelsCanvas/LevelMapPanel");
  EXPECT_FALSE(pause->ActiveSelf());
  ASSERT_TRUE(map->ActiveSelf());
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  EXPECT_FALSE(hud->Enabled());
  Find("PanelsCanvas/LevelMapPanel/Window/CloseButton")->GetComponent<Button>()->Click();
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_TRUE(hud->Enabled());

  open();
  click("ShopButton");
  SceneObject* shop = Find("PanelsCanvas/ShopPanel");
  EXPECT_FALSE(pause->ActiveSelf());
  ASSERT_TRUE(shop->ActiveSelf());
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  EXPECT_FALSE(hud->Enabled());
  Find("PanelsCanvas/ShopPanel/Window/CloseButton")->GetComponent<Button>()->Click();
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_TRUE(hud->Enabled());

  const int loaded = loads["Level01"];
  open();
  click("RestartButton");
  EXPECT_FALSE(pause->ActiveSelf());
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  ASSERT_TRUE(engine->RunUntil([&] { return loads["Level01"] > loaded; }, 120));
}

// A slider follows the finger at once (the mix changes while it moves) and stores its level
// when the finger lets go; the panel shows the stored level when it opens again.
TEST_F(UISceneTest, SlidersApplyWhileMovedAndStoreOnRelease) {
  struct Case {
    const char* slider;
    float at;  // where on the track the finger lets go
    std::function<float()> applied;
    std::function<int()> stored;
    float expectApplied;
    int expectStored;
    bool appliesLive;  // the mix follows the finger; the drag speed applies from the release
  };
  const std::vector<Case> cases = {
      {"MusicRow/Slider", 0.5f, [] { return AudioSource::BusVolume(AudioSource::Bus::Music); },
       [] { return Prefs::GetInt(AudioService::MUSIC_VOLUME_KEY, -1); }, 0.25f, 50, true},
      {"SoundsRow/Slider", 0.0f, [] { return AudioSource::BusVolume(AudioSource::Bus::Sounds); },
       [] { return Prefs::GetInt(AudioService::SOUND_VOLUME_KEY, -1); }, 0.0f, 0, true},
      {"DragRow/Slider", 1.0f, [] { return DragSettings::Multiplier(); },
       [] { return Prefs::GetInt(DragSettings::SensitivityKey, -1); }, 2.0f, 200, false},
  };
  Find("HudCanvas/SafeTop/SettingsButton")->GetComponent<Button>()->Click();
  engine->Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider);
    const std::string path = std::string("PanelsCanvas/SettingsPanel/Window/") + c.slider;
    const Rect track = Find(path + "/Track")->GetComponent<Image>()->ScreenRect();
    const float y = track.y + track.height * 0.5f;
    EventSystem* events = EventSystem::Current();
    events->Enqueue({EventSystem::Input::Kind::Press, {track.x + track.width * 0.8f, y}, 0});
    engine->Frame();
    events->Enqueue({EventSystem::Input::Kind::Move, {track.x + track.width * c.at, y}, 0});
    engine->Frame();
    if (c.appliesLive) {
      EXPECT_NEAR(c.applied(), c.expectApplied, 1e-3f);
    }
    EXPECT_EQ(c.stored(), -1) << "stored before the finger let go";
    events->Enqueue({EventSystem::Input::Kind::Release, {track.x + track.width * c.at, y}, 0});
    engine->Frame();
    EXPECT_EQ(c.stored(), c.expectStored);
    EXPECT_NEAR(c.applied(), c.expectApplied, 1e-3f);
  }
  EXPECT_EQ(Find("PanelsCanvas/SettingsPanel/Window/DragRow/Value")->GetComponent<Text>()->GetText(), "x2.0");
  // Muting keeps the level: the switch and the slider are separate.
  Find("PanelsCanvas/SettingsPanel/Window/MusicRow/Switch")->GetComponent<Button>()->Click();
  EXPECT_TRUE(AudioService::Instance()->MusicMuted());
  EXPECT_EQ(AudioService::Instance()->MusicVolume(), 50);
  Find("PanelsCanvas/SettingsPanel/Window/CloseButton")->GetComponent<Button>()->Click();
  Find("HudCanvas/SafeTop/SettingsButton")->GetComponent<Button>()->Click();
  engine->Frame();
  EXPECT_NEAR(Find("PanelsCanvas/SettingsPanel/Window/MusicRow/Slider")->GetComponent<SettingSlider>()->Value(), 0.5f,
              1e-3f);
  EXPECT_NEAR(Find("PanelsCanvas/SettingsPanel/Window/DragRow/Slider")->GetComponent<SettingSlider>()->Value(), 1.0f,
              1e-3f);
}

// The map's "Watch" offers the levels with a kept best run; one that does not fit this build
// says why on the map and is not asked for, a fitting one is asked for and the map closes.
// Where no runs are kept, there is no "Watch".
TEST_F(UISceneTest, TheMapWatchesKeptRunsAndRefusesForeignOnes) {
  const std::string map = "PanelsCanvas/LevelMapPanel";
  auto openMap = [&] {
    Find("HudCanvas/SafeTop/SettingsButton")->GetComponent<Button>()->Click();
    engine->Frame();
    Find("PanelsCanvas/SettingsPanel/Window/LevelsButton")->GetComponent<Button>()->Click();
    ASSERT_TRUE(Find(map)->ActiveSelf());
  };
  auto cell = [&](const char* name) { return Find(map + "/Window/" + name)->GetComponent<Button>(); };
  openMap();
  EXPECT_FALSE(Find(map + "/Window/WatchButton")->ActiveSelf());
  Find(map + "/Window/CloseButton")->GetComponent<Button>()->Click();

  TempFolder dir("map-watch");
  BestRuns::SetFolder(dir.Path().string());
  for (int level : {0, 2}) {
    std::ofstream(BestRuns::PathFor(level)) << "a kept run";
    BestRuns::Remember(level, {2, 20, 10});
  }
  BestRuns::SetCheck([](const std::string& path, std::string& why) {
    if (path.find("level-03") == std::string::npos) return true;
    why = "This run cannot be watched: recorded by another build";
    return false;
  });
  Progress::SetCurrentLevelIndex(4);
  openMap();
  ASSERT_TRUE(Find(map + "/Window/WatchButton")->ActiveSelf());
  Find(map + "/Window/WatchButton")->GetComponent<Button>()->Click();
  EXPECT_EQ(Find(map + "/Window/WatchButton/WatchButtonLabel")->GetComponent<Text>()->GetText(), "Play");
  EXPECT_TRUE(cell("Cell01")->Interactable());
  EXPECT_FALSE(cell("Cell02")->Interactable());
  EXPECT_TRUE(cell("Cell03")->Interactable());

  cell("Cell03")->Click();
  EXPECT_TRUE(Find(map)->ActiveSelf());
  EXPECT_NE(Find(map + "/Window/Message")->GetComponent<Text>()->GetText().find("another build"), std::string::npos);
  EXPECT_EQ(BestRuns::TakeWatchRequest(), -1);
  cell("Cell01")->Click();
  EXPECT_FALSE(Find(map)->ActiveSelf());
  EXPECT_EQ(BestRuns::TakeWatchRequest(), 0);
  // Opened again, the map picks levels to play.
  openMap();
  EXPECT_TRUE(cell("Cell02")->Interactable());
  EXPECT_EQ(Find(map + "/Window/Message")->GetComponent<Text>()->GetText(), "");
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

// An upgrade row says what a level does in whole percent, rounded, not cut: 0.72 is 28% off
// even where 1 - 0.72 comes out a hair under 0.28 in floats.
TEST(ShopRowText, UpgradeEffectsReadAsRoundedPercentages) {
  struct Case {
    ShopCatalog::Effect effect;
    float factor;
    const char* text;
  } cases[] = {
      {ShopCatalog::Effect::TakeTime, 0.85f, "take time -15%"},
      {ShopCatalog::Effect::TakeTime, 0.72f, "take time -28%"},
      {ShopCatalog::Effect::TakeTime, 0.6f, "take time -40%"},
      {ShopCatalog::Effect::ThrowSpeed, 1.1f, "throw speed +10%"},
      {ShopCatalog::Effect::ThrowSpeed, 1.3f, "throw speed +30%"},
      {ShopCatalog::Effect::ThrowSpeed, 1.05f, "throw speed +5%"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShopRow::EffectText(c.effect, c.factor), c.text) << c.factor;
}
