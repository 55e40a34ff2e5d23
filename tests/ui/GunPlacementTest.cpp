/*
 * Checks where a gun held by the camera sits on the screen, in viewport fractions. The fixture
 * builds the camera, the gun with a small box model and the placement that moves it, then runs a
 * frame so that a rest rectangle exists. The test reads that rectangle to put an enemy behind the
 * gun, and reads the gun's position back through the camera.
 */
#include "enemies/Enemy.h"
#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "ui/GunPlacement.h"

namespace {
// A camera on a 9:19.5 screen holding a gun: a small box at the lower right.
class GunPlacementTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
    Screen::SetSize(540, 1170);
    camera = SceneObject::Create("Camera")->AddComponent<Camera>();
    camera->SetHorizontalFieldOfView(50);
    gun = SceneObject::Create("Gun", camera->GetTransform());
    SceneObject* model = SceneObject::Create("Model", gun->GetTransform());
    // The scale sits on the child, so the gun's own transform, whose position the test reads,
    // stays unscaled.
    model->GetTransform()->SetLocalScale({0.1f, 0.25f, 0.3f});
    model->AddComponent<MeshFilter>()->SetSharedMesh(AssetStore::Load<Mesh>("builtin:cube"));
    model->AddComponent<MeshRenderer>();
    placement = SceneObject::Create("Placement")->AddComponent<GunPlacement>();
    placement->SetGun(gun->GetTransform());
    engine->Frame();
  }
  Vector3 Viewport() const { return camera->WorldToViewportPoint(gun->GetTransform()->Position()); }
  // A standing enemy right behind the gun's place on the screen, far away.
  Enemy* EnemyBehindTheGun() {
    Rect r = placement->RestRect();
    Vector3 at = camera->ViewportToWorldPoint({r.center().x, r.center().y, 20});
    SceneObject* o = SceneObject::Create("Enemy");
    o->GetTransform()->SetPosition(at);
    auto* e = o->AddComponent<Enemy>();
    // Switches off the component and leaves the object active. The gun still counts such an enemy;
    // the test ends the cover by deactivating the object.
    e->SetEnabled(false);
    return e;
  }
  Camera* camera = nullptr;
  SceneObject* gun = nullptr;
  GunPlacement* placement = nullptr;
};
}  // namespace

TEST_F(GunPlacementTest, TheGunRestsInTheCornerOnEveryScreenAndStepsAsideForAnEnemyBehindIt) {
  for (Vector2 size : {Vector2(540, 1170), Vector2(1080, 1920), Vector2(768, 1024)}) {
    Screen::SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
    engine->Frame();
    EXPECT_NEAR(Viewport().x, 0.8f, 1e-3f);
    EXPECT_NEAR(Viewport().y, 0.2f, 1e-3f);
    EXPECT_FALSE(placement->Covering());
  }
  Screen::SetSize(540, 1170);
  engine->Frame();
  const Rect rest = placement->RestRect();
  EXPECT_GT(rest.width, 0);
  Enemy* enemy = EnemyBehindTheGun();
  engine->Frame();
  EXPECT_TRUE(placement->Covering());
  // Covering is already true after one frame, but the position is checked only after 30, which
  // gives the gun time to arrive.
  engine->Frames(30);
  EXPECT_NEAR(Viewport().x, 0.95f, 1e-3f) << "aside, towards the edge";
  EXPECT_NEAR(Viewport().y, 0.02f, 1e-3f);
  // Judged at rest: aside, the gun still knows what it would cover.
  EXPECT_TRUE(placement->Covering());
  enemy->GetObject()->SetActive(false);
  engine->Frames(30);
  EXPECT_FALSE(placement->Covering());
  EXPECT_NEAR(Viewport().x, 0.8f, 1e-3f);
}
