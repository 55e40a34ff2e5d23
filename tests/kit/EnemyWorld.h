#pragma once
// A level for tests of enemies and the level manager: ground, player, enemies copied from the
// game's own enemy template, thrown items on real physics, and the analytics reports seen so
// far. Frames last exactly one physics step, so one movement step is one physics step.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "enemies/Enemy.h"
#include "enemies/Player.h"
#include "enemies/RagdollEntity.h"
#include "grab/ExplodableObject.h"
#include "grab/TakeableObject.h"
#include "kit/FieldConfig.h"
#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/animation/Animation.h"
#include "platform/core/Application.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/data/LevelData.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "ui/UIManager.h"
#include "ui/YouLosePanel.h"
#include "ui/YouWinPanel.h"

class EnemyWorldTest : public EngineTest {
 protected:
  static constexpr float kDt = 0.02f;

  EngineOptions Options() override {
    EngineOptions o;
    o.frameTime = kDt;
    o.fixedStep = kDt;
    return o;
  }
  void SetUp() override {
    EngineTest::SetUp();
    // Analytics outboxes go to the test's own folder, never the player's.
    Application::SetPersistentDataPath(_dir.string());
    AssetStore::SetDataRoot("data");
    LevelData::Install(*engine);
    level = MakeScene("Level");
    SceneObject* ground = SceneObject::Create("Ground");
    ground->GetTransform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({400, 1, 400});
  }

  SceneObject* Template(const std::string& path) {
    std::string error;
    SceneObject* proto = LevelData::LoadTemplate(path, error);
    EXPECT_NE(proto, nullptr) << error;
    return proto;
  }
  Enemy* SpawnEnemy(Vector3 position, float speed) {
    SceneObject* o = engine->Instantiate(Template("templates/enemy.json"), position, Quaternion::identity());
    Enemy* enemy = o->GetComponent<Enemy>();
    enemy->SetSpeed(speed);
    return enemy;
  }
  // The player from its template, with its trigger volume, or a bare marker without one.
  Player* SpawnPlayer(Vector3 position, bool withVolume = true) {
    SceneObject* o = withVolume
                         ? engine->Instantiate(Template("templates/player.json"), position, Quaternion::identity())
                         : SceneObject::Create("Player");
    o->GetTransform()->SetPosition(position);
    if (!withVolume) o->AddComponent<Player>();
    return o->GetComponent<Player>();
  }
  // A ball that flies straight (no gravity) with the given velocity.
  template <class T = TakeableObject>
  T* SpawnItem(Vector3 position, float throwForce, Vector3 velocity = Vector3::zero()) {
    SceneObject* o = SceneObject::Create("Item");
    o->GetTransform()->SetPosition(position);
    o->AddComponent<SphereCollider>()->SetRadius(0.2f);
    RigidBody* body = o->AddComponent<RigidBody>();
    body->SetUseGravity(false);
    body->SetVelocity(velocity);
    T* item = o->AddComponent<T>();
    cfg::FillFromSameObject(item);
    item->SetThrowForce(throwForce);
    return item;
  }

  // The user-interface scene's manager with the win and lose panels, inactive until shown.
  struct Ui {
    YouWinPanel* win = nullptr;
    YouLosePanel* lose = nullptr;
    bool WinShown() const { return win->GetObject()->ActiveInHierarchy(); }
    bool LoseShown() const { return lose->GetObject()->ActiveInHierarchy(); }
  };
  Ui MakeUi() {
    Ui ui;
    ui.win = MakePanel<YouWinPanel>("WinPanel");
    Transform* w = ui.win->GetObject()->GetTransform();
    cfg::Set(ui.win, "_rewardLabel", cfg::RefTo(SceneObject::Create("Reward", w)->AddComponent<Text>()));
    cfg::Set(ui.win, "_videoRewardLabel", cfg::RefTo(SceneObject::Create("Video", w)->AddComponent<Text>()));
    cfg::Set(ui.win, "_rewardButton", cfg::RefTo(SceneObject::Create("Button", w)->AddComponent<Button>()));
    ui.lose = MakePanel<YouLosePanel>("LosePanel");
    UIManager* manager = SceneObject::Create("UIManager")->AddComponent<UIManager>();
    cfg::Set(manager, "_winPanel", cfg::RefTo(ui.win));
    cfg::Set(manager, "_losePanel", cfg::RefTo(ui.lose));
    return ui;
  }
  template <class T>
  static T* MakePanel(const std::string& name) {
    SceneObject* o = SceneObject::Create(name);
    o->SetActive(false);
    auto* anim = o->AddComponent<Animation>();
    for (const char* clipName : {"Show", "Close"}) {
      auto clip = std::make_shared<AnimationClip>();
      clip->name = clipName;
      clip->length = 0.5f;
      anim->AddClip(clip);
    }
    auto* skip = SceneObject::Create("Skip", o->GetTransform())->AddComponent<CanvasGroup>();
    T* panel = o->AddComponent<T>();
    cfg::Set(panel, "_animation", cfg::RefTo(anim));
    cfg::Set(panel, "_skipUI", cfg::RefTo(skip));
    return panel;
  }

  static int Reports(const std::string& event) {
    int n = 0;
    for (const auto& e : Log::Entries())
      if (e.text == "LogEvent: " + event) n += e.count;
    return n;
  }

  Scene* level = nullptr;

 private:
  TempFolder _dir{"enemy_world"};
};
