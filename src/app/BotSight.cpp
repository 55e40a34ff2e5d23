/*
 * Works out what the bot can see and what it has had time to notice. Each look first finds the
 * screen rectangle the gun covers, then tests a few points on every enemy and item against the
 * view, that rectangle and the scenery in between. The outcome goes into a record kept per thing,
 * keyed by its pointer, and the queries answer from those records alone, so they are only as fresh
 * as the last look. Threat marks take another way: they are read straight from the active
 * indicators and touch no record.
 */
#include "BotSight.h"

#include <algorithm>
#include <cmath>

#include "enemies/Enemy.h"
#include "grab/Weapon.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "ui/ThreatIndicators.h"

namespace {

// An item farther than this from where it was last seen has moved: the player no longer
// knows where it is.
constexpr float ItemMoved = 1.0f;

bool Within(const Transform* t, const Transform* of) { return t && of && (t == of || t->IsChildOf(of)); }

// A missing collider counts as solid, and so does a renderer without a material.
bool SeeThrough(const Collider* c) {
  if (!c) return false;
  // The drawing may sit on a child of the collider's object (a model under its body).
  const Renderer* r = c->GetObject()->GetComponentInChildren<Renderer>();
  if (!r) return true;  // nothing drawn: an unseen collider hides nothing
  std::shared_ptr<Material> m = r->SharedMaterial();
  return m && m->Transparent();
}

// Where on a thing the eye looks: its middle, and near its top and bottom.
std::vector<Vector3> LookPoints(const Collider* c, Vector3 fallback) {
  // The 0.8 keeps the outer points inside the box: one 2 high centred at height 1 is probed at 1,
  // 1.8 and 0.2. A thing whose middle is covered can still be seen by its top or bottom.
  if (!c) return {fallback};
  Bounds b = c->GetBounds();
  Vector3 up(0, b.extents.y * 0.8f, 0);
  return {b.center, b.center + up, b.center - up};
}

}  // namespace

BotSight::BotSight(double reaction, double enemyMemory) : _reaction(reaction), _memory(enemyMemory) {}

void BotSight::Reset() {
  _seen.clear();
  _gun = Rect();
}

bool BotSight::PointInSight(const Camera& camera, Vector3 point, const Rect& cover, const Transform* target,
                            const Transform* skip) {
  Vector3 vp = camera.WorldToViewportPoint(point);
  if (vp.z <= camera.NearClipPlane() || vp.x < 0 || vp.x > 1 || vp.y < 0 || vp.y > 1) return false;
  // The cover rectangle is in pixels, so the viewport point (0..1) is converted before the test.
  Vector3 s = camera.ViewportToScreenPoint(vp);
  if (cover.Contains(Vector2(s.x, s.y))) return false;
  Vector3 eye = camera.GetTransform()->Position();
  Vector3 d = point - eye;
  float dist = d.Magnitude();
  // A point at the eye itself has no direction, and dividing by its distance would spoil the ray.
  if (dist < 1e-4f) return true;
  for (const RaycastHit& h : Physics::RaycastAll(eye, d / dist, dist, Physics::AllLayers,
                                                 QueryTriggerInteraction::Ignore)) {
    const Transform* t = h.collider ? h.collider->GetTransform() : h.transform;
    // Reaching the target settles it, whatever other hits remain. Both the collider's transform
    // and the hit's own are compared, as either may belong to the target.
    if (Within(t, target) || Within(h.transform, target)) return true;
    if (Within(t, skip) || Within(h.transform, skip)) continue;
    if (SeeThrough(h.collider)) continue;
    return false;
  }
  return true;
}

