#pragma once
// What the passes of one frame draw: plain values the window gathers from the scene, so the
// passes know nothing of scenes and the scene walk knows nothing of OpenGL.

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math/Math.h"

class Mesh;
class Texture2D;

// One sub-mesh of one renderer, with its material's look.
struct DrawItem {
  const Mesh* mesh = nullptr;
  const Mesh* shadowMesh = nullptr;  // drawn into the shadow map instead, when given
  int subMesh = -1;                  // -1: every sub-mesh
  Matrix4x4 model;
  Color color = Color::white();  // as authored (sRGB), alpha below 1 is see-through
  const Texture2D* texture = nullptr;
  float tiling = 0;  // metres per texture repeat laid from the surface; 0: mesh coordinates
  float shine = 0;
  float rim = 0;
  float glow = 0;
  bool castsShadow = true;
  bool visible = true;  // in the camera's view (else drawn only into the shadow map)
  Bounds bounds;        // world space
  float distance = 0;   // from the eye, for ordering see-through surfaces
};

struct OutlineItem {
  const Mesh* mesh = nullptr;
  Matrix4x4 model;
  Color color;
  float width = 0;  // world units pushed out along the normals
};

// A camera's view for one pass.
struct ViewState {
  Matrix4x4 view, projection, viewProjection;
  Vector3 eye;
  float nearClip = 0.3f, farClip = 1000, fieldOfView = 60, aspect = 1;
};

// The light and air of the level.
struct LightState {
  Vector3 sunDirection{0.35f, -0.8f, 0.45f};  // towards the ground
  Color sunColor{1, 0.96f, 0.88f, 1};
  Color ambientSky{0.5f, 0.58f, 0.7f, 1};
  Color ambientGround{0.36f, 0.33f, 0.26f, 1};
  Color fog{0.76f, 0.85f, 0.93f, 1};
  float fogStart = 45, fogEnd = 170;
  Color skyTop{0.33f, 0.56f, 0.88f, 1};
  Color skyHorizon{0.8f, 0.88f, 0.95f, 1};
  Color rimColor{1, 0.97f, 0.9f, 1};
  Color outlineColor{0.09f, 0.07f, 0.1f, 1};
  float outlineWidth = 4;  // pixels on a screen 1920 tall
  float saturation = 1;
  float sunSize = 0;  // degrees across
  float clouds = 0;
  // Short lights from points (flashes): where, their linear colour times their strength now, and
  // their reach in metres. The brightest kMaxPointLights are drawn.
  struct Point {
    Vector3 position;
    Color color;
    float range = 0;
  };
  static constexpr int kMaxPointLights = 4;
  std::vector<Point> points;
};

// Colour-and-texture vertices shared by lines, particles and the user interface.
struct FlatVertex {
  float x, y, z;
  float r, g, b, a;
  float u, v;
};

// Authored colours are sRGB; light is added up in linear values.
inline Color ToLinear(Color c) {
  auto f = [](float v) { return v <= 0 ? 0.0f : std::pow(v, 2.2f); };
  return {f(c.r), f(c.g), f(c.b), c.a};
}
