// A newcomer lets go with the crosshair's ring on an enemy, its centre not always on the body:
// the ring is what the player aims with, so the throw hits. On the first three levels, at a
// tall phone's shape and at 9:16, at an enemy far off (where it starts) and near the tower.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "app/GameSystems.h"
#include "enemies/Enemy.h"
#include "flow/Progress.h"
#include "grab/CameraRotator.h"
#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "grab/Weapon.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace {

struct Case {
  int level;  // 0 = the first
  int width, height;
  bool near;  // wait until the enemy has come close
  float offset;  // the ring's centre off the body's middle, in ring radii
  float direction;  // that way round the screen, degrees (0 right, 90 up)
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "level " << c.level + 1 << " at " << c.width << "x" << c.height << (c.near ? ", near" : ", far")
      << ", ring " << c.offset << " radii off at " << c.direction << " degrees";
}

class ThrowAtTheRing : public ::testing::TestWithParam<Case> {};

// Ground distance from the tower.
float Out(const Enemy* e) {
  Vector3 p = e->GetTransform()->Position();
  return std::sqrt(p.x * p.x + p.z * p.z);
}

}  // namespace

TEST_P(ThrowAtTheRing, AThrowWithTheRingOnAnEnemyFellsIt) {
  const Case& c = GetParam();
  char pattern[] = "/tmp/beamgame-ring-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  {
    Engine engine;
    AddGameSystems(engine);
    Prefs::SetPath(dir + "/prefs.json");
    Prefs::SetInt(Progress::CurrentLevelIndexKey, c.level);
    Prefs::Save();
  }
  GameOptions o;
  o.bot = GameOptions::BotMode::None;
  o.prefs = dir + "/prefs.json";
  o.persistentDataPath = dir + "/player";
  o.screenWidth = c.width;
  o.screenHeight = c.height;
  GameRun run(o);
  std::string error;
  ASSERT_TRUE(run.Start(error)) << error;
  Log::SetEcho(false, false);
  auto enemies = [] { return Engine::Current().FindAllActive<Enemy>(); };
  for (int i = 0; i < 300 && enemies().empty(); ++i) run.Step();
  ASSERT_FALSE(enemies().empty());
  auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) run.Step();
  };
  steps(2);
  const Vector2 centre{static_cast<float>(Screen::Width()) / 2, static_cast<float>(Screen::Height()) / 2};
  Camera* camera = Camera::Main();
  CameraRotator* rotator = camera->GetComponent<CameraRotator>();
  const Rect ring = Engine::Current().FindFirstActive<Weapon>()->Scope()->GetObject()->GetComponent<RectTransform>()->ScreenRect();
  const float ringRadius = std::fmin(ring.width, ring.height) * 0.5f;
  // One step of a turn that brings a world point to a screen point; how far off it was (pixels).
  auto turn = [&](Vector3 world, Vector2 want) {
    const Vector3 s = camera->WorldToScreenPoint(world);
    const Vector2 off{s.x - want.x, s.y - want.y};
    // The screen spans 50 degrees across; a drag pixel turns the view 0.15 degrees.
    const float k = 0.7f * 50.0f / static_cast<float>(Screen::Width()) / 0.15f;
    rotator->UpdateRotation({off.x * k, off.y * k, 0});
    return off.Magnitude();
  };
  Pointer::Press(centre);
  run.Step();
  Pointer::Release(centre);
  steps(18);
  // The item nearest the middle of the screen into the ring, then hold.
  TakeableObject* item = nullptr;
  float best = 1e9f;
  for (TakeableObject* t : Engine::Current().FindAllActive<TakeableObject>()) {
    const Vector3 v = camera->WorldToViewportPoint(t->GetTransform()->Position());
    const float d = std::hypot(v.x - 0.5f, v.y - 0.5f);
    if (v.z > 0 && d < best) best = d, item = t;
  }
  ASSERT_NE(item, nullptr);
  for (int i = 0; i < 40 && turn(item->GetTransform()->Position(), ring.center()) > 1; ++i) run.Step();
  Pointer::Press(centre);
  Taker* taker = Engine::Current().FindFirstActive<Taker>();
  ASSERT_NE(taker, nullptr);
  for (int i = 0; i < 120 && !taker->Holding(); ++i) run.Step();
  ASSERT_TRUE(taker->Holding());

  // The nearest enemy, followed with the ring; let go once on it (near: within 9 m).
  Enemy* target = nullptr;
  for (Enemy* e : enemies())
    if (!target || Out(e) < Out(target)) target = e;
  const float a = c.direction * Mathf::Deg2Rad;
  const Vector2 want = ring.center() - Vector2(std::cos(a), std::sin(a)) * (c.offset * ringRadius);
  bool released = false;
  for (int i = 0; i < 50 * 30 && !released; ++i) {
    const float off = turn(target->GetTransform()->Position() + Vector3(0, 1.0f, 0), want);
    if (off < 2 && (!c.near || Out(target) < 9)) {
      Pointer::Release(centre);
      released = true;
    }
    run.Step();
  }
  ASSERT_TRUE(released) << "the ring never settled on the enemy";
  ASSERT_TRUE(target->Standing());
  const float at = Out(target);
  TakeableObject* thrown = taker->LastTakenObject();
  float closest = 1e9f;
  Vector3 last;
  for (int i = 0; i < 150 && target->Standing(); ++i) {
    run.Step();
    if (thrown && thrown->GetObject()->ActiveInHierarchy()) {
      last = thrown->GetTransform()->Position();
      closest = std::fmin(closest, Vector3::Distance(last, target->GetTransform()->Position() + Vector3(0, 1, 0)));
    }
  }
  EXPECT_FALSE(target->Standing()) << "let go with the enemy " << at << " m out; the item passed its middle at "
                                   << closest << " m, last seen at " << last.x << "," << last.y << "," << last.z;
}

namespace {
std::vector<Case> Cases() {
  std::vector<Case> out;
  for (int level : {0, 1, 2})
    for (auto [w, h] : {std::pair{540, 1170}, std::pair{1080, 1920}})
      for (bool near : {false, true}) {
        out.push_back({level, w, h, near, 0, 0});
        for (float dir : {0.0f, 90.0f, 180.0f, 270.0f}) out.push_back({level, w, h, near, 0.6f, dir});
      }
  return out;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Levels, ThrowAtTheRing, ::testing::ValuesIn(Cases()));
