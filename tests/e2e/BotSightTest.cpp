// The bot's eye sees what the screen shows: the camera's view at the screen's size, less
// what the gun model and scenery hide, and notices a thing only after its reaction time.
#include <gtest/gtest.h>

#include "BotSight.h"
#include "grab/Weapon.h"
#include "kit/PhysicsKit.h"
#include "platform/core/Assets.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

namespace {

class BotSightTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    Screen::SetSize(1080, 1920);
    SceneObject* eye = SceneObject::Create("Eye");
    camera = eye->AddComponent<Camera>();
    camera->SetFieldOfView(60);
  }
  // A drawn box: scenery the eye cannot see through unless its material is.
  static SceneObject* Drawn(SceneObject* o, float alpha = 1) {
    o->AddComponent<MeshFilter>()->SetSharedMesh(AssetStore::Load<Mesh>("builtin:cube"));
    auto m = std::make_shared<Material>();
    m->color = Color(1, 1, 1, alpha);
    o->AddComponent<MeshRenderer>()->SetSharedMaterials({m});
    return o;
  }
  bool Sees(Vector3 p, const Transform* target = nullptr, Rect cover = {}) const {
    return BotSight::PointInSight(*camera, p, cover, target, nullptr);
  }
  Camera* camera = nullptr;
};

}  // namespace

TEST_F(BotSightTest, OnlyWhatTheScreenShowsIsInSight) {
  struct Case {
    const char* what;
    Vector3 point;
    bool seen;
  };
  // At 9:16 a 60-degree-high view is some 36 degrees wide: 18 to either side.
  const Case cases[] = {
      {"straight ahead", {0, 0, 10}, true},
      {"15 degrees to the side", {10 * std::tan(15 * Mathf::Deg2Rad), 0, 10}, true},
      {"22 degrees to the side", {10 * std::tan(22 * Mathf::Deg2Rad), 0, 10}, false},
      {"25 degrees up", {0, 10 * std::tan(25 * Mathf::Deg2Rad), 10}, true},
      {"35 degrees down", {0, -10 * std::tan(35 * Mathf::Deg2Rad), 10}, false},
      {"behind", {0, 0, -10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Sees(c.point), c.seen);
  }
  // A wider screen shows more to the sides.
  Screen::SetSize(1920, 1080);
  EXPECT_TRUE(Sees({10 * std::tan(22 * Mathf::Deg2Rad), 0, 10}));
}

TEST_F(BotSightTest, SceneryAndTheGunHideWhatIsBehindThemAndGlassDoesNot) {
  SceneObject* target = Box("Target", {0, 0, 20}, {1, 1, 1});
  EXPECT_TRUE(Sees({0, 0, 20}, target->GetTransform())) << "its own collider does not hide it";
  SceneObject* wall = Drawn(Box("Wall", {0, 0, 10}, {4, 4, 0.2f}));
  EXPECT_FALSE(Sees({0, 0, 20}, target->GetTransform()));
  // Only the wall's drawing hides: a pane drawn see-through, or a collider drawn not at all.
  wall->GetComponent<MeshRenderer>()->SharedMaterials()[0]->color.a = 0.35f;
  EXPECT_TRUE(Sees({0, 0, 20}, target->GetTransform()));
  engine->DestroyImmediate(wall);
  Box("Bound", {0, 0, 10}, {4, 4, 0.2f});
  Step();
  EXPECT_TRUE(Sees({0, 0, 20}, target->GetTransform()));

  // The screen's lower right quarter covered: a point there is hidden, its mirror is not.
  Rect lowerRight{540, 0, 540, 960};
  EXPECT_FALSE(Sees({2, -3, 20}, nullptr, lowerRight));
  EXPECT_TRUE(Sees({-2, -3, 20}, nullptr, lowerRight));
}

TEST_F(BotSightTest, TheGunsRectangleIsWhereItsModelIsDrawn) {
  EXPECT_EQ(BotSight::GunRectOf(*camera).width, 0) << "no gun, no cover";
  SceneObject* gun = SceneObject::Create("Gun", camera->GetTransform());
  gun->AddComponent<Weapon>();
  SceneObject* model = Drawn(SceneObject::Create("Model", gun->GetTransform()));
  model->GetTransform()->SetLocalPosition({0.3f, -0.4f, 1});
  model->GetTransform()->SetLocalScale({0.2f, 0.2f, 0.2f});
  Rect r = BotSight::GunRectOf(*camera);
  EXPECT_GT(r.width, 0);
  Vector3 centre = camera->WorldToScreenPoint(model->GetTransform()->Position());
  EXPECT_TRUE(r.Contains({centre.x, centre.y}));
  EXPECT_GT(r.xMin(), 540) << "right of the middle";
  EXPECT_LT(r.yMax(), 960) << "below the middle";
}

TEST_F(BotSightTest, AThingIsNoticedAfterTheReactionTimeOnScreenAndForgottenWhenItMoves) {
  BotSight sight(0.4, 1.0);
  SceneObject* item = Box("Item", {0, 0, 10}, {0.5f, 0.5f, 0.5f});
  Transform* t = item->GetTransform();
  auto look = [&](double now) { sight.Look(*camera, now, {}, {t}, nullptr); };
  look(0);
  EXPECT_TRUE(sight.InSight(t));
  EXPECT_FALSE(sight.Noticed(t));
  look(0.3);
  EXPECT_FALSE(sight.Noticed(t));
  look(0.4);
  EXPECT_TRUE(sight.Noticed(t));

  // Turned away, the player remembers where it lies, until it moves.
  camera->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
  look(5);
  EXPECT_FALSE(sight.InSight(t));
  EXPECT_TRUE(sight.Noticed(t));
  t->SetPosition({0, 0, 14});
  look(5.1);
  EXPECT_FALSE(sight.Noticed(t));

  // Back on screen, the reaction time starts again.
  camera->GetTransform()->SetRotation(Quaternion::identity());
  look(6);
  EXPECT_FALSE(sight.Noticed(t));
  look(6.4);
  EXPECT_TRUE(sight.Noticed(t));
}
