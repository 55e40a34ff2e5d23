#pragma once
// Keeps the held gun where it hides nothing that matters. At rest the gun sits at a point of
// the view (a corner, as a fraction of the screen, at a depth), so that it keeps its place on
// every screen's shape; while a standing enemy or a loose item shows behind it, it moves
// aside (lower and out towards the edge) until the view is clear again. It lives with the
// interface and places the gun it is given, else the active Weapon's, held by a camera.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"

class Camera;
class Transform;

class GunPlacement : public Behaviour {
 public:
  // Whether something that matters shows behind the gun at rest (this frame's answer).
  bool Covering() const { return _covering; }
  // The gun's rectangle on the screen at rest, in viewport units (0..1 from the bottom left).
  Rect RestRect() const { return _restRect; }
  void SetGun(Transform* gun);

  void PostUpdate() override;

  static void Reflect(TypeBuilder<GunPlacement>& t);

 private:
  Transform* Gun() const;
  Vector3 LocalAt(const Camera& camera, Vector3 viewport) const;
  Rect ViewportRectOfModel(const Transform& gun, const Camera& camera, Vector3 offset) const;
  bool SomethingBehind(const Camera& camera, const Rect& rect) const;

  Ref<Transform> _gun;
  // Viewport x, y and depth in metres of the gun's origin at rest, and moved aside.
  Vector3 _rest{0.8f, 0.2f, 0.8f};
  Vector3 _aside{0.95f, 0.02f, 0.8f};
  // Seconds to move between the two.
  float _moveTime = 0.15f;

  float _amount = 0;  // 0 at rest .. 1 aside
  bool _covering = false;
  Rect _restRect;
};
