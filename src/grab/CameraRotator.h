#pragma once
// Turns the base camera by drags, within angle limits. The angles are kept here as plain
// values, so the limits apply without wrapping at 360.
//
// At rest the camera has the pitch it was given (a rig looks down at its lane, so the aim
// ray meets the same ground on every screen). On a camera, drags can also be kept so that the
// horizon stays between two heights of the screen (fractions of its height from the bottom,
// following the camera's angle on the current screen): the lane never leaves the view. A
// while after the pointer is let go the pitch eases back to rest.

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
  // The pointer is held (no return to rest) or let go (the return starts after its delay).
  void SetHeld(bool held);

  // The pitch (degrees, positive down) at rest, and the pitch limits of drags, on the
  // current screen.
  float RestPitch() const;
  MinMaxFloat PitchLimits() const;
  // The yaw limits of drags, in the rotator's plain degrees (no wrapping at 360).
  MinMaxFloat YawLimits() const { return _yEuler; }
  // The plain yaw a turn towards this heading (degrees, any wrapping) ends at: the nearer way
  // round when the limits allow it, else the other way, and at the limit where neither
  // reaches. Its difference from the current yaw is the way the player can actually turn.
  float ReachableYaw(float heading) const;
  // The heading of a world point from the camera, in the frame of the camera's parent.
  float HeadingOf(Vector3 worldPoint) const;
  // The pitch that puts the horizon at this height of a view with this vertical angle.
  static float PitchForHorizon(float height, float verticalFieldOfView);

  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<CameraRotator>& t);

 private:
  float VerticalFieldOfView() const;

  float _speed = 0.2f;
  MinMaxFloat _yEuler{-180, 180};
  MinMaxFloat _xEuler{-90, 90};
  // Negative: not used (only _xEuler limits drags).
  MinMaxFloat _horizonLimits{-1, -1};
  // Seconds after a release before the pitch starts back, and the time constant of its ease
  // (negative: it stays where it was left).
  float _returnDelay = -1;
  float _returnTime = 0.4f;

  Vector3 _eulerAngles;
  Vector3 _startAngles;
  bool _hasStartAngles = false;
  bool _held = false;
  float _sinceRelease = 0;
};
