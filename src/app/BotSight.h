#pragma once
// The bot's eye: what the screen shows of the scene, no more. A thing is in sight when one of
// its points lies inside the real camera's view at the screen's size, outside the gun model's
// rectangle on screen, and the line from the camera to it meets no scenery first (glass and
// other see-through things do not hide). A thing is noticed once it has been in sight for
// the player's reaction time, and stays noticed for a short memory after it leaves the
// screen; enemies outside the view are known only through the marks the screen shows at
// its edge.

#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/core/Screen.h"
#include "platform/math/Math.h"

class Camera;
class Enemy;
class Transform;

// What the screen shows of one enemy outside the view: where to turn (a unit direction on
// the screen, x to the right, y up) and how pressing it is (0..1, more as it comes closer).
struct ThreatHint {
  Vector2 direction;
  float urgency = 0;
};

class BotSight {
 public:
  // `reaction`: seconds a thing must be in sight before it is noticed; `memory`: seconds a
  // noticed enemy stays known after it leaves the sight (an item stays known while it lies
  // where it was seen).
  BotSight(double reaction, double enemyMemory);
  void Reset();

  // One look at the scene at game time `now`: which of the things are in sight. `skip` is
  // passed through by every line of sight (the held item, which the player sees past).
  void Look(const Camera& camera, double now, const std::vector<Enemy*>& enemies,
            const std::vector<Transform*>& items, const Transform* skip);

  bool InSight(const void* thing) const;
  // Where the thing was last in sight, and when; false when it never was.
  bool LastSeen(const void* thing, Vector3& where, double& when) const;
  // In sight for the reaction time, or noticed and out of sight for less than the memory.
  bool Noticed(const void* thing) const;
  // The gun model's rectangle on the screen, in pixels (origin at the bottom left); empty
  // without a gun.
  const Rect& GunRect() const { return _gun; }

  // Whether the point is on the screen, in front of the camera, outside `cover`, and the
  // line from the camera reaches it without meeting anything but `target` (its own object
  // or children), `skip`, triggers or see-through things.
  static bool PointInSight(const Camera& camera, Vector3 point, const Rect& cover, const Transform* target,
                           const Transform* skip);
  // The screen rectangle of every enabled renderer below the camera's gun (a Weapon).
  static Rect GunRectOf(const Camera& camera);

 private:
  struct Seen {
    double since = -1;     // in sight continuously since (-1: not in sight)
    double lastSeen = -1;  // last time in sight
    bool noticed = false;
    Vector3 where;  // where it was last in sight
  };
  void Update(const void* thing, bool inSight, double now, Vector3 at, bool moves);

  double _reaction, _memory;
  double _now = 0;
  Rect _gun;
  std::unordered_map<const void*, Seen> _seen;
};

// What the screen's threat indicators show now (none without them), and the urgency their
// mark would give an enemy this far off (flat metres; 0 without them).
std::vector<ThreatHint> ScreenThreats();
float ThreatUrgency(float flatDistance);
