/*
 * Tracks the enabled renderers and answers where each one is and how brightly it flashes. The
 * bounds go through the virtual DrawnMesh, so a subclass only has to say which mesh it draws. A
 * flash is just a start time and a length, evaluated on request.
 */
#include "platform/render/Renderer.h"

#include "platform/core/ActiveList.h"
#include "platform/core/Time.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

// The base is registered for its fields and for lookups only (render/Registration.cpp).
void Renderer::Reflect(TypeBuilder<Renderer>& t) { t.Field("materials", &Renderer::_sharedMaterials); }

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) { t.Base<Renderer>(); }

void SkinnedMeshRenderer::Reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
  t.Base<Renderer>().Field("mesh", &SkinnedMeshRenderer::_sharedMesh);
}

namespace {
ActiveList<Renderer> s_active;
}  // namespace

void Renderer::OnEnable() { s_active.Add(this); }

// A new flash replaces one still running; the two don't add up.
void Renderer::Flash(float seconds) {
  _flashStart = Time::TimeSinceStart();
  _flashTime = seconds;
}

float Renderer::FlashAmount(double now) const {
  if (_flashTime <= 0) return 0;
  float t = static_cast<float>(now - _flashStart) / _flashTime;
  // A flash of 0.2 seconds is at 0.75 after 0.05 seconds.
  return t < 0 || t >= 1 ? 0.0f : 1 - t;
}
void Renderer::OnDisable() { s_active.Remove(this); }
const std::vector<Renderer*>& Renderer::Active() { return s_active.Items(); }

std::shared_ptr<Material> Renderer::SharedMaterial() const {
  return _sharedMaterials.empty() ? nullptr : _sharedMaterials.front();
}

Bounds Renderer::LocalBounds() const {
  const Mesh* m = DrawnMesh();
  return m ? m->GetBounds() : Bounds();
}

Bounds Renderer::GetBounds() const {
  Bounds local = LocalBounds();
  const Transform* t = GetObject()->GetTransform();
  Matrix4x4 m = t->LocalToWorldMatrix();
  // The centre takes the whole transform, translation included; the extents below use only the 3x3
  // part. Absolute values stop turned axes from cancelling out: extents of 1 turned 45 degrees
  // about y give about 1.41 on x and z.
  Vector3 c = m.MultiplyPoint3x4(local.center);
  // The box of the transformed box: each world axis gathers |column| times the extents.
  Vector3 e = local.extents, we;
  for (int row = 0; row < 3; ++row)
    we[row] = std::fabs(m.At(row, 0)) * e.x + std::fabs(m.At(row, 1)) * e.y + std::fabs(m.At(row, 2)) * e.z;
  Bounds b;
  b.center = c;
  b.extents = we;
  return b;
}

const Mesh* MeshRenderer::DrawnMesh() const {
  auto* f = GetComponent<MeshFilter>();
  // The pointer is borrowed from the filter's mesh, so it must not be kept beyond that mesh's
  // life.
  return f ? f->SharedMesh().get() : nullptr;
}
