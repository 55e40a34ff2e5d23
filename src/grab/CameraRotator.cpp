#include "grab/CameraRotator.h"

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
REGISTER_COMPONENT(CameraRotator, "CameraRotator");
