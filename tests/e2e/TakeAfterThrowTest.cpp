// A newcomer's second take on level 2: after the throw that fells the left enemy, the crate is
// brought into the crosshair's ring with its edge a few pixels beside the centre, as a finger
// leaves it. The ring is what the player aims with, so the crate in it is taken; a take that
// only looked along the centre ray left the bar empty however long the press was held.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "GameRun.h"
#include "app/GameSystems.h"
#include "enemies/Enemy.h"
#include "flow/LevelLoader.h"
#include "flow/Progress.h"
#include "foundation/SlicedProgressBar.h"
#include "grab/CameraRotator.h"
#include "grab/GunScope.h"
#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "grab/Weapon.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/ui/EventSystem.h"

namespace fs = std::filesystem;

// The whole hand is played through Pointer calls between single frames: a tap, a first press
// dragged onto an enemy and let go, then a second press dragged to the crate and held. The order
// matters, since each stage starts from the view and finger position the one before left behind.
TEST(TakeInTheRing, AnItemInTheRingBesideTheCentreIsTaken) {
  char pattern[] = "/tmp/beamgame-takefix-XXXXXX";
  // mkdtemp fills in the X's in place, so the pattern has to be a writable array and is copied to
  // dir only afterwards.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  {
    // This engine lives only for the block: it writes the starting level to the prefs file and is
    // gone before GameRun starts on the same file. The index counts from 0, so 1 is level 2.
    Engine engine;
    AddGameSystems(engine);
    Prefs::SetPath(dir + "/prefs.json");
    Prefs::SetInt(Progress::CurrentLevelIndexKey, 1);
    Prefs::Save();
  }
  GameOptions o;
  o.bot = GameOptions::BotMode::None;
  o.prefs = dir + "/prefs.json";
  o.persistentDataPath = dir + "/player";
  o.screenWidth = 540;
  o.screenHeight = 960;
  GameRun run(o);
  std::string error;
  ASSERT_TRUE(run.Start(error)) << error;
  Log::SetEcho(false, false);
  auto loaded = [&] { return !Engine::Current().FindAllActive<Enemy>().empty(); };
  for (int i = 0; i < 300 && !loaded(); ++i) run.Step();
  run.Step(); run.Step();
  const Vector2 c{static_cast<float>(Screen::Width()) / 2, static_cast<float>(Screen::Height()) / 2};
  auto taker = [] { return Engine::Current().FindFirstActive<Taker>(); };
  std::string last;
  // Keeps one line on the latest frame, shown only if the final check fails. A bar or holding
  // value of -1 means the object was not found, unlike 0 for empty or not holding.
  auto dump = [&](const char* what) {
    Taker* t = taker();
    Camera* cam = Camera::Main();
    RaycastHit hit;
    std::string hitName = "-";
    if (cam && Physics::Raycast(cam->GetTransform()->Position(), cam->GetTransform()->Forward(), hit) && hit.transform)
      hitName = hit.transform->GetObject()->Path();
    Weapon* w = Engine::Current().FindFirstActive<Weapon>();
    float bar = (w && w->Scope() && w->Scope()->ProgressBar()) ? w->Scope()->ProgressBar()->CurrentProgressValue() : -1;
    CameraRotator* r = cam ? cam->GetComponent<CameraRotator>() : nullptr;
    Vector3 e = r ? r->EulerAngles() : Vector3();
    char line[400];
    std::snprintf(line, sizeof line, "%-8s f=%lld taken=%s holding=%d bar=%.2f hit=%s eul=%.1f,%.1f down=%d enemies=%zu\n", what, run.FrameCount(),
                t && t->CurrentTakenObject() ? t->CurrentTakenObject()->GetObject()->Name().c_str() : "-",
                t ? t->Holding() : -1, bar, hitName.c_str(), e.x, e.y, Pointer::IsDown() ? 1 : 0, Engine::Current().FindAllActive<Enemy>().size());
    last = line;
  };
  auto steps = [&](int n, const char* what) { for (int i = 0; i < n; ++i) { run.Step(); dump(what); } };
  Pointer::Press(c); run.Step(); Pointer::Release(c); steps(18, "tap");
  // The finger's position, shared by all the drags below. The crosshair stays at c while q
  // wanders, so q must carry over from one drag to the next.
  Vector2 q = c;
  // Turns the view by dragging until the point is within 2 pixels of the centre, or 60 frames have
  // passed. The offset is measured anew each frame because every move turns the view.
  auto aimAt = [&](Vector3 world, const char* what) {
    for (int i = 0; i < 60; ++i) {
      Vector3 s = Camera::Main()->WorldToScreenPoint(world);
      Vector2 off{s.x - c.x, s.y - c.y};
      if (off.Magnitude() < 2) break;
      // Closes 30% of the gap per frame, at most 15 pixels: 100 pixels off would give 30 and is
      // cut to 15, while 20 off gives 6.
      Vector2 step = off * 0.3f;
      if (step.Magnitude() > 15) step = step * (15 / step.Magnitude());
      q = q + step;
      Pointer::Move(q);
      steps(1, what);
    }
  };
  Pointer::Press(c); steps(60, "take1");
  Enemy* left = nullptr;
  for (Enemy* e : Engine::Current().FindAllActive<Enemy>())
    if (!left || e->GetTransform()->Position().x < left->GetTransform()->Position().x) left = e;
  aimAt(left->GetTransform()->Position() + Vector3(0, 1, 0), "drag1");
  // Letting go is the throw. The next press lands on the same q, so the second drag goes on from
  // there without a jump.
  Pointer::Release(q); steps(18, "thrown");
  Pointer::Press(q);
  steps(1, "press2");
  auto find = [](const std::string& name) -> SceneObject* {
    for (TakeableObject* t : Engine::Current().FindAllActive<TakeableObject>())
      if (t->GetObject()->Name() == name) return t->GetObject();
    return nullptr;
  };
  SceneObject* crate = find("Crate2");
  ASSERT_NE(crate, nullptr);
  aimAt(crate->GetTransform()->Position(), "aim2");
  // Off the crate's left edge by a few pixels: the ring (48 px here) still covers it.
  for (int i = 0; i < 40; ++i) {
    RaycastHit h;
    Transform* eye = Camera::Main()->GetTransform();
    // Stops once the centre ray meets nothing or something other than the crate; h is read only
    // after a hit.
    if (!Physics::Raycast(eye->Position(), eye->Forward(), h) || h.transform->GetObject() != crate) break;
    q.x += 1;
    Pointer::Move(q);
    steps(1, "nudge");
  }
  q.x += 4; Pointer::Move(q); steps(1, "nudge");
  Vector3 s = Camera::Main()->WorldToScreenPoint(crate->GetTransform()->Position());
  const float off = Vector2(s.x - c.x, s.y - c.y).Magnitude();
  // Checks the setup before the long hold, so a badly aimed view is not mistaken for a failed
  // take.
  ASSERT_LT(off, 40.0f) << "the crate is not under the ring";
  steps(150, "hold2");
  EXPECT_TRUE(taker()->Holding()) << "the crate in the ring, " << off << " px from the centre, was not taken; last frame: " << last;
  Pointer::Release(q); steps(2, "rel2");
  // With an error code given, a failed removal does not throw.
  std::error_code ec;
  fs::remove_all(dir, ec);
}
