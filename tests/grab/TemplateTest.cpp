#include "grab/CameraRotator.h"
#include "grab/ItemPosTag.h"
#include "grab/Weapon.h"
#include "kit/ItemKit.h"
#include "platform/core/Assets.h"
#include "platform/data/LevelData.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace {
// The game's own templates for the gun, the crosshair and the camera rig, built together.
class GunTemplateTest : public itemkit::TemplateScene {
 protected:
  void SetUp() override {
    TemplateScene::SetUp();
    for (const char* path : {"templates/camera_rig.json", "templates/crosshair.json"}) {
      std::string error;
      SceneObject* proto = LevelData::LoadTemplate(path, error);
      ASSERT_NE(proto, nullptr) << error;
      engine->Instantiate(proto);
    }
    // A frame runs before the log is checked, so errors raised while the new objects start up
    // count too. The message is evaluated on failure alone, so an empty log is not read.
    engine->Frame();
    ASSERT_EQ(Log::ErrorCount(), 0) << Log::Entries().front().text;
    weapon = engine->FindFirstActive<Weapon>();
    ASSERT_NE(weapon, nullptr);
  }
  Weapon* weapon = nullptr;
};
}  // namespace

TEST_F(GunTemplateTest, GunFindsTheCrosshairAndShootsFromTheMuzzle) {
  GunScope* scope = engine->FindFirstActive<GunScope>();
  ASSERT_EQ(weapon->Scope(), scope);
  ASSERT_NE(scope->ProgressBar(), nullptr);
  EXPECT_FLOAT_EQ(scope->ProgressBar()->CurrentProgressValue(), 0);

  // The beam starts hidden and is shown from the muzzle when the gun shoots.
  ASSERT_NE(weapon->Beam(), nullptr);
  Transform* beam = weapon->Beam()->GetTransform();
  EXPECT_EQ(beam->Parent()->GetObject()->Name(), "Muzzle");
  EXPECT_FALSE(beam->GetObject()->ActiveSelf());
  weapon->ShootAt({0, 0, 30});
  engine->Frame();
  auto* line = beam->GetObject()->GetComponent<LineRenderer>();
  ASSERT_EQ(line->PositionCount(), 2);
  EXPECT_EQ(line->GetPosition(0), beam->Position());
  EXPECT_EQ(line->GetPosition(1), Vector3(0, 0, 30));
  weapon->StopShooting();
  EXPECT_FALSE(beam->GetObject()->ActiveSelf());

  // The crosshair swaps its sprites and its bar grows to 120 units at full value.
  auto taken = AssetStore::Load<Sprite>("sprites/crosshair_taken.png");
  auto notTaken = AssetStore::Load<Sprite>("sprites/crosshair.png");
  // Without this check two failed loads would compare equal to an image with no sprite, and the
  // swap would appear to work.
  ASSERT_TRUE(taken && notTaken);
  Image* cross = scope->GetComponent<Image>();
  scope->SetTaken();
  EXPECT_EQ(cross->GetSprite(), taken);
  scope->SetNotTaken();
  EXPECT_EQ(cross->GetSprite(), notTaken);
  // Half of 120 gives a width of 60, while the height stays at 12.
  scope->ProgressBar()->SetValue(0.5f);
  auto* barRect = scope->ProgressBar()->GetComponent<RectTransform>();
  EXPECT_FLOAT_EQ(barRect->SizeDelta().x, 60);
  EXPECT_FLOAT_EQ(barRect->SizeDelta().y, 12);

  // The crosshair lets the pointer through to the play surface below it.
  Vector2 centre{Screen::Width() / 2.0f, Screen::Height() / 2.0f};
  // Proves the crosshair really covers the point; otherwise the empty raycast below could just
  // mean it sits elsewhere.
  EXPECT_TRUE(cross->ScreenRect().Contains(centre));
  EXPECT_EQ(EventSystem::Current()->RaycastTop(centre), nullptr);
}

TEST_F(GunTemplateTest, CameraRigTurnsAndCarriesTheHeldPosition) {
  Camera* cam = Camera::Main();
  ASSERT_NE(cam, nullptr);
  auto* rotator = cam->GetComponent<CameraRotator>();
  ASSERT_NE(rotator, nullptr);
  auto* held = engine->FindFirstActive<ItemPosTag>();
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->GetTransform()->IsChildOf(cam->GetTransform()));
  rotator->UpdateRotation({10, 0, 0});
  EXPECT_NEAR(rotator->EulerAngles().y, 1.5f, 1e-4f);
  rotator->UpdateRotation({0, 1000, 0});
  // Up until the horizon's lowest height or the rig's own limit, whichever comes first.
  EXPECT_FLOAT_EQ(rotator->EulerAngles().x, rotator->PitchLimits().Min());
  EXPECT_GE(rotator->EulerAngles().x, -25);
}
