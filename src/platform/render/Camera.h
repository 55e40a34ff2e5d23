#pragma once
// Cameras: a perspective view along the transform's +Z, with conversions between world,
// viewport (0..1, origin bottom left, z = distance along the view axis) and screen points
// (pixels, origin bottom left). Base cameras draw the scene; overlay cameras are drawn on top
// of a base camera, in the order of its stack.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/math/Math.h"

enum class CameraRenderType { Base, Overlay };

class Camera : public Behaviour {
 public:
  // Vertical field of view in degrees, as configured: what wide screens show.
  float FieldOfView() const { return _fieldOfView; }
  void SetFieldOfView(float v) { _fieldOfView = v; }
  // The narrowest horizontal angle in degrees (0: none). A portrait screen would otherwise
  // show a sliver of the width; below it the vertical angle widens, up to MaxFieldOfView.
  float HorizontalFieldOfView() const { return _horizontalFieldOfView; }
  void SetHorizontalFieldOfView(float v) { _horizontalFieldOfView = v; }
  float MaxFieldOfView() const { return _maxFieldOfView; }
  void SetMaxFieldOfView(float v) { _maxFieldOfView = v; }
  // The one rule of the view's angles: the vertical angle in degrees on a screen of this
  // width over height. Drawing, the conversions, the bot and the level checker all use it.
  float FieldOfViewAt(float aspect) const;
  // The projection on a screen of this size in pixels.
  Matrix4x4 ProjectionAt(float width, float height) const;
  // Half the vertical (x) and horizontal (y) angles in degrees on a screen of this size.
  Vector2 HalfAnglesAt(float width, float height) const;
  // The vertical angle on the current screen.
  float CurrentFieldOfView() const { return FieldOfViewAt(Aspect()); }
  float NearClipPlane() const { return _nearClipPlane; }
  void SetNearClipPlane(float v) { _nearClipPlane = v; }
  float FarClipPlane() const { return _farClipPlane; }
  void SetFarClipPlane(float v) { _farClipPlane = v; }
  // Draw order among base cameras: lower first.
  float Depth() const { return _depth; }
  void SetDepth(float d) { _depth = d; }
  // Layers this camera draws.
  uint32_t CullingMask() const { return _cullingMask; }
  void SetCullingMask(uint32_t m) { _cullingMask = m; }
  Color BackgroundColor() const { return _backgroundColor; }
  void SetBackgroundColor(Color c) { _backgroundColor = c; }
  // Marks the main camera (what Main() prefers).
  bool IsMainTagged() const { return _main; }
  void SetMainTagged(bool v) { _main = v; }

  // Normalised viewport rectangle on the screen (default the whole screen).
  Rect ViewportRect() const { return _rect; }
  void SetViewportRect(Rect r) { _rect = r; }
  // The viewport rectangle in pixels.
  Rect PixelRect() const;
  float PixelWidth() const { return PixelRect().width; }
  float PixelHeight() const { return PixelRect().height; }
  // Width over height of the pixel rectangle.
  float Aspect() const;

  CameraRenderType RenderType() const { return _renderType; }
  void SetRenderType(CameraRenderType t) { _renderType = t; }
  // The overlay cameras drawn on top of this base camera, in order (destroyed ones left out).
  std::vector<Camera*> CameraStack() const;
  void AddToStack(Camera* overlay);
  // Removes the first occurrence; false when it was not on the stack.
  bool RemoveFromStack(Camera* overlay);
  void ClearStack() { _stack.clear(); }

  Matrix4x4 WorldToCameraMatrix() const;  // view space: +Z forward, Y up, X right
  Matrix4x4 CameraToWorldMatrix() const;
  Matrix4x4 ProjectionMatrix() const;

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // Rays from the near plane through the point, away from the camera.
  Ray ViewportPointToRay(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector3 screen) const;

  // The first active, enabled camera marked main, else the first active base camera.
  static Camera* Main();
  // Every active, enabled camera among the loaded scenes.
  static std::vector<Camera*> AllCameras();

  static void Reflect(TypeBuilder<Camera>& t);

 private:
  float _fieldOfView = 60;
  float _horizontalFieldOfView = 0;
  float _maxFieldOfView = 100;
  float _nearClipPlane = 0.3f;
  float _farClipPlane = 1000;
  float _depth = 0;
  uint32_t _cullingMask = 0xFFFFFFFFu;
  Color _backgroundColor{0.19f, 0.3f, 0.47f, 1};
  bool _main = false;
  Rect _rect{0, 0, 1, 1};
  CameraRenderType _renderType = CameraRenderType::Base;
  std::vector<Ref<Camera>> _stack;
};

// Frustum planes and box tests.
class GeometryUtility {
 public:
  // Left, right, bottom, top, near, far; normals point into the frustum.
  static std::array<Plane, 6> CalculateFrustumPlanes(const Camera* cam);
  static std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& worldToProjection);
  // Whether the box is inside or crosses every plane (a box outside one plane is out).
  static bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds);
};

// Level files write the render type as "Base" or "Overlay".
template <>
struct FieldCodec<CameraRenderType> {
  static bool Read(const DataNode& n, CameraRenderType& v, LoadContext& ctx);
  static void Copy(const CameraRenderType& s, CameraRenderType& d, const CloneContext&) { d = s; }
  static std::string Schema() { return R"({"enum":["Base","Overlay"]})"; }
};
