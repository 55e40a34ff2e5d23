#include "StartViewCheck.h"

#include <cmath>
#include <cstdio>

#include "GameRun.h"
#include "LevelReport.h"
#include "enemies/Enemy.h"
#include "grab/TakeableObject.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/data/LevelData.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "ui/GunPlacement.h"
#include "ui/MechanicCard.h"

namespace {
// An enemy's middle must lie this far inside the view's edges (degrees), so that the whole
// figure shows, not half of it.
constexpr float EdgeMargin = 1.5f;
// Frames a level may take to load before the check gives up on it.
constexpr int LoadFrames = 240;

std::string Degrees(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

std::string AspectName(int width, int height) {
  // 540x1170 reads better as 9:19.5 than as a fraction of pixels.
  const double tall = 9.0 * height / width;
  char b[32];
  std::snprintf(b, sizeof b, "9:%g", std::round(tall * 10) / 10);
  return b;
}

// Angles of a point off the view's axis (degrees; x right, y up) and whether it is ahead.
struct Off {
  float across = 0, up = 0;
  bool ahead = false;
};
Off OffAxis(const Camera& camera, Vector3 p) {
  const Transform* eye = camera.GetTransform();
  const Vector3 v = Quaternion::Inverse(eye->Rotation()) * (p - eye->Position());
  Off o;
  o.ahead = v.z > 0.01f;
  o.across = std::atan2(v.x, v.z) * Mathf::Rad2Deg;
  o.up = std::atan2(v.y, v.z) * Mathf::Rad2Deg;
  return o;
}

Vector3 MiddleOf(Component* c, Collider* collider) {
  if (collider) return collider->GetBounds().center;
  return c->GetTransform()->Position() + Vector3(0, 1.0f, 0);
}

// Problems of one level's first view; sets `sides` when the level brings the sides.
void CheckLevel(const std::string& dir, int index, const std::string& scene, int width, int height,
                std::vector<std::string>& problems, bool& sides) {
  GameOptions o;
  o.data = dir;
  o.memoryPrefs = true;
  o.quiet = true;
  o.startLevel = index;
  o.frames = LoadFrames;
  o.persistentDataPath = "/nonexistent-start-view-check";
  GameRun run(o);
  std::string error;
  const std::string file = LevelData::SceneFile(scene);
  if (!run.Start(error)) {
    problems.push_back(file + ": -: -: start view: the game does not start: " + error);
    return;
  }
  Screen::SetSize(width, height);
  Engine& engine = run.GetEngine();
  bool loaded = false;
  // Two frames more once the level is there: its camera and enemies have had their Start.
  int after = 0;
  while (after < 2 && run.Step()) {
    loaded = loaded || engine.FindFirstActive<Enemy>() != nullptr;
    if (loaded) ++after;
  }
  if (!loaded) {
    problems.push_back(file + ": -: -: start view: no enemy after " + std::to_string(LoadFrames) + " frames");
    return;
  }
  for (MechanicCard* card : engine.FindAllActive<MechanicCard>()) sides = sides || card->Key() == SidesCardKey;
  if (sides) return;
  Camera* camera = Camera::Main();
  if (!camera) {
    problems.push_back(file + ": -: -: start view: no main camera");
    return;
  }
  const Vector2 half = camera->HalfAnglesAt(static_cast<float>(width), static_cast<float>(height));
  const std::string screen = AspectName(width, height);
  auto inside = [&](const Off& off, float margin) {
    return off.ahead && std::fabs(off.across) <= half.y - margin && std::fabs(off.up) <= half.x - margin;
  };
  // Where the gun rests on the screen: an enemy there is hidden until the gun steps aside.
  const GunPlacement* gun = engine.FindFirstActive<GunPlacement>();
  const Rect gunRect = gun ? gun->RestRect() : Rect{};
  for (Enemy* e : engine.FindAllActive<Enemy>()) {
    const Vector3 middle = MiddleOf(e, e->GetCollider());
    const Off off = OffAxis(*camera, middle);
    if (inside(off, EdgeMargin)) {
      const Vector3 vp = camera->WorldToViewportPoint(middle);
      if (gunRect.width > 0 && gunRect.Contains({vp.x, vp.y}))
        problems.push_back(file + ": " + e->GetObject()->Path() +
                           ": -: start view: the enemy starts behind the gun, " + Degrees(std::fabs(off.across)) +
                           (off.across < 0 ? " degrees left" : " degrees right") + " and " +
                           Degrees(std::fabs(off.up)) + (off.up < 0 ? " degrees below" : " degrees above") +
                           " the view's centre");
      continue;
    }
    std::string where;
    if (!off.ahead)
      where = "behind the view";
    else if (std::fabs(off.across) > half.y - EdgeMargin)
      where = Degrees(std::fabs(off.across)) + (off.across < 0 ? " degrees left" : " degrees right") +
              " of the view's centre, past the " + screen + " view's " + Degrees(half.y) + " degrees (less " +
              Degrees(EdgeMargin) + " for its body)";
    else
      where = Degrees(std::fabs(off.up)) + (off.up < 0 ? " degrees below" : " degrees above") +
              " the view's centre, past the " + screen + " view's " + Degrees(half.x) + " degrees";
    problems.push_back(file + ": " + e->GetObject()->Path() + ": -: start view: the enemy starts outside the view: " +
                       where);
  }
  bool itemSeen = false;
  int items = 0;
  for (TakeableObject* item : engine.FindAllActive<TakeableObject>()) {
    ++items;
    itemSeen = itemSeen || inside(OffAxis(*camera, MiddleOf(item, item->GetCollider())), 0);
  }
  if (!itemSeen)
    problems.push_back(file + ": -: -: start view: none of its " + std::to_string(items) +
                       " items starts inside the " + screen + " view");
}
}  // namespace

std::vector<std::string> CheckStartViews(const std::string& dataDir, int width, int height) {
  std::vector<std::string> problems;
  const std::vector<std::string> names = SequenceNames(dataDir);
  bool sides = false;
  for (size_t i = 0; i < names.size() && !sides; ++i) {
    if (names[i] == "-") continue;
    CheckLevel(dataDir, static_cast<int>(i), names[i], width, height, problems, sides);
  }
  return problems;
}

int ReportStartViews(const std::string& dataDir, std::ostream& out) {
  const std::vector<std::string> problems = CheckStartViews(dataDir);
  for (const std::string& p : problems) out << p << "\n";
  return problems.empty() ? 0 : 1;
}
