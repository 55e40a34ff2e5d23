/*
 * Tests whether a box or a point is in a camera's view. The object overload passes on just the
 * object's position, so its size plays no part.
 */
#include "foundation/CameraExtensions.h"

#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"

bool CameraExtensions::IsVisible(const Camera* cam, const Bounds& bounds) {
  if (!cam) return false;
  return GeometryUtility::TestPlanesAABB(GeometryUtility::CalculateFrustumPlanes(cam), bounds);
}

bool CameraExtensions::IsVisible(const Camera* cam, const SceneObject* obj) {
  if (!obj) return false;
  return IsVisible(cam, obj->GetTransform()->Position());
}

bool CameraExtensions::IsVisible(const Camera* cam, Vector3 position) {
  if (!cam) return false;
  Vector3 v = cam->WorldToViewportPoint(position);
  // Depth needs its own test, because a point behind the camera can still project into the 0 to 1
  // square.
  return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1 && v.z >= 0;
}
