/*
 * Drives a throw preview with a simulated pointer and reads back where its two markers land. The
 * fixture wires the camera, markers and line to the component; each marker test then adds the
 * ground it needs, points at the screen's centre and runs a frame. The markers' starting positions
 * double as a sign that nothing moved them. Another test checks that the line's visibility follows
 * the component's enabled state.
 */
#include "grab/ThrowTrajectory.h"
#include "kit/FieldConfig.h"
#include "kit/TestEngine.h"
#include "platform/physics/Collider.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/EventSystem.h"

namespace {
// A camera 20 units up looking straight down; the throw starts 10 units from the point
// under the screen's centre.
class ThrowTrajectoryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
    // Fixes the centre at pixel (500, 500), where PointAtCentre aims. The view ray from there
    // drops from (0, 20, 0) to the origin.
    Screen::SetSize(1000, 1000);
    SceneObject* camObj = SceneObject::Create("Camera");
    camObj->GetTransform()->SetPosition({0, 20, 0});
    camObj->GetTransform()->SetEulerAngles({90, 0, 0});
    camera = camObj->AddComponent<Camera>();
    middle = SceneObject::Create("Middle");
    end = SceneObject::Create("End");
    // Both markers start away from the expected results, so an untouched marker cannot pass for a
    // placed one.
    middle->GetTransform()->SetPosition({7, 7, 7});
    end->GetTransform()->SetPosition({8, 8, 8});
    SceneObject* o = SceneObject::Create("Trajectory");
    o->GetTransform()->SetPosition({0, 0, -10});
    line = o->AddComponent<LineRenderer>();
    arc = o->AddComponent<ThrowTrajectory>();
    cfg::Set(arc, "_middle", cfg::RefTo(middle));
    cfg::Set(arc, "_end", cfg::RefTo(end));
    cfg::Set(arc, "_camera", cfg::RefTo(camera));
  }
  // The box is 1 unit high and centred at -0.5, which puts its top surface exactly at y = 0.
  BoxCollider* Ground(int layer, bool trigger) {
    SceneObject* g = SceneObject::Create("Ground");
    g->SetLayer(layer);
    g->GetTransform()->SetPosition({0, -0.5f, 0});
    auto* box = g->AddComponent<BoxCollider>();
    box->SetSize({100, 1, 100});
    box->SetIsTrigger(trigger);
    return box;
  }
  void PointAtCentre() {
    Pointer::Move({500, 500});
    engine->Frame();
  }
  Camera* camera = nullptr;
  SceneObject* middle = nullptr;
  SceneObject* end = nullptr;
  LineRenderer* line = nullptr;
  ThrowTrajectory* arc = nullptr;
};
}  // namespace

TEST_F(ThrowTrajectoryTest, MarkersFollowTheGroundUnderThePointer) {
  Ground(0, false);
  PointAtCentre();
  Vector3 e = end->GetTransform()->Position();
  EXPECT_NEAR(e.x, 0, 1e-3f);
  EXPECT_NEAR(e.y, 0, 1e-3f);
  EXPECT_NEAR(e.z, 0, 1e-3f);
  // 10 units from start to end with a multiplier of 1: the middle is 10 up, over the midpoint.
  Vector3 m = middle->GetTransform()->Position();
  EXPECT_NEAR(m.x, 0, 1e-3f);
  EXPECT_NEAR(m.y, 10, 1e-3f);
  EXPECT_NEAR(m.z, -5, 1e-3f);

  cfg::Set(arc, "_heightMultiplier", cfg::Num(0.5));
  // The pointer stays still, so this also shows that the height is worked out again on a later
  // frame: 10 * 0.5 = 5.
  engine->Frame();
  EXPECT_NEAR(middle->GetTransform()->Position().y, 5, 1e-3f);
}

TEST_F(ThrowTrajectoryTest, NoGroundOnLayerZeroLeavesTheMarkers) {
  struct Case {
    const char* what;
    int layer;
    bool trigger;
  };
  // Layer -1 stands for no ground at all. The trigger case uses layer 0, so being a trigger is the
  // sole reason for it to be ignored.
  for (Case c : {Case{"empty sky", -1, false}, Case{"another layer", 3, false}, Case{"a trigger", 0, true}}) {
    SCOPED_TRACE(c.what);
    BoxCollider* g = c.layer >= 0 ? Ground(c.layer, c.trigger) : nullptr;
    PointAtCentre();
    EXPECT_EQ(middle->GetTransform()->Position(), Vector3(7, 7, 7));
    EXPECT_EQ(end->GetTransform()->Position(), Vector3(8, 8, 8));
    // Removed at once so that the next case does not hit this ground as well.
    if (g) engine->DestroyImmediate(g->GetObject());
  }
}

TEST_F(ThrowTrajectoryTest, EnablingShowsTheLine) {
  engine->Frame();
  EXPECT_TRUE(line->Enabled());
  // No frame runs between the switch and the check, so the line must change within the SetEnabled
  // call itself.
  arc->SetEnabled(false);
  EXPECT_FALSE(line->Enabled());
  arc->SetEnabled(true);
  EXPECT_TRUE(line->Enabled());
}
