/*
 * Works out what a camera sees and where points land on the screen. FieldOfViewAt settles the
 * vertical angle from the settings and the aspect, and both the projection matrices and the point
 * conversions take their angle from it, which keeps drawing and picking in agreement. Screen
 * conversions pass through viewport space, whose pixel rectangle is computed from the current
 * screen size on each call, so a resize needs no notice. The frustum helpers at the end turn a
 * combined matrix into six planes and test boxes against them.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

namespace {
// Points on the camera plane would divide by zero; nudge them just in front.
float SafeDepth(float z) {
  if (std::fabs(z) >= 1e-7f) return z;
  // A tiny negative depth keeps its sign, so a point just behind the camera is still projected as
  // one behind; exactly 0 becomes 1e-7.
  return z < 0 ? -1e-7f : 1e-7f;
}
}  // namespace

Rect Camera::PixelRect() const {
  float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  return {_rect.x * w, _rect.y * h, _rect.width * w, _rect.height * h};
}

float Camera::Aspect() const {
  Rect r = PixelRect();
  // A rectangle without height counts as square, so nothing downstream divides by zero.
  return r.height > 0 ? r.width / r.height : 1.0f;
}

std::vector<Camera*> Camera::CameraStack() const {
  std::vector<Camera*> out;
  for (auto& c : _stack)
    if (c) out.push_back(c.Get());
  return out;
}

void Camera::AddToStack(Camera* overlay) {
  // Null is ignored. A camera added twice is listed twice, and RemoveFromStack takes out one entry
  // per call.
  if (overlay) _stack.emplace_back(overlay);
}

bool Camera::RemoveFromStack(Camera* overlay) {
  auto it = std::find_if(_stack.begin(), _stack.end(), [&](const Ref<Camera>& r) { return r.Get() == overlay; });
  if (it == _stack.end()) return false;
  _stack.erase(it);
  return true;
}

Matrix4x4 Camera::CameraToWorldMatrix() const {
  const Transform* t = GetTransform();
  // The scale is fixed at one, so a scaled transform does not stretch the view.
  return Matrix4x4::TRS(t->Position(), t->Rotation(), Vector3::one());
}

Matrix4x4 Camera::WorldToCameraMatrix() const { return CameraToWorldMatrix().Inverse(); }

float Camera::FieldOfViewAt(float aspect) const {
  float fov = _fieldOfView;
  if (_horizontalFieldOfView > 0 && aspect > 0) {
    // The vertical angle that keeps the horizontal minimum at this aspect. With a minimum of 60
    // and aspect 0.5, tan 30 / 0.5 = 1.155, which gives about 98 degrees; at aspect 2 it gives
    // about 32, and a configured 60 stays.
    const float keepWidth =
        2 * std::atan(std::tan(_horizontalFieldOfView * Mathf::Deg2Rad * 0.5f) / aspect) * Mathf::Rad2Deg;
    // The view only ever widens: the result is at least the configured angle, even when the
    // maximum is set below it.
    fov = std::max(fov, std::min(keepWidth, std::max(_maxFieldOfView, _fieldOfView)));
  }
  return fov;
}

Matrix4x4 Camera::ProjectionAt(float width, float height) const {
  const float aspect = height > 0 ? width / height : 1.0f;
  return Matrix4x4::Perspective(FieldOfViewAt(aspect), aspect, _nearClipPlane, _farClipPlane);
}

Vector2 Camera::HalfAnglesAt(float width, float height) const {
  const float aspect = height > 0 ? width / height : 1.0f;
  const float half = FieldOfViewAt(aspect) * 0.5f;
  // The aspect scales the tangent, not the angle: a half angle of 30 at aspect 2 gives about 49
  // degrees across, not 60.
  const float across = std::atan(std::tan(half * Mathf::Deg2Rad) * aspect) * Mathf::Rad2Deg;
  return {half, across};
}

Matrix4x4 Camera::ProjectionMatrix() const {
  Rect r = PixelRect();
  return ProjectionAt(r.width, r.height);
}

// The conversions go through the rotation directly rather than the matrices: fewer roundings,
// so points on the edge of the view land exactly on it.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform* t = GetTransform();
  Vector3 v = Quaternion::Inverse(t->Rotation()) * (world - t->Position());
  // The cotangent of half the vertical angle maps the view's edge to 1. In a square 60 degree view
  // c is 1.732, so a point 10 ahead and 5.77 to the right gets nx = 1, which is viewport x = 1.
  float c = 1.0f / std::tan(CurrentFieldOfView() * Mathf::Deg2Rad * 0.5f);
  float w = SafeDepth(v.z);
  float nx = v.x * (c / Aspect()) / w;
  float ny = v.y * c / w;
  // z is the true depth, not the nudged one, so a negative z tells the caller that the point lies
  // behind the camera and its x and y are mirrored.
  return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
  const Transform* t = GetTransform();
  float c = 1.0f / std::tan(CurrentFieldOfView() * Mathf::Deg2Rad * 0.5f);
  float nx = vp.x * 2.0f - 1.0f, ny = vp.y * 2.0f - 1.0f;
  // Undoes WorldToViewportPoint by multiplying by the depth. At depth 0 every x and y gives the
  // camera's own position.
  Vector3 v(nx * vp.z * Aspect() / c, ny * vp.z / c, vp.z);
  return t->Position() + t->Rotation() * v;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 vp) const {
  Rect r = PixelRect();
  return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  Rect r = PixelRect();
  float w = r.width != 0 ? r.width : 1.0f, h = r.height != 0 ? r.height : 1.0f;
  return {(s.x - r.x) / w, (s.y - r.y) / h, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 vp) const {
  // The near distance must not be 0: the point would then be the camera's position and leave the
  // ray no direction.
  Vector3 onNear = ViewportToWorldPoint({vp.x, vp.y, _nearClipPlane});
  return Ray(onNear, onNear - GetTransform()->Position());
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

std::vector<Camera*> Camera::AllCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Engine::Current().FindAllActive<Camera>())
    if (c->Enabled()) out.push_back(c);
  return out;
}

Camera* Camera::Main() {
  std::vector<Camera*> all = AllCameras();
  // Two passes, so a marked camera late in the list still beats an earlier base camera. The mark
  // counts whatever the render type, overlays included.
  for (Camera* c : all)
    if (c->_main) return c;
  for (Camera* c : all)
    if (c->_renderType == CameraRenderType::Base) return c;
  return nullptr;
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::_fieldOfView)
      .Field("horizontalFieldOfView", &Camera::_horizontalFieldOfView)
      .Field("maxFieldOfView", &Camera::_maxFieldOfView)
      .Field("nearClipPlane", &Camera::_nearClipPlane)
      .Field("farClipPlane", &Camera::_farClipPlane)
      .Field("depth", &Camera::_depth)
      .Field("cullingMask", &Camera::_cullingMask)
      .Field("backgroundColor", &Camera::_backgroundColor)
      .Field("main", &Camera::_main)
      .Field("renderType", &Camera::_renderType)
      .Field("stack", &Camera::_stack);
}

bool FieldCodec<CameraRenderType>::Read(const DataNode& n, CameraRenderType& v, LoadContext& ctx) {
  if (n.Is(DataNode::Kind::String)) {
    std::string s = n.AsString();
    if (s == "Base") {
      v = CameraRenderType::Base;
      return true;
    }
    if (s == "Overlay") {
      v = CameraRenderType::Overlay;
      return true;
    }
  }
  // Reached by values that are not strings and by other spellings, since case matters; v keeps its
  // old value.
  ctx.Error("expected \"Base\" or \"Overlay\"");
  return false;
}

// ---------------------------------------------------------------------------------------------

std::array<Plane, 6> GeometryUtility::CalculateFrustumPlanes(const Matrix4x4& m) {
  // A point is inside when its clip x, y and z each lie between -w and w. Each side is one
  // inequality: x >= -w becomes row 3 plus row 0, x <= w becomes row 3 minus row 0.
  auto row = [&](int r) { return Vector4{m.At(r, 0), m.At(r, 1), m.At(r, 2), m.At(r, 3)}; };
  Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto make = [](Vector4 a, Vector4 b, float sign) {
    Vector3 n(a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z);
    float d = a.w + sign * b.w;
    float len = n.Magnitude();
    Plane p;
    // Normal and distance are divided by the same length, which leaves the plane where it is and
    // makes its distances true lengths.
    p.normal = len > 0 ? n / len : n;
    p.distance = len > 0 ? d / len : d;
    return p;
  };
  return {make(r3, r0, 1), make(r3, r0, -1), make(r3, r1, 1), make(r3, r1, -1), make(r3, r2, 1), make(r3, r2, -1)};
}

std::array<Plane, 6> GeometryUtility::CalculateFrustumPlanes(const Camera* cam) {
  // The product takes world points to clip space, so the planes come out in world space and boxes
  // tested against them must be in world space too.
  return CalculateFrustumPlanes(cam->ProjectionMatrix() * cam->WorldToCameraMatrix());
}

bool GeometryUtility::TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& b) {
  for (const Plane& p : planes) {
    // The corner furthest along the normal; if even it is behind, the box is out.
    Vector3 c = b.center;
    Vector3 e = b.extents;
    Vector3 far(c.x + (p.normal.x >= 0 ? e.x : -e.x), c.y + (p.normal.y >= 0 ? e.y : -e.y),
                c.z + (p.normal.z >= 0 ? e.z : -e.z));
    // With normal (1, 0, 0), centre x -3 and extent 2, the corner tested has x -1. Touching a
    // plane counts as inside. A box near a corner of the frustum can pass while outside it, so
    // true means "may be visible".
    if (p.GetDistanceToPoint(far) < 0) return false;
  }
  return true;
}
