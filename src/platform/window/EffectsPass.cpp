/*
 * Collects ribbons and puffs as triangles in one shared vertex list and draws them in a single
 * blended batch. Corners are turned towards the eye as they are added, so Flush must get the same
 * view as the adds before it. Init needs a current GL context and comes before the first Flush,
 * which draws with the texture it makes.
 */
#include "platform/window/EffectsPass.h"

#include "platform/window/GlApi.h"

#include <algorithm>
#include <cmath>

namespace {
// The default texture coordinates hit the puff's opaque centre, which gives lines their plain
// colour.
void Push(std::vector<FlatVertex>& v, Vector3 p, Color c, float u = 0.5f, float w = 0.5f) {
  v.push_back({p.x, p.y, p.z, c.r, c.g, c.b, c.a, u, w});
}
constexpr int kPuffSize = 32;
}  // namespace

EffectsPass::~EffectsPass() {
  if (_puff) glDeleteTextures(1, &_puff);
}

void EffectsPass::Init() {
  // White, opaque in the middle third, fading to clear at the rim.
  std::vector<unsigned char> rgba(static_cast<size_t>(kPuffSize * kPuffSize) * 4, 255);
  for (int y = 0; y < kPuffSize; ++y)
    for (int x = 0; x < kPuffSize; ++x) {
      // Texel centres mapped to -1..1: column 0 gives -0.969, column 31 gives 0.969.
      float dx = (static_cast<float>(x) + 0.5f) / kPuffSize * 2 - 1,
            dy = (static_cast<float>(y) + 0.5f) / kPuffSize * 2 - 1;
      float r = std::sqrt(dx * dx + dy * dy);
      // Full up to a radius of 0.33 and zero from 1 on; the smoothstep below softens both ends. A
      // radius of 0.665 gives 0.5, stored as 128.
      float a = std::clamp((1.0f - r) / 0.67f, 0.0f, 1.0f);
      rgba[(static_cast<size_t>(y) * kPuffSize + static_cast<size_t>(x)) * 4 + 3] =
          static_cast<unsigned char>(a * a * (3 - 2 * a) * 255.0f + 0.5f);
    }
  _puff = MakeClampedTexture(GL_RGBA8, kPuffSize, kPuffSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

void EffectsPass::AddLine(const ViewState& view, const std::vector<Vector3>& pts, float w0, float w1, Color c0,
                          Color c1) {
  // One point has no direction, and n - 1 would divide by zero below.
  if (pts.size() < 2) return;
  size_t n = pts.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    float t0 = static_cast<float>(i) / static_cast<float>(n - 1);
    float t1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
    Vector3 a = pts[i], b = pts[i + 1];
    Vector3 dir = (b - a).Normalized();
    Vector3 toEye = (view.eye - (a + b) * 0.5f).Normalized();
    // At right angles to both the segment and the view, so the ribbon shows its full width.
    Vector3 side = Vector3::Cross(dir, toEye).Normalized();
    float wa = (w0 + (w1 - w0) * t0) * 0.5f, wb = (w0 + (w1 - w0) * t1) * 0.5f;
    Color ca = Color::Lerp(c0, c1, t0), cb = Color::Lerp(c0, c1, t1);
    Vector3 p0 = a - side * wa, p1 = a + side * wa, p2 = b + side * wb, p3 = b - side * wb;
    Push(_verts, p0, ca);
    Push(_verts, p1, ca);
    Push(_verts, p2, cb);
    Push(_verts, p0, ca);
    Push(_verts, p2, cb);
    Push(_verts, p3, cb);
  }
}

void EffectsPass::AddBillboard(const ViewState& view, Vector3 c, float size, Color col) {
  Vector3 toEye = (view.eye - c).Normalized();
  Vector3 right = Vector3::Cross(Vector3::up(), toEye).Normalized();
  // With the eye straight above or below, the cross product vanishes and any level axis will do.
  if (right.SqrMagnitude() == 0) right = Vector3::right();
  Vector3 up = Vector3::Cross(toEye, right);
  // The puff's soft rim would make it look smaller than the square it replaced.
  float h = size * 0.65f;
  Vector3 p[4] = {c - right * h - up * h, c + right * h - up * h, c + right * h + up * h, c - right * h + up * h};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i : {0, 1, 2, 0, 2, 3}) Push(_verts, p[i], col, uv[i][0], uv[i][1]);
}

void EffectsPass::Flush(GlResources& res, FlatBatcher& batcher, const ViewState& view) {
  if (Empty()) return;
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Blended, so they neither hide one another nor what is drawn after them.
  glDepthMask(GL_FALSE);
  batcher.Draw(res, _verts, view.viewProjection, _puff);
  // Depth writes must come back on, as a later depth clear obeys this mask too.
  glDepthMask(GL_TRUE);
  _verts.clear();
}
