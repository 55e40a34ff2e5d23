/*
 * Builds a game world of three levels plus the win, lose and add-items panels, wired to a
 * UIManager, as a fixture for tests of the panels. SetUp runs the loader first, then switches back
 * to the user-interface scene, and only then creates the canvas and panels. Each panel comes from
 * MakePanel, which gives it the same clips and Skip child; the helpers read a panel's state or run
 * frames until it can be closed.
 */
#pragma once
// The game-over panels built in code the way the user-interface scene holds them: inactive,
// with their show and close clips and the group of closing controls.

#include <memory>
#include <string>

#include "kit/FieldConfig.h"
#include "kit/LevelWorld.h"
#include "platform/animation/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "ui/AddItemsPanel.h"
#include "ui/UIManager.h"
#include "ui/YouLosePanel.h"
#include "ui/YouWinPanel.h"

class PanelTest : public EngineTest {
 protected:
  static constexpr float ShowLength = 0.5f;
  static constexpr float CloseLength = 0.25f;
  // Sixteenths of a second keep every wait and tween step exact.
  EngineOptions Options() override {
    EngineOptions o;
    o.frameTime = 1.0f / 16;
    return o;
  }
  void SetUp() override {
    EngineTest::SetUp();
    // The loader needs the levels in place before it starts, and the three frames let the first
    // level load and become active.
    world.Build(*engine, {std::string("L0"), std::string("L1"), std::string("L2")});
    world.StartLoader();
    engine->Frames(3);
    // The level became the active scene; the panels belong to the user-interface scene.
    engine->Scenes().SetActiveScene(engine->Scenes().GetSceneByName("UIScene"));
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    win = MakePanel<YouWinPanel>("WinPanel");
    // Labels and button are children of the win panel, so they are active in the hierarchy only
    // while it is.
    SceneObject* w = win->GetObject();
    rewardLabel = SceneObject::Create("Reward", w->GetTransform())->AddComponent<Text>();
    videoLabel = SceneObject::Create("VideoReward", w->GetTransform())->AddComponent<Text>();
    rewardButton = SceneObject::Create("RewardButton", w->GetTransform())->AddComponent<Button>();
    cfg::Set(win, "_rewardLabel", cfg::RefTo(rewardLabel));
    cfg::Set(win, "_videoRewardLabel", cfg::RefTo(videoLabel));
    cfg::Set(win, "_rewardButton", cfg::RefTo(rewardButton));
    lose = MakePanel<YouLosePanel>("LosePanel");
    addItems = MakePanel<AddItemsPanel>("AddItemsPanel");
    manager = SceneObject::Create("UIManager")->AddComponent<UIManager>();
    cfg::Set(manager, "_winPanel", cfg::RefTo(win));
    cfg::Set(manager, "_losePanel", cfg::RefTo(lose));
    cfg::Set(manager, "_addItemsPanel", cfg::RefTo(addItems));
  }

  template <class T>
  T* MakePanel(const std::string& name) {
    SceneObject* o = SceneObject::Create(name, canvas->GetTransform());
    // The object is made inactive before any component is added and is not activated here, so all
    // fields are filled before the panel is first shown.
    o->SetActive(false);
    auto* anim = o->AddComponent<Animation>();
    anim->AddClip(Clip("Show", ShowLength));
    anim->AddClip(Clip("Close", CloseLength));
    auto* skip = SceneObject::Create("Skip", o->GetTransform())->AddComponent<CanvasGroup>();
    T* panel = o->AddComponent<T>();
    cfg::Set(panel, "_animation", cfg::RefTo(anim));
    cfg::Set(panel, "_skipUI", cfg::RefTo(skip));
    return panel;
  }
  static std::shared_ptr<AnimationClip> Clip(const std::string& name, float length) {
    // The clip has just a name and a length, which is enough for timing; nothing is animated by it
    // here.
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    return c;
  }
  static CanvasGroup* Skip(BaseGameOverPanel* p) {
    // Finds the child by the name MakePanel gives it, so both places must use the same string. The
    // results are used without a check, so the panel must come from MakePanel.
    return p->GetObject()->GetTransform()->Find("Skip")->GetObject()->GetComponent<CanvasGroup>();
  }
  static bool Shown(BaseGameOverPanel* p) { return p->GetObject()->ActiveInHierarchy(); }
  // Frames for a duration in seconds.
  static int F(float seconds) { return static_cast<int>(seconds * 16 + 0.5f); }
  // Shows the panel and runs until it can be closed.
  void ShowUntilClosable(BaseGameOverPanel* p) {
    p->Show();
    // The show clip plus one second is 1.5 s, or 24 frames.
    engine->Frames(F(ShowLength + 1));
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(p->CanBeClosed());
  }

  LevelWorld world;
  SceneObject* canvas = nullptr;
  YouWinPanel* win = nullptr;
  YouLosePanel* lose = nullptr;
  AddItemsPanel* addItems = nullptr;
  UIManager* manager = nullptr;
  Text* rewardLabel = nullptr;
  Text* videoLabel = nullptr;
  Button* rewardButton = nullptr;
};
