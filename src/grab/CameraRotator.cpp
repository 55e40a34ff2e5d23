#include "grab/CameraRotator.h"

#include <cmath>

void CameraRotator::Start() {
  _eulerAngles = GetTransform()->LocalEulerAngles();
  _startAngles = _eulerAngles;
  _hasStartAngles = true;
}

void CameraRotator::ResetAim() {
  // Before the first frame the camera has not been turned yet.
  if (!_hasStartAngles) return;
  _eulerAngles = _startAngles;
  GetTransform()->SetLocalEulerAngles(_startAngles);
}

bool CameraRotator::CanAimAt(Vector3 worldPoint) const {
  const Transform* t = GetTransform();
  Vector3 d = worldPoint - t->Position();
  if (const Transform* parent = t->Parent()) d = Quaternion::Inverse(parent->Rotation()) * d;
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  if (flat < 1e-4f && std::fabs(d.y) < 1e-4f) return true;
  // Pitch grows downwards, as the rotator keeps it; yaw turns from +z towards +x.
  const float pitch = std::atan2(-d.y, flat) * Mathf::Rad2Deg;
  const float yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
  // The crosshair's own reach: an item just past a limit still shows under it.
  constexpr float Margin = 3;
  return pitch >= _xEuler.Min() - Margin && pitch <= _xEuler.Max() + Margin && yaw >= _yEuler.Min() - Margin &&
         yaw <= _yEuler.Max() + Margin;
}

void CameraRotator::UpdateRotation(Vector3 moveDelta) {
  // A horizontal drag turns the yaw, a vertical one the pitch with the opposite sign.
  Vector3 a = _eulerAngles + Vector3(-moveDelta.y, moveDelta.x, 0) * _speed;
  a.x = _xEuler.Clamp(a.x);
  a.y = _yEuler.Clamp(a.y);
  _eulerAngles = a;
  GetTransform()->SetLocalEulerAngles(a);
}

void CameraRotator::Reflect(TypeBuilder<CameraRotator>& t) {
  t.Field("_speed", &CameraRotator::_speed)
      .Field("_yEuler", &CameraRotator::_yEuler)
      .Field("_xEuler", &CameraRotator::_xEuler);
}
