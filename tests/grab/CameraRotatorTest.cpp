/*
 * Sends one drag to a camera rotator and checks both the angles it keeps and the rotation it gives
 * the transform. Each case builds a new scene and camera, sets the fields by name and runs a frame
 * before dragging.
 */
#include "grab/CameraRotator.h"
#include "kit/FieldConfig.h"
#include "kit/TestEngine.h"

namespace {
class CameraRotatorTest : public EngineTest {
 protected:
  // In each limit pair x is the minimum and y the maximum. The start angles and fields must be set
  // before the frame at the end, which reads the angles.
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
  // At speed 0.2 a drag of 10 turns by 2 degrees: yaw 30 becomes 32, pitch 10 becomes 8. A drag of
  // 500 would give 130 and stops at 45.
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
    // Passing the expected angles through a quaternion gives them the same form as the transform's
    // own reading.
    Vector3 e = Quaternion::Euler(c.kept).EulerAngles();
    ExpectAngles(r->GetTransform()->LocalEulerAngles(), e);
  }
}
