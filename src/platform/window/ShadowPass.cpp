/*
 * Renders depth from the sun's side into a square texture for later lookups. Init must succeed
 * before Render, which fits the light matrix, gathers casters into _order, sorts them so that
 * equal meshes are adjacent, and draws each run as one instanced call. The matrix and the depth
 * texture belong together: both describe the view last rendered. Render leaves its own framebuffer
 * and viewport set, so the caller has to bind its target again.
 */
#include "platform/window/ShadowPass.h"

#include "platform/window/GlApi.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Mesh.h"

namespace {
// Init puts kMeshInputs in front of this text, which supplies aPos and the four columns of each
// instance's model matrix.
const char* kShadowVs = R"(
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0)); }
)";
const char* kShadowFs = R"(
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// Casters behind the fitted box (between it and the sun) still throw shadows into it.
constexpr float kCasterReach = 80;
}  // namespace

// A zero program means Init made nothing else either. If Init failed later, at the framebuffer,
// the program is set and everything is freed here.
ShadowPass::~ShadowPass() {
  if (!_program) return;
  glDeleteProgram(_program);
  glDeleteFramebuffers(1, &_fbo);
  glDeleteTextures(1, &_depth);
}

bool ShadowPass::Init(int size, std::string& error) {
  _program = LinkProgram(std::string(kMeshInputs) + kShadowVs, kShadowFs, error);
  if (!_program) return false;
  _uLightViewProj = UniformLocation(_program, "uLightViewProj");
  _size = size;
  // Compared in the sampler with linear filtering: each lookup blends four depth tests.
  _depth = MakeClampedTexture(GL_DEPTH_COMPONENT24, size, size, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Acts on the bound texture, so it relies on MakeClampedTexture leaving the new one bound.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _depth, 0);
  GLenum none = GL_NONE;
  // There is no colour attachment, so colour drawing and reading are switched off; the fragment
  // shader's white goes nowhere.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) error = "shadow map: the depth framebuffer is not complete";
  return ok;
}

Matrix4x4 ShadowPass::FitLight(const ViewState& view, Vector3 sunDirection, float distance, int size) {
  // The slice of the view that gets shadows, as a sphere.
  Matrix4x4 camToWorld = view.view.Inverse();
  Vector3 right = camToWorld.MultiplyVector({1, 0, 0}).Normalized();
  Vector3 up = camToWorld.MultiplyVector({0, 1, 0}).Normalized();
  Vector3 fwd = camToWorld.MultiplyVector({0, 0, 1}).Normalized();
  // The far end stays at least 0.1 beyond the near one, so the slice keeps some depth even if the
  // distance is shorter than the near clip.
  float nearD = view.nearClip, farD = std::max(nearD + 0.1f, std::min(view.farClip, distance));
  float t = std::tan(view.fieldOfView * 0.5f * Mathf::Deg2Rad);
  Vector3 corners[8];
  int k = 0;
  for (float d : {nearD, farD})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f})
        corners[k++] = view.eye + fwd * d + right * (sx * d * t * view.aspect) + up * (sy * d * t);
  Vector3 center;
  for (const Vector3& c : corners) center += c;
  center = center / 8.0f;
  float radius = 0;
  for (const Vector3& c : corners) radius = std::max(radius, (c - center).Magnitude());
  // Rounding up (39.2 becomes 40) absorbs small float differences between frames, which would
  // otherwise change the texel size and defeat the snapping below.
  radius = std::ceil(radius);

  Vector3 f = sunDirection.Normalized();
  // With the sun almost vertical, the usual up is nearly parallel to it and the cross product
  // would shrink towards zero, so another axis is used.
  Vector3 worldUp = std::fabs(f.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
  Vector3 r = Vector3::Cross(worldUp, f).Normalized();
  Vector3 u = Vector3::Cross(f, r);
  Matrix4x4 lightView;
  const Vector3 rows[3] = {r, u, f};
  for (int i = 0; i < 3; ++i) {
    lightView.At(i, 0) = rows[i].x;
    lightView.At(i, 1) = rows[i].y;
    lightView.At(i, 2) = rows[i].z;
    lightView.At(i, 3) = 0;
  }
  Vector3 c(Vector3::Dot(r, center), Vector3::Dot(u, center), Vector3::Dot(f, center));
  // With radius 40 and size 2048 a texel is 80 / 2048 = 0.0390625 wide; a centre at 10.02 is 256.5
  // texels along and snaps down to 256, which is 10.0.
  float texel = 2 * radius / static_cast<float>(size);
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  float l = c.x - radius, rr = c.x + radius, b = c.y - radius, tp = c.y + radius;
  // Only the side towards the sun is lengthened. With radius 40 and c.z 0 the range is -120 to 40,
  // which the third row maps to -1 and 1.
  float n = c.z - radius - kCasterReach, fa = c.z + radius;
  Matrix4x4 ortho;
  ortho.At(0, 0) = 2 / (rr - l);
  ortho.At(0, 3) = -(rr + l) / (rr - l);
  ortho.At(1, 1) = 2 / (tp - b);
  ortho.At(1, 3) = -(tp + b) / (tp - b);
  ortho.At(2, 2) = 2 / (fa - n);
  ortho.At(2, 3) = -(fa + n) / (fa - n);
  return ortho * lightView;
}

