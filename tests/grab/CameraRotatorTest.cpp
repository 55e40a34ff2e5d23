/*
 * Tests a camera rotator that turns drags into yaw and pitch. The first fixture checks the plain
 * arithmetic and the fixed angle limits. The second adds a real camera on a portrait screen, where
 * pitch is also limited by how high the horizon appears, and checks that pitch returns to rest
 * after the hold ends. In both, the fields are configured before the first frame, in which the
 * rotator takes its start angles.
 */
#include "grab/CameraRotator.h"
#include "platform/render/Camera.h"
#include "kit/FieldConfig.h"
#include "kit/TestEngine.h"
#include "platform/core/Screen.h"

namespace {
class CameraRotatorTest : public EngineTest {
 protected:
  CameraRotator* Make(Vector3 startEuler, float speed, Vector2 xLimits, Vector2 yLimits) {
    MakeScene();
    SceneObject* cam = SceneObject::Create("Camera");
    cam->GetTransform()->SetLocalEulerAngles(startEuler);
    auto* r = cam->AddComponent<CameraRotator>();
    cfg::Set(r, "_speed", cfg::Num(speed));
    cfg::Set(r, "_xEuler", cfg::Obj({{"_min", cfg::Num(xLimits.x)}, {"_max", cfg::Num(xLimits.y)}}));
    cfg::Set(r, "_yEuler", cfg::Obj({{"_min", cfg::Num(yLimits.x)}, {"_max", cfg::Num(yLimits.y)}}));
    engine->Frame();  // takes the start angles
    return r;
  }
  static void ExpectAngles(Vector3 got, Vector3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
  }
};
}  // namespace

TEST_F(CameraRotatorTest, DragsTurnYawAndPitchWithinLimits) {
  struct Case {
    const char* what;
    Vector3 start;
    Vector3 drag;
    Vector3 kept;
  };
  // With speed 0.2, a drag of 10 is 2 degrees: yaw goes from 30 to 32, and pitch from 10 to 8
  // because vertical drag is subtracted. A drag of 500 would bring yaw to 130, so it stops at 45.
  const Case cases[] = {
      {"horizontal drag adds yaw", {10, 30, 0}, {10, 0, 0}, {10, 32, 0}},
      {"vertical drag takes pitch", {10, 30, 0}, {0, 10, 0}, {8, 30, 0}},
      {"z of the drag is not used", {10, 30, 5}, {0, 0, 50}, {10, 30, 5}},
      {"kept angles do not wrap: 350 clamps to 20", {350, 30, 0}, {1, 0, 0}, {20, 30.2f, 0}},
      {"yaw stops at its limit", {0, 30, 0}, {500, 0, 0}, {0, 45, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CameraRotator* r = Make(c.start, 0.2f, {-20, 20}, {-45, 45});
    r->UpdateRotation(c.drag);
    ExpectAngles(r->EulerAngles(), c.kept);
    // The transform reports angles read back from its rotation, so the expected ones take the same
    // way through a quaternion before the comparison.
    Vector3 e = Quaternion::Euler(c.kept).EulerAngles();
    ExpectAngles(r->GetTransform()->LocalEulerAngles(), e);
  }
}

namespace {
// A camera framed by the horizon on a 9:19.5 screen, as the game's rig is.
class FramedRotatorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
    Screen::SetSize(540, 1170);
    SceneObject* o = SceneObject::Create("Camera");
    o->GetTransform()->SetLocalEulerAngles({22, 0, 0});
    camera = o->AddComponent<Camera>();
    camera->SetFieldOfView(60);
    // At 540 by 1170 this angle sets the view: half of it, 25 degrees, to each side needs about
    // 45.3 degrees up and down. The resting pitch of 22 then shows the horizon at about 0.70 of
    // the height.
    camera->SetHorizontalFieldOfView(50);
    rotator = o->AddComponent<CameraRotator>();
    cfg::Set(rotator, "_speed", cfg::Num(0.2f));
    cfg::Set(rotator, "_xEuler", cfg::Obj({{"_min", cfg::Num(-60)}, {"_max", cfg::Num(80)}}));
    // Limits for the horizon as fractions of the screen height. On this screen they allow pitches
    // from about -26.8 to 45.3 degrees, tighter than the -60..80 above, so they are the ones that
    // stop a long drag.
    cfg::Set(rotator, "_horizonLimits", cfg::Obj({{"_min", cfg::Num(0.25f)}, {"_max", cfg::Num(1)}}));
    cfg::Set(rotator, "_returnDelay", cfg::Num(0.5f));
    cfg::Set(rotator, "_returnTime", cfg::Num(0.3f));
    engine->Frame();
  }
  // Where a point far ahead at the eye's height (the horizon) shows, from the bottom.
  float Horizon() const {
    // Follows the yaw but not the pitch, so the point stays level with the eye however far the
    // camera looks up or down.
    Vector3 ahead = Quaternion::Euler({0, rotator->EulerAngles().y, 0}) * Vector3(0, 0, 1000);
    return camera->WorldToViewportPoint(camera->GetTransform()->Position() + ahead).y;
  }
  // Counts 60 frames to a second and drops any fraction of a frame.
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) engine->Frame();
  }
  Camera* camera = nullptr;
  CameraRotator* rotator = nullptr;
};
}  // namespace