Rect BotSight::GunRectOf(const Camera& camera) {
  const Weapon* gun = camera.GetObject()->GetComponentInChildren<Weapon>();
  if (!gun) return {};
  bool any = false;
  Vector2 lo, hi;
  for (const Renderer* r : gun->GetComponentsInChildren<Renderer>()) {
    if (!r->IsActiveAndEnabled() || !r->DrawnMesh()) continue;
    Bounds b = r->LocalBounds();
    for (int k = 0; k < 8; ++k) {
      Vector3 local(k & 1 ? b.max().x : b.min().x, k & 2 ? b.max().y : b.min().y, k & 4 ? b.max().z : b.min().z);
      Vector3 s = camera.WorldToScreenPoint(r->GetTransform()->TransformPoint(local));
      // A corner behind the camera projects to a misleading place and would stretch the rectangle.
      if (s.z <= 0) continue;
      Vector2 p(s.x, s.y);
      // The first corner sets both ends, so the rectangle does not grow from (0, 0).
      lo = any ? Vector2(std::min(lo.x, p.x), std::min(lo.y, p.y)) : p;
      hi = any ? Vector2(std::max(hi.x, p.x), std::max(hi.y, p.y)) : p;
      any = true;
    }
  }
  if (!any) return {};
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void BotSight::Update(const void* thing, bool inSight, double now, Vector3 at, bool moves) {
  Seen& s = _seen[thing];
  if (inSight) {
    if (s.since < 0) s.since = now;
    s.lastSeen = now;
    s.where = at;
    // With a reaction of 0.4, a thing in sight from 10.0 is noticed at 10.4. The tiny margin keeps
    // rounding from costing one more frame.
    if (now - s.since >= _reaction - 1e-9) s.noticed = true;
    return;
  }
  // Losing sight restarts the reaction time, so short glimpses do not add up. A thing already
  // noticed keeps that state until the test below ends it.
  s.since = -1;
  if (!s.noticed) return;
  // An enemy is forgotten by time, an item by distance from where it was last seen, however long
  // ago that was.
  if (moves ? now - s.lastSeen > _memory : Vector3::Distance(at, s.where) > ItemMoved) s.noticed = false;
}

void BotSight::Look(const Camera& camera, double now, const std::vector<Enemy*>& enemies,
                    const std::vector<Transform*>& items, const Transform* skip) {
  _now = now;
  _gun = GunRectOf(camera);
  for (Enemy* e : enemies) {
    const Transform* t = e->GetTransform();
    bool seen = false;
    // Without a collider the single point is 1 above the enemy's origin; an item below uses its
    // origin as it is.
    for (Vector3 p : LookPoints(e->GetComponent<Collider>(), t->Position() + Vector3(0, 1, 0)))
      if ((seen = PointInSight(camera, p, _gun, t, skip))) break;
    Update(e, seen, now, t->Position(), true);
  }
  for (Transform* t : items) {
    bool seen = false;
    const Collider* c = t->GetObject()->GetComponent<Collider>();
    for (Vector3 p : LookPoints(c, t->Position()))
      if ((seen = PointInSight(camera, p, _gun, t, skip))) break;
    Update(t, seen, now, t->Position(), false);
  }
  // Things no longer asked about (gone, taken, destroyed) are forgotten.
  for (auto it = _seen.begin(); it != _seen.end();)
    it = now - it->second.lastSeen > _memory + 30 && !it->second.noticed ? _seen.erase(it) : std::next(it);
}

bool BotSight::InSight(const void* thing) const {
  auto it = _seen.find(thing);
  return it != _seen.end() && it->second.since >= 0;
}

// On false, the two outputs are left as they were.
bool BotSight::LastSeen(const void* thing, Vector3& where, double& when) const {
  auto it = _seen.find(thing);
  if (it == _seen.end() || it->second.lastSeen < 0) return false;
  where = it->second.where;
  when = it->second.lastSeen;
  return true;
}

bool BotSight::Noticed(const void* thing) const {
  auto it = _seen.find(thing);
  return it != _seen.end() && it->second.noticed;
}

std::vector<ThreatHint> ScreenThreats() {
  std::vector<ThreatHint> out;
  if (const ThreatIndicators* shown = Engine::Current().FindFirstActive<ThreatIndicators>())
    for (const ThreatMark& m : shown->Marks()) out.push_back({m.direction, m.urgency});
  return out;
}

// Without active indicators every distance gives 0.
float ThreatUrgency(float flatDistance) {
  const ThreatIndicators* shown = Engine::Current().FindFirstActive<ThreatIndicators>();
  return shown ? shown->UrgencyAt(flatDistance) : 0;
}
