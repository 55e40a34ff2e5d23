/*
 * Moves two marker objects on every update: to a set aim point if there is one, else by a ray
 * through the pointer or the screen's centre. With no camera or no hit, both markers keep their
 * last places. Enabling and disabling only switch the line renderer on the same object.
 */
#include "grab/ThrowTrajectory.h"

#include "platform/core/Screen.h"
#include "platform/physics/Physics.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/EventSystem.h"

void ThrowTrajectory::Update() {
  if (_aim) {
    // A throw flies straight, gravity off: the middle marker halfway along.
    _end->GetTransform()->SetPosition(*_aim);
    _middle->GetTransform()->SetPosition((GetTransform()->Position() + *_aim) * 0.5f);
    return;
  }
  Camera* camera = _camera ? _camera.Get() : Camera::Main();
  if (!camera) return;
  Vector2 p = _alongSight ? Vector2(static_cast<float>(Screen::Width()) / 2, static_cast<float>(Screen::Height()) / 2)
                          : Pointer::Position();
  Ray ray = camera->ScreenPointToRay({p.x, p.y, 0});
  RaycastHit hit;
  // Only the default layer counts as ground for the arc.
  if (!Physics::Raycast(ray, hit, 999, 1, QueryTriggerInteraction::Ignore)) return;
  _end->GetTransform()->SetPosition(hit.point);
  Vector3 s = GetTransform()->Position();
  // Read back from the marker just moved, so the end has to be placed first. With s (0, 2, 0), e
  // (8, 2, 6) and a multiplier of 0.5, d is 10 and the middle goes to (4, 5, 3).
  Vector3 e = _end->GetTransform()->Position();
  Vector3 m = (s + e) * 0.5f;
  float d = Vector3::Distance(s, e);
  // An absolute height, not an offset above the midpoint.
  _middle->GetTransform()->SetPosition({m.x, d * _heightMultiplier, m.z});
}

void ThrowTrajectory::ShowLine(bool shown) {
  if (LineRenderer* lr = GetComponent<LineRenderer>()) lr->SetEnabled(shown);
}

void ThrowTrajectory::OnEnable() { ShowLine(true); }

void ThrowTrajectory::OnDisable() { ShowLine(false); }

void ThrowTrajectory::Reflect(TypeBuilder<ThrowTrajectory>& t) {
  t.Field("_middle", &ThrowTrajectory::_middle)
      .Required()
      .Field("_end", &ThrowTrajectory::_end)
      .Required()
      .Field("_camera", &ThrowTrajectory::_camera)
      .Field("_heightMultiplier", &ThrowTrajectory::_heightMultiplier)
      .Field("_alongSight", &ThrowTrajectory::_alongSight);
}
