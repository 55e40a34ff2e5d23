// The item in hand, on level 1 at the phone's and the tablet's shapes, at the rest pitch and
// at both ends of what a drag allows: it shows whole on the screen, clear of the gun and of
// the ring, nothing drawn before it hides it (the corner of the player's own tower top once
// did), and it does not sink into the tower, where a throw would count the tower as its hit.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "curves/CurveMovementTrajectory.h"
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
#include "platform/render/Renderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace {

struct Shape {
  const char* name;
  int width, height;
};

Bounds Union(const std::vector<Renderer*>& renderers) {
  Bounds b = renderers.front()->GetBounds();
  for (Renderer* r : renderers) b.Encapsulate(r->GetBounds());
  return b;
}

std::array<Vector3, 8> Corners(const Bounds& b) {
  std::array<Vector3, 8> c;
  for (int i = 0; i < 8; ++i)
    c[static_cast<size_t>(i)] = b.center + Vector3((i & 1) ? b.extents.x : -b.extents.x,
                                                   (i & 2) ? b.extents.y : -b.extents.y,
                                                   (i & 4) ? b.extents.z : -b.extents.z);
  return c;
}

// The screen rectangle (pixels, bottom left) around a box's corners.
Rect OnScreen(const Camera& camera, const Bounds& b) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const Vector3& c : Corners(b)) {
    const Vector3 s = camera.WorldToScreenPoint(c);
    x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
  }
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

bool InHierarchyOf(const SceneObject* o, const SceneObject* root) {
  for (const Transform* t = o->GetTransform(); t; t = t->Parent())
    if (t->GetObject() == root) return true;
  return false;
}

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class HeldItemView : public ::testing::TestWithParam<Shape> {};

}  // namespace

