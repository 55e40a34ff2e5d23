#include "grab/CameraRotator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "services/DragSettings.h"

float CameraRotator::PitchForHorizon(float height, float verticalFieldOfView) {
  // The horizon lies `pitch` above the view's centre; the screen's top is half the angle up.
  const float t = std::tan(verticalFieldOfView * 0.5f * Mathf::Deg2Rad);
  return std::atan((2 * height - 1) * t) * Mathf::Rad2Deg;
}

float CameraRotator::VerticalFieldOfView() const {
  const Camera* camera = GetObject()->GetComponent<Camera>();
  return camera ? camera->CurrentFieldOfView() : 60.0f;
}

float CameraRotator::RestPitch() const { return PitchLimits().Clamp(_startAngles.x); }

MinMaxFloat CameraRotator::PitchLimits() const {
  float low = _xEuler.Min(), high = _xEuler.Max();
  if (_horizonLimits.Min() >= 0 && _horizonLimits.Max() >= 0) {
    const float fov = VerticalFieldOfView();
    // The horizon low on the screen is a view turned up (a negative pitch).
    low = std::max(low, PitchForHorizon(_horizonLimits.Min(), fov));
    high = std::min(high, PitchForHorizon(_horizonLimits.Max(), fov));
    if (low > high) low = high = (low + high) * 0.5f;
  }
  return MinMaxFloat(low, high);
}

void CameraRotator::Start() {
  _eulerAngles = GetTransform()->LocalEulerAngles();
  _startAngles = _eulerAngles;
  _hasStartAngles = true;
}

void CameraRotator::ResetAim() {
  // Before the first frame the camera has not been turned yet.
  if (!_hasStartAngles) return;
  _eulerAngles = _startAngles;
  // The screen may have changed shape since, and with it the limits.
  _eulerAngles.x = RestPitch();
  _held = false;
  _sinceRelease = 0;
  GetTransform()->SetLocalEulerAngles(_eulerAngles);
}

void CameraRotator::SetHeld(bool held) {
  _held = held;
  _sinceRelease = 0;
}

void CameraRotator::Update() {
  if (!_hasStartAngles || _held || _returnDelay < 0) return;
  _sinceRelease += Time::DeltaTime();
  if (_sinceRelease < _returnDelay) return;
  const float rest = RestPitch();
  const float gap = rest - _eulerAngles.x;
  if (std::fabs(gap) < 1e-3f) return;
  const float k = _returnTime > 0 ? 1 - std::exp(-Time::DeltaTime() / _returnTime) : 1;
  _eulerAngles.x = std::fabs(gap) < 0.05f ? rest : _eulerAngles.x + gap * k;
  GetTransform()->SetLocalEulerAngles(_eulerAngles);
}

float CameraRotator::ReachableYaw(float heading) const {
  float yaw = _eulerAngles.y + Mathf::DeltaAngle(_eulerAngles.y, heading);
  if (yaw > _yEuler.Max() + 1e-3f) yaw -= 360;
  if (yaw < _yEuler.Min() - 1e-3f) yaw += 360;
  return _yEuler.Clamp(yaw);
}

float CameraRotator::HeadingOf(Vector3 worldPoint) const {
  const Transform* t = GetTransform();
  Vector3 d = worldPoint - t->Position();
  if (const Transform* parent = t->Parent()) d = Quaternion::Inverse(parent->Rotation()) * d;
  return std::atan2(d.x, d.z) * Mathf::Rad2Deg;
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
  const MinMaxFloat pitchLimits = PitchLimits();
  return pitch >= pitchLimits.Min() - Margin && pitch <= pitchLimits.Max() + Margin && yaw >= _yEuler.Min() - Margin &&
         yaw <= _yEuler.Max() + Margin;
}

void CameraRotator::UpdateRotation(Vector3 moveDelta) {
  // A horizontal drag turns the yaw, a vertical one the pitch with the opposite sign; the
  // player's sensitivity scales both.
  Vector3 a = _eulerAngles + Vector3(-moveDelta.y, moveDelta.x, 0) * (_speed * DragSettings::Multiplier());
  a.x = PitchLimits().Clamp(a.x);
  a.y = _yEuler.Clamp(a.y);
  _eulerAngles = a;
  GetTransform()->SetLocalEulerAngles(a);
}

void CameraRotator::Reflect(TypeBuilder<CameraRotator>& t) {
  t.Field("_speed", &CameraRotator::_speed)
      .Field("_yEuler", &CameraRotator::_yEuler)
      .Field("_xEuler", &CameraRotator::_xEuler)
      .Field("_horizonLimits", &CameraRotator::_horizonLimits)
      .Field("_returnDelay", &CameraRotator::_returnDelay)
      .Field("_returnTime", &CameraRotator::_returnTime);
}
