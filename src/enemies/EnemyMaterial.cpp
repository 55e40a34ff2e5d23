#include "enemies/EnemyMaterial.h"

#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

void EnemyMaterial::Reflect(TypeBuilder<EnemyMaterial>& t) {
  t.Field("_ragdollMaterial", &EnemyMaterial::_ragdollMaterial)
      .Field("_renderers", &EnemyMaterial::_renderers)
      .Field("_flashTime", &EnemyMaterial::_flashTime)
      .Method("ApplyRagdollMaterial", &EnemyMaterial::ApplyRagdollMaterial);
}
REGISTER_COMPONENT(EnemyMaterial, "EnemyMaterial");

// The shared material is the first of the renderer's list; further sub-mesh materials stay.
void EnemyMaterial::ApplyRagdollMaterial() {
  for (const Ref<Renderer>& r : _renderers) {
    if (!r) continue;
    std::vector<std::shared_ptr<Material>> materials = r->SharedMaterials();
    if (materials.empty())
      materials.push_back(_ragdollMaterial);
    else
      materials[0] = _ragdollMaterial;
    r->SetSharedMaterials(std::move(materials));
    if (_flashTime > 0) r->Flash(_flashTime);
  }
}