TEST_P(HeldItemView, ShowsWholeClearOfGunAndRingAndOutOfTheTower) {
  const Shape& shape = GetParam();
  char pattern[] = "/tmp/beamgame-held-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  {
    Engine engine;
    AddGameSystems(engine);
    Prefs::SetPath(dir + "/prefs.json");
    Prefs::SetInt(Progress::CurrentLevelIndexKey, 0);
    Prefs::Save();
  }
  GameOptions o;
  o.bot = GameOptions::BotMode::None;
  o.prefs = dir + "/prefs.json";
  o.persistentDataPath = dir + "/player";
  o.screenWidth = shape.width;
  o.screenHeight = shape.height;
  GameRun run(o);
  std::string error;
  ASSERT_TRUE(run.Start(error)) << error;
  Log::SetEcho(false, false);
  auto loaded = [] { return !Engine::Current().FindAllActive<Enemy>().empty(); };
  for (int i = 0; i < 300 && !loaded(); ++i) run.Step();
  ASSERT_TRUE(loaded());
  auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) run.Step();
  };
  steps(2);
  const Vector2 centre{static_cast<float>(Screen::Width()) / 2, static_cast<float>(Screen::Height()) / 2};
  // Tap to start, then hold on the item the first level puts in the ring.
  Pointer::Press(centre);
  run.Step();
  Pointer::Release(centre);
  steps(18);
  Pointer::Press(centre);
  Taker* taker = Engine::Current().FindFirstActive<Taker>();
  ASSERT_NE(taker, nullptr);
  for (int i = 0; i < 120 && !taker->Holding(); ++i) run.Step();
  ASSERT_TRUE(taker->Holding()) << "the first level's ring holds no item to take";
  TakeableObject* item = taker->CurrentTakenObject();

  Camera* camera = Camera::Main();
  CameraRotator* rotator = camera->GetComponent<CameraRotator>();
  Weapon* weapon = Engine::Current().FindFirstActive<Weapon>();
  ASSERT_NE(rotator, nullptr);
  ASSERT_NE(weapon, nullptr);
  SceneObject* tower = nullptr;
  for (Renderer* r : Renderer::Active())
    if (r->GetObject()->Name() == "Tower") tower = r->GetObject();
  ASSERT_NE(tower, nullptr);

  const float rest = rotator->RestPitch();
  const MinMaxFloat limits = rotator->PitchLimits();
  for (float pitch : {rest, limits.Min(), limits.Max()}) {
    SCOPED_TRACE(std::string(shape.name) + ", pitch " + std::to_string(pitch));
    // A drag of this many pixels turns the pitch there (the rotator clamps to its limits).
    const float speed = 0.15f;
    rotator->UpdateRotation({0, (rotator->EulerAngles().x - pitch) / speed, 0});
    ASSERT_NEAR(rotator->EulerAngles().x, pitch, 0.01f);
    steps(90);  // the item closes in on the held position
    ASSERT_TRUE(taker->Holding());

    const std::vector<Renderer*> body = item->GetComponentsInChildren<Renderer>();
    ASSERT_FALSE(body.empty());
    const Bounds held = Union(body);
    const Rect seen = OnScreen(*camera, held);
    EXPECT_GE(seen.xMin(), 0);
    EXPECT_GE(seen.yMin(), 0);
    EXPECT_LE(seen.xMax(), static_cast<float>(Screen::Width()));
    EXPECT_LE(seen.yMax(), static_cast<float>(Screen::Height()));

    std::vector<Renderer*> gun = weapon->GetComponentsInChildren<Renderer>();
    ASSERT_FALSE(gun.empty());
    EXPECT_FALSE(Overlap(seen, OnScreen(*camera, Union(gun)))) << "the held item is inside the gun";
    const Rect ring = weapon->Scope()->GetObject()->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_FALSE(Overlap(seen, ring)) << "the held item covers the ring";

    // Whatever lies between the eye and the item must be drawn before it.
    const Vector3 eye = camera->GetTransform()->Position();
    std::vector<Vector3> points;
    for (const Vector3& c : Corners(held)) points.push_back(Vector3::Lerp(held.center, c, 0.8f));
    points.push_back(held.center);
    for (Renderer* r : Renderer::Active()) {
      if (InHierarchyOf(r->GetObject(), item->GetObject()) || !r->DrawnMesh()) continue;
      for (const Vector3& p : points) {
        const Vector3 to = p - eye;
        float at = 0;
        if (!r->GetBounds().IntersectRay(Ray(eye, to.Normalized()), &at) || at >= to.Magnitude()) continue;
        const bool drawnBehind = !r->DrawnInFront() && std::all_of(body.begin(), body.end(), [](Renderer* b) {
          return b->DrawnInFront();
        });
        EXPECT_TRUE(drawnBehind) << r->GetObject()->Path() << " hides part of the held item";
        break;
      }
    }

    // The preview runs straight from the item to where letting go sends it, as the item flies.
    const auto goal = taker->ThrowTarget();
    ASSERT_TRUE(goal.has_value());
    const Vector3* goes = &goal->point;
    CurveMovementTrajectory* arc = Engine::Current().FindFirstActive<CurveMovementTrajectory>();
    ASSERT_NE(arc, nullptr);
    const std::vector<Vector3>& line = arc->CurrentPositions();
    ASSERT_GE(line.size(), 2u);
    const Vector3 from = item->GetTransform()->Position();
    EXPECT_LT(Vector3::Distance(line.back(), *goes), 0.05f) << "the preview ends elsewhere";
    EXPECT_LT(Vector3::Distance(line.front(), from), 0.05f) << "the preview starts away from the item";
    const Vector3 along = (*goes - from).Normalized();
    for (const Vector3& p : line) {
      const Vector3 off = (p - from) - along * Vector3::Dot(p - from, along);
      EXPECT_LT(off.Magnitude(), 0.05f) << "the preview bends away from the throw's line";
    }

    // Out of the tower: touching it, the throw would end on it. The ball in hand, and the
    // tallest item (a barrel) where the ball is held.
    const Bounds towerBox = tower->GetComponent<Renderer>()->GetBounds();
    EXPECT_FALSE(held.Intersects(towerBox)) << "the held ball sinks into the tower";
    EXPECT_FALSE(Bounds(taker->GetTakenPosition(), {0.6f, 1.0f, 0.6f}).Intersects(towerBox))
        << "a held barrel would sink into the tower";
  }
  Pointer::Release(centre);
  steps(2);
}

INSTANTIATE_TEST_SUITE_P(Screens, HeldItemView,
                         ::testing::Values(Shape{"9:16", 540, 960}, Shape{"9:19.5", 540, 1170},
                                           Shape{"3:4", 768, 1024}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == ':' || c == '.') c = '_';
                           return n;
                         });