void ShadowPass::Render(GlResources& res, const std::vector<DrawItem>& items, const ViewState& view,
                        Vector3 sunDirection) {
  _lightViewProj = FitLight(view, sunDirection, distance, _size);
  // Casters by mesh, so each mesh is one instanced draw; those outside the light's box skipped.
  // The shadow has no materials: a renderer whose sub-meshes all cast (they come one after
  // another) throws it with one draw of its whole mesh.
  _order.clear();
  auto casts = [](const DrawItem& it) { return it.castsShadow && it.mesh && !it.mesh->Vertices().empty(); };
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    if (!casts(it)) continue;
    int sub = it.subMesh;
    const int parts = it.mesh->SubMeshCount();
    // For a mesh of three parts, the next two items must be parts 1 and 2 with the same mesh and
    // matrix. Then sub becomes -1 and i skips both. If the run breaks off, i stays put and each
    // part is handled as its own caster.
    if (sub == 0 && parts > 1) {
      size_t n = 1;
      while (i + n < items.size() && static_cast<int>(n) < parts) {
        const DrawItem& next = items[i + n];
        if (next.mesh != it.mesh || next.subMesh != static_cast<int>(n) || !casts(next) ||
            !std::equal(next.model.m, next.model.m + 16, it.model.m))
          break;
        ++n;
      }
      if (static_cast<int>(n) == parts) {
        sub = -1;
        i += n - 1;
      }
    }
    Vector3 p = _lightViewProj.MultiplyPoint3x4(it.bounds.center);
    Vector3 e = it.bounds.extents;
    float reach = std::max(std::fabs(_lightViewProj.At(0, 0)), std::fabs(_lightViewProj.At(1, 1))) * e.Magnitude();
    if (p.x - reach > 1 || p.x + reach < -1 || p.y - reach > 1 || p.y + reach < -1) continue;
    _order.push_back({&it, sub});
  }
  auto meshOf = [](const Caster& c) { return c.item->shadowMesh ? c.item->shadowMesh : c.item->mesh; };
  std::stable_sort(_order.begin(), _order.end(), [&](const Caster& a, const Caster& b) {
    return meshOf(a)->InstanceId() != meshOf(b)->InstanceId() ? meshOf(a)->InstanceId() < meshOf(b)->InstanceId()
                                                              : a.subMesh < b.subMesh;
  });
  // Instance k holds the matrix of _order[k], so the draw loop can pass its index in _order as the
  // first instance.
  _instances.resize(_order.size());
  for (size_t i = 0; i < _order.size(); ++i)
    std::copy(_order[i].item->model.m, _order[i].item->model.m + 16, _instances[i].model);

  glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  glViewport(0, 0, _size, _size);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Leaves only after the clear, so a frame without casters does not keep the previous frame's
  // shadows.
  if (_order.empty()) return;
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth away from the sun, more on steep slopes, so that lit surfaces do not
  // shadow themselves.
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(_program);
  glUniformMatrix4fv(_uLightViewProj, 1, GL_FALSE, _lightViewProj.m);
  res.StreamInstances(_instances.data(), _instances.size() * sizeof(InstanceData));
  for (size_t i = 0; i < _order.size();) {
    size_t j = i + 1;
    while (j < _order.size() && meshOf(_order[j]) == meshOf(_order[i]) && _order[j].subMesh == _order[i].subMesh) ++j;
    res.DrawInstances(res.Mesh(*meshOf(_order[i])), _order[i].subMesh, i, j - i);
    i = j;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}
