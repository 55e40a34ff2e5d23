#pragma once
// Drawing on OpenGL 3.3 core (and what OpenGL ES 3.0 also offers): lit meshes, lines,
// flat and textured rectangles, and text from a TTF font. Knows nothing of scenes; the
// scene drawer feeds it.

#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"

class Mesh;

struct GlRect {
  float x = 0, y = 0, w = 0, h = 0;  // pixels, origin bottom-left
};

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  // `ttf`: a font that passed Font::CheckBakeable.
  bool Init(const std::vector<uint8_t>& ttf, std::string& error);
  void BeginFrame(int width, int height, Color clear);

  // 3D pass.
  void SetCamera(const Matrix4x4& view, const Matrix4x4& projection, Vector3 eye);
  void SetLight(Vector3 direction, Color color, Color ambient);
  void ClearDepth();
  // A mesh's sub-mesh (-1: all), cached on the GPU by identity and version.
  void DrawMesh(const Mesh& mesh, int subMesh, const Matrix4x4& model, Color color, const void* texKey = nullptr,
                int texW = 0, int texH = 0, const unsigned char* rgba = nullptr);
  // An outline: the mesh's back faces pushed out along the normals, in a flat colour.
  void DrawOutline(const Mesh& mesh, const Matrix4x4& model, Color color, float width);
  // A poly-line as camera-facing ribbons.
  void DrawLine(const std::vector<Vector3>& points, float startWidth, float endWidth, Color startColor, Color endColor);
  // Billboards for particles.
  void DrawBillboard(Vector3 center, float size, Color color);

  // 2D pass (call after the 3D pass).
  void DrawRect(GlRect r, Color c);
  // uv: u0, v0, u1, v1 of the texture.
  void DrawImage(GlRect r, Color c, const void* texKey, int texW, int texH, const unsigned char* rgba, float u0 = 0,
                 float v0 = 0, float u1 = 1, float v1 = 1);
  // Radial/linear fill: only the rect's part up to `fill` (0..1) along x is drawn.
  void DrawText(const std::string& text, float x, float y, float pixelHeight, Color c);
  float TextWidth(const std::string& text, float pixelHeight) const;

  int Width() const;
  int Height() const;
  int DrawCalls() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};
