/*
 * Replaces the first material of each listed renderer, with the standing look at creation and the
 * fallen look on ApplyRagdollMaterial, both through SetFirstMaterial. FlashHit touches no material
 * and has its own duration, so a survived hit and a fall can flash for different times.
 */
#include "enemies/EnemyMaterial.h"

#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

void EnemyMaterial::Reflect(TypeBuilder<EnemyMaterial>& t) {
  t.Field("_ragdollMaterial", &EnemyMaterial::_ragdollMaterial)
      .Field("_renderers", &EnemyMaterial::_renderers)
      .Field("_flashTime", &EnemyMaterial::_flashTime)
      .Field("_hitFlashTime", &EnemyMaterial::_hitFlashTime)
      .AtLeast(0)
      .Field("_standingMaterial", &EnemyMaterial::_standingMaterial)
      .Method("ApplyRagdollMaterial", &EnemyMaterial::ApplyRagdollMaterial);
}

void EnemyMaterial::OnCreate() {
  if (_standingMaterial) SetFirstMaterial(_standingMaterial, false);
}

void EnemyMaterial::FlashHit() {
  if (_hitFlashTime <= 0) return;
  for (const Ref<Renderer>& r : _renderers)
    if (r) r->Flash(_hitFlashTime);
}

// A _flashTime of 0 swaps the look without a flash.
void EnemyMaterial::ApplyRagdollMaterial() { SetFirstMaterial(_ragdollMaterial, _flashTime > 0); }

// The shared material is the first of the renderer's list; further sub-mesh materials stay.
void EnemyMaterial::SetFirstMaterial(const std::shared_ptr<Material>& m, bool flash) {
  for (const Ref<Renderer>& r : _renderers) {
    if (!r) continue;
    // This is a local copy, so the change takes effect only when the list is handed back below.
    std::vector<std::shared_ptr<Material>> materials = r->SharedMaterials();
    if (materials.empty())
      materials.push_back(m);
    else
      materials[0] = m;
    r->SetSharedMaterials(std::move(materials));
    if (flash) r->Flash(_flashTime);
  }
}
