#include "platform/window/EffectsPass.h"

#include <epoxy/gl.h>

namespace {
void Push(std::vector<FlatVertex>& v, Vector3 p, Color c) { v.push_back({p.x, p.y, p.z, c.r, c.g, c.b, c.a, 0, 0}); }
}  // namespace

void EffectsPass::AddLine(const ViewState& view, const std::vector<Vector3>& pts, float w0, float w1, Color c0,
                          Color c1) {
  if (pts.size() < 2) return;
  size_t n = pts.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    float t0 = static_cast<float>(i) / static_cast<float>(n - 1);
    float t1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
    Vector3 a = pts[i], b = pts[i + 1];
    Vector3 dir = (b - a).Normalized();
    Vector3 toEye = (view.eye - (a + b) * 0.5f).Normalized();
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
  if (right.SqrMagnitude() == 0) right = Vector3::right();
  Vector3 up = Vector3::Cross(toEye, right);
  float h = size * 0.5f;
  Vector3 p[4] = {c - right * h - up * h, c + right * h - up * h, c + right * h + up * h, c - right * h + up * h};
  for (int i : {0, 1, 2, 0, 2, 3}) Push(_verts, p[i], col);
}

void EffectsPass::Flush(GlResources& res, FlatBatcher& batcher, const ViewState& view) {
  if (Empty()) return;
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Blended, so they neither hide one another nor what is drawn after them.
  glDepthMask(GL_FALSE);
  batcher.Draw(res, _verts, view.viewProjection, 0);
  glDepthMask(GL_TRUE);
  _verts.clear();
}
