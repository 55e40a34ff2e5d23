#include <cmath>

#include "enemies/Enemy.h"
#include "grab/CameraRotator.h"
#include "kit/FieldConfig.h"
#include "kit/TestEngine.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "ui/ThreatIndicators.h"

namespace {
// A camera at the origin looking along +z on a 9:19.5 screen, 25 degrees to each side, and the
// indicators over the whole canvas.
class ThreatIndicatorsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
    Screen::SetSize(540, 1170);
    camera = SceneObject::Create("Camera")->AddComponent<Camera>();
    camera->SetMainTagged(true);
    camera->SetHorizontalFieldOfView(50);
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* o = SceneObject::Create("Threats", canvas->GetTransform());
    auto* rect = o->AddComponent<RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    threats = o->AddComponent<ThreatIndicators>();
  }
  // An enemy standing at a yaw (degrees, right positive) and ground distance, below the eye.
  Enemy* EnemyAt(float yaw, float distance) {
    SceneObject* o = SceneObject::Create("Enemy");
    const float a = yaw * Mathf::Deg2Rad;
    o->GetTransform()->SetPosition({distance * std::sin(a), -1, distance * std::cos(a)});
    auto* e = o->AddComponent<Enemy>();
    // It stands where it is put: no run, no animation to wire.
    e->SetEnabled(false);
    return e;
  }
  const ThreatMark* MarkOf(Enemy* e) const {
    for (const ThreatMark& m : threats->Marks())
      if (m.enemy.Get() == e) return &m;
    return nullptr;
  }
  int ShownMarkers() const {
    int n = 0;
    for (Image* i : engine->FindAllActive<Image>()) n += i->GetObject()->Name() == "Threat" ? 1 : 0;
    return n;
  }
  Camera* camera = nullptr;
  ThreatIndicators* threats = nullptr;
};
}  // namespace

TEST_F(ThreatIndicatorsTest, EveryEnemyOutsideTheViewHasAMarkAtTheEdgeTowardsIt) {
  struct Case {
    const char* what;
    float yaw, distance;
    bool marked;
    float side;  // the edge it sits on: -1 left, 1 right
  };
  const Case cases[] = {
      {"ahead, in view", 0, 20, false, 0},
      {"just inside the right edge", 22, 20, false, 0},
      {"right, past the edge", 35, 20, true, 1},
      {"left, past the edge", -40, 20, true, -1},
      {"to the side", 90, 10, true, 1},
      {"behind, a little to the left", -170, 15, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Enemy* e = EnemyAt(c.yaw, c.distance);
    engine->Frame();
    const ThreatMark* m = MarkOf(e);
    ASSERT_EQ(m != nullptr, c.marked);
    if (m) {
      EXPECT_EQ(m->direction.x > 0 ? 1.0f : -1.0f, c.side) << "points where to turn";
      EXPECT_NEAR(std::hypot(m->direction.x, m->direction.y), 1, 1e-4f);
      // On the screen, near the edge on that side.
      EXPECT_GT(m->screenPos.y, 0);
      EXPECT_LT(m->screenPos.y, Screen::Height());
      const float fromEdge = c.side > 0 ? Screen::Width() - m->screenPos.x : m->screenPos.x;
      EXPECT_GT(fromEdge, 0);
      EXPECT_LT(fromEdge, Screen::Width() * 0.25f);
    }
    e->GetObject()->SetActive(false);
  }
}

TEST_F(ThreatIndicatorsTest, MarksGrowUrgentAsTheEnemyNearsAndGoWithIt) {
  Enemy* far = EnemyAt(60, 30);
  Enemy* near = EnemyAt(-60, 8);
  engine->Frame();
  ASSERT_NE(MarkOf(far), nullptr);
  ASSERT_NE(MarkOf(near), nullptr);
  EXPECT_GT(MarkOf(near)->urgency, MarkOf(far)->urgency);
  EXPECT_EQ(ShownMarkers(), 2);
  // Closer, more urgent.
  const float before = MarkOf(far)->urgency;
  far->GetTransform()->SetPosition(far->GetTransform()->Position() * 0.5f);
  engine->Frame();
  EXPECT_GT(MarkOf(far)->urgency, before);
  // Turned into view: its mark goes; gone from the level: the other one goes too.
  camera->GetTransform()->SetEulerAngles({0, 60, 0});
  engine->Frame();
  EXPECT_EQ(MarkOf(far), nullptr);
  near->GetObject()->SetActive(false);
  engine->Frame();
  EXPECT_TRUE(threats->Marks().empty());
  EXPECT_EQ(ShownMarkers(), 0);
}

// Level views that may turn all the way round stop at 180 degrees either side: near that
// limit the nearer way to an enemy can be closed, and the mark must point the way the view can
// actually turn, the long way round.
TEST_F(ThreatIndicatorsTest, AtTheYawLimitMarksPointTheWayTheViewCanTurn) {
  struct Case {
    const char* what;
    float viewYaw, enemyYaw;
    float side;  // -1 turn left, 1 turn right
  };
  const Case cases[] = {
      {"behind, nearer to the right, the right open", 0, 170, 1},
      {"turned right to 170, the enemy 70 further right across the limit", 170, -120, -1},
      {"turned right to 170, the enemy 40 further right, ahead but outside", 170, -150, -1},
      {"turned left to -170, the enemy 40 further left across the limit", -170, 150, 1},
      {"turned right to 170, the enemy 50 to the left, in reach", 170, 120, -1},
  };
  auto* rotator = camera->GetObject()->AddComponent<CameraRotator>();
  cfg::Set(rotator, "_yEuler", cfg::Obj({{"_min", cfg::Num(-180)}, {"_max", cfg::Num(180)}}));
  engine->Frame();  // the rotator takes its start angles
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rotator->UpdateRotation({(c.viewYaw - rotator->EulerAngles().y) / 0.2f, 0, 0});
    ASSERT_NEAR(rotator->EulerAngles().y, c.viewYaw, 1e-3f);
    Enemy* e = EnemyAt(c.enemyYaw, 15);
    engine->Frame();
    const ThreatMark* m = MarkOf(e);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->direction.x > 0 ? 1.0f : -1.0f, c.side);
    e->GetObject()->SetActive(false);
  }
}
