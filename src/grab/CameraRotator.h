#pragma once
// Turns the base camera by drags, within angle limits. The angles are kept here as plain
// values, so the limits apply without wrapping at 360.

#include "foundation/MinMaxFloat.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class CameraRotator : public Behaviour {
 public:
  // moveDelta: the drag in screen pixels (dx, dy, 0); z is not used.
  void UpdateRotation(Vector3 moveDelta);
  Vector3 EulerAngles() const { return _eulerAngles; }
  // Back to the angles it had before its first frame (each level starts looking ahead).
  void ResetAim();
  // Whether some turn within the limits points the camera at a world point (its own
  // position seen from the camera, in the frame of the camera's parent).
  bool CanAimAt(Vector3 worldPoint) const;

  void Start() override;

  static void Reflect(TypeBuilder<CameraRotator>& t);

 private:
  float _speed = 0.2f;
  MinMaxFloat _yEuler{-180, 180};
  MinMaxFloat _xEuler{-90, 90};
  Vector3 _eulerAngles;
  Vector3 _startAngles;
  bool _hasStartAngles = false;
};
