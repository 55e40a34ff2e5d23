#include "platform/render/Renderer.h"

#include "platform/core/ActiveList.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

// The base is registered for its fields and for lookups only: it has no factory, so a level
// file cannot add a bare renderer that draws nothing.
void Renderer::Reflect(TypeBuilder<Renderer>& t) { t.Field("materials", &Renderer::_sharedMaterials); }
static const bool s_rendererBase = [] {
  TypeBuilder<Renderer> b(Registry::Get().Add("Renderer", typeid(Renderer)));
  Renderer::Reflect(b);
  return true;
}();

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) { t.Base<Renderer>(); }
REGISTER_COMPONENT(MeshRenderer, "MeshRenderer");

void SkinnedMeshRenderer::Reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
  t.Base<Renderer>().Field("mesh", &SkinnedMeshRenderer::_sharedMesh);
}
REGISTER_COMPONENT(SkinnedMeshRenderer, "SkinnedMeshRenderer");

namespace {
ActiveList<Renderer> s_active;
}  // namespace

void Renderer::OnEnable() { s_active.Add(this); }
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
  return f ? f->SharedMesh().get() : nullptr;
}
