/*
 * Slides a camera-held gun between two view points, depending on what its model would cover. Each
 * PostUpdate turns both points into camera space, projects the model's boxes as if the gun were at
 * rest, and tests that rectangle against enemies and items. The answer only sets the direction in
 * which the blend amount moves; the gun's position is then written from that amount, so any other
 * local position given to it is overwritten.
 */
#include "ui/GunPlacement.h"

#include <algorithm>
#include <cmath>

#include "enemies/Enemy.h"
#include "enemies/RagdollEntity.h"
#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "grab/Weapon.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"

namespace {
// The viewport rectangle of a world box seen by the camera; empty when it is behind.
bool ViewportRectOf(const Camera& camera, const Bounds& b, Rect& out) {
  // Starts inside out, so the first corner sets all four sides.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the side on each axis: 5 is +x, -y, +z.
    const Vector3 c(b.center.x + ((i & 1) ? b.extents.x : -b.extents.x),
                    b.center.y + ((i & 2) ? b.extents.y : -b.extents.y),
                    b.center.z + ((i & 4) ? b.extents.z : -b.extents.z));
    const Vector3 v = camera.WorldToViewportPoint(c);
    // A single corner at or behind the eye rejects the whole box, as its projection would not
    // bound anything.
    if (v.z <= 0.01f) return false;
    x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
  }
  out = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

bool Overlap(const Rect& a, const Rect& b) {
  // Strict comparisons: rectangles that merely share an edge do not overlap.
  return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}
}  // namespace

Vector3 GunPlacement::LocalAt(const Camera& camera, Vector3 viewport) const {
  // Undoes the projection: a viewport x of 0.8 becomes 0.6 of the half width, which at depth z is
  // tan(half.y) * z. The horizontal half angle is half.y, the vertical one half.x.
  const Rect r = camera.PixelRect();
  const Vector2 half = camera.HalfAnglesAt(r.width, r.height);
  const float z = viewport.z;
  return {(viewport.x * 2 - 1) * std::tan(half.y * Mathf::Deg2Rad) * z,
          (viewport.y * 2 - 1) * std::tan(half.x * Mathf::Deg2Rad) * z, z};
}

void GunPlacement::SetGun(Transform* gun) { _gun.Reset(gun); }

Transform* GunPlacement::Gun() const {
  if (_gun) return _gun.Get();
  Weapon* weapon = Engine::Current().FindFirstActive<Weapon>();
  return weapon ? weapon->GetTransform() : nullptr;
}

Rect GunPlacement::ViewportRectOfModel(const Transform& gun, const Camera& camera, Vector3 offset) const {
  // The model's boxes as they would be with the gun moved by `offset` (world units).
  Rect all{0, 0, 0, 0};
  // Tracks whether a box was taken yet; joining with the initial zero rectangle would stretch the
  // result to the screen's corner. With no box in view the result stays empty, which
  // SomethingBehind answers with false.
  bool any = false;
  for (Renderer* r : Renderer::Active()) {
    if (!r->GetTransform()->IsChildOf(&gun)) continue;
    Bounds b = r->GetBounds();
    b.center = b.center + offset;
    Rect one;
    if (!ViewportRectOf(camera, b, one)) continue;
    if (!any) {
      all = one;
      any = true;
      continue;
    }
    const float x0 = std::min(all.xMin(), one.xMin()), y0 = std::min(all.yMin(), one.yMin());
    all = {x0, y0, std::max(all.xMax(), one.xMax()) - x0, std::max(all.yMax(), one.yMax()) - y0};
  }
  return all;
}

bool GunPlacement::SomethingBehind(const Camera& camera, const Rect& rect) const {
  if (rect.width <= 0 || rect.height <= 0) return false;
  Engine& engine = Engine::Current();
  for (Enemy* e : engine.FindAllActive<Enemy>()) {
    RagdollEntity* ragdoll = e->Ragdoll();
    // An enemy whose ragdoll is running no longer counts as standing.
    if (ragdoll && ragdoll->IsEnabled()) continue;
    // Without a collider, a fixed box at the enemy's position stands in.
    Bounds b = e->GetCollider() ? e->GetCollider()->GetBounds() : Bounds(e->GetTransform()->Position(), {1, 2, 1});
    Rect seen;
    if (ViewportRectOf(camera, b, seen) && Overlap(seen, rect)) return true;
  }
  const Taker* taker = engine.FindFirstActive<Taker>();
  const TakeableObject* held = taker ? taker->CurrentTakenObject() : nullptr;
  for (TakeableObject* item : engine.FindAllActive<TakeableObject>()) {
    // What the gun itself holds is in front of it.
    if (item == held || !item->GetCollider()) continue;
    Rect seen;
    if (ViewportRectOf(camera, item->GetCollider()->GetBounds(), seen) && Overlap(seen, rect)) return true;
  }
  return false;
}

void GunPlacement::PostUpdate() {
  Transform* gun = Gun();
  Transform* parent = gun ? gun->Parent() : nullptr;
  // The camera must be on the gun's direct parent, because the points from LocalAt are written as
  // the gun's local position.
  const Camera* camera = parent ? parent->GetObject()->GetComponent<Camera>() : nullptr;
  if (!camera) return;
  const Vector3 rest = LocalAt(*camera, _rest), aside = LocalAt(*camera, _aside);
  // Judged at rest, so that moving aside never makes it look clear and back again.
  const Vector3 now = gun->LocalPosition();
  // A difference of two local points, so only the parent's rotation is applied, not its position.
  const Vector3 toRest = parent->Rotation() * (rest - now);
  _restRect = ViewportRectOfModel(*gun, *camera, toRest);
  _covering = SomethingBehind(*camera, _restRect);
  // With 0.15 s to move and a frame of 0.03 s the step is 0.2, five frames for the whole way; a
  // time of zero or less moves it in one frame.
  const float step = _moveTime > 0 ? Time::DeltaTime() / _moveTime : 1;
  // Counts back from wherever it stands, so a change of mind halfway reverses without a jump.
  _amount = Mathf::Clamp01(_amount + (_covering ? step : -step));
  // Eased both ways, so it neither jumps nor drags.
  const float t = _amount * _amount * (3 - 2 * _amount);
  gun->SetLocalPosition(Vector3::Lerp(rest, aside, t));
}

void GunPlacement::Reflect(TypeBuilder<GunPlacement>& t) {
  t.Field("_gun", &GunPlacement::_gun)
      .Field("_rest", &GunPlacement::_rest).Field("_aside", &GunPlacement::_aside).Field("_moveTime", &GunPlacement::_moveTime);
}
