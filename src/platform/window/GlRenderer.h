#pragma once
// Drawing on OpenGL 3.3 core (and what OpenGL ES 3.0 also offers), one frame at a time.
// Knows nothing of scenes; the window's scene walk feeds it. A frame: BeginFrame, then for
// each camera a view (SetView, the sky, meshes, outlines, lines, particles; FlushView or
// ClearDepth draws them: the shadow pass, the scene pass, the effects), then the interface
// (rectangles, images, text), then EndFrame.
//
// Meshes and textures handed to a view are read when the view is drawn: they must live until
// then.
//
// The parts: GlResources (programs, mesh buffers, textures), ShadowPass, ScenePass,
// EffectsPass, UiPass; the scene's edges are smoothed (multisampling or a pass over the
// picture) before the interface is drawn.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/RenderTypes.h"
#include "platform/window/UiPass.h"

class Mesh;
class Texture2D;

// Anti-aliasing: multisampling where it is cheap (graphics hardware), else (the default) an
// edge smoothing pass over the finished picture, which a software rasteriser draws at a
// fraction of multisampling's cost.
struct RendererOptions {
  int msaaSamples = 0;      // 0 or 1: no multisampling
  bool smoothEdges = true;  // when not multisampling
  int shadowMapSize = 1024;
  bool shadows = true;
};

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  // `ttf`: a font that passed Font::CheckBakeable.
  bool Init(const std::vector<uint8_t>& ttf, std::string& error, const RendererOptions& options = {});
  void BeginFrame(int width, int height, Color clear);

  // A camera's view.
  void SetView(const ViewState& view);
  // The same from a perspective projection matrix.
  void SetCamera(const Matrix4x4& view, const Matrix4x4& projection, Vector3 eye);
  void SetLighting(const LightState& light);
  // A sun and a flat ambient (the sky and ground fill alike).
  void SetLight(Vector3 direction, Color color, Color ambient);
  void DrawSky();
  void DrawMesh(const DrawItem& item);
  void DrawMesh(const Mesh& mesh, int subMesh, const Matrix4x4& model, Color color, const Texture2D* texture = nullptr);
  // An outline: the mesh's back faces pushed out along the normals, in a flat colour.
  void DrawOutline(const Mesh& mesh, const Matrix4x4& model, Color color, float width);
  // A poly-line as camera-facing ribbons.
  void DrawLine(const std::vector<Vector3>& points, float startWidth, float endWidth, Color startColor, Color endColor);
  // A camera-facing square for a particle.
  void DrawBillboard(Vector3 center, float size, Color color);
  // Draws what this view gathered; `shadows` false for views that take no shadow (overlays).
  void FlushView(bool shadows = true);
  // Flushes the view, then lets the next view draw over everything.
  void ClearDepth(bool shadows = true);

  // The interface (after the views).
  void DrawRect(GlRect r, Color c);
  // uv: u0, v0, u1, v1 of the texture.
  void DrawImage(GlRect r, Color c, const Texture2D* texture, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);
  // `y` is the baseline.
  void DrawText(const std::string& text, float x, float y, float pixelHeight, Color c);
  float TextWidth(const std::string& text, float pixelHeight) const;
  // Draws the interface; the frame is then in the window's back buffer.
  void EndFrame();

  // Drops every GPU object (the context that held them was lost and has been given back
  // empty); Init then builds them anew.
  void Forget();

  int Width() const;
  int Height() const;
  // Draw calls of the last finished frame (of this one before EndFrame).
  int DrawCalls() const;
  // Meshes drawn in views so far this frame (after culling), for measurements.
  int DrawnItems() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};
