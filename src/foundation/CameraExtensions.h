#pragma once
// Visibility tests against a camera's view.

#include "platform/math/Math.h"

class Camera;
class SceneObject;

class CameraExtensions {
 public:
  // Whether the box lies inside or crosses the view frustum; false without a camera.
  static bool IsVisible(const Camera* cam, const Bounds& bounds);
  // Whether the object's position is in the view: viewport x and y in [0, 1], depth >= 0.
  static bool IsVisible(const Camera* cam, const SceneObject* obj);
  static bool IsVisible(const Camera* cam, Vector3 position);
};