TEST_F(FramedRotatorTest, TheHorizonRestsInTheUpperThirdAndDragsKeepTheLaneInView) {
  EXPECT_GT(Horizon(), 2.0f / 3);
  EXPECT_LT(Horizon(), 0.8f);
  // Far down, then far up: the horizon stops at its limits.
  rotator->SetHeld(true);
  rotator->UpdateRotation({0, -5000, 0});
  EXPECT_NEAR(Horizon(), 1.0f, 1e-3f);
  rotator->UpdateRotation({0, 5000, 0});
  EXPECT_NEAR(Horizon(), 0.25f, 1e-3f);
  // On a 3:4 screen the rest is the same pitch, the horizon still in the upper third.
  Screen::SetSize(768, 1024);
  // On 3:4 the vertical half angle is only about 31.9 degrees, so the same 22 degrees put the
  // horizon higher, at about 0.825.
  rotator->ResetAim();
  EXPECT_FLOAT_EQ(rotator->EulerAngles().x, 22);
  EXPECT_GT(Horizon(), 2.0f / 3);
  EXPECT_LT(Horizon(), 0.9f);
}

TEST_F(FramedRotatorTest, ThePitchEasesBackToRestOnlyAfterTheFingerIsLifted) {
  const float rest = rotator->RestPitch();
  rotator->SetHeld(true);
  // The vertical 200 takes 40 degrees off the pitch, from 22 to about -18. That is inside the
  // horizon limits, so the return starts from an unclamped angle and has to rise.
  rotator->UpdateRotation({300, 200, 0});
  const Vector3 turned = rotator->EulerAngles();
  Run(2);
  EXPECT_FLOAT_EQ(rotator->EulerAngles().x, turned.x) << "held: the view stays where the finger put it";
  rotator->SetHeld(false);
  // 24 frames, 0.4 s, still within the 0.5 s delay.
  Run(0.4f);
  EXPECT_FLOAT_EQ(rotator->EulerAngles().x, turned.x) << "not before the delay";
  // Now 0.7 s after release, about 0.2 s into the return, so the pitch must lie strictly between
  // the turned and the resting angle.
  Run(0.3f);
  const float partWay = rotator->EulerAngles().x;
  EXPECT_GT(partWay, turned.x);
  EXPECT_LT(partWay, rest) << "gently, not at once";
  Run(3);
  EXPECT_NEAR(rotator->EulerAngles().x, rest, 1e-3f);
  EXPECT_FLOAT_EQ(rotator->EulerAngles().y, turned.y) << "only the pitch comes back";
}
