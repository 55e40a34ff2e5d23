#pragma once
// Swaps the look of an enemy's renderers for the fallen one. Called from hooks configured in
// level data (the ragdoll's activation, the enemy's hit).

#include <memory>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Material;
class Renderer;

class EnemyMaterial : public Behaviour {
 public:
  static void Reflect(TypeBuilder<EnemyMaterial>& t);

  // Sets the fallen material as the shared material of every renderer, in order.
  void ApplyRagdollMaterial();

  void SetRagdollMaterial(std::shared_ptr<Material> m) { _ragdollMaterial = std::move(m); }
  void SetRenderers(std::vector<Ref<Renderer>> r) { _renderers = std::move(r); }

 private:
  std::shared_ptr<Material> _ragdollMaterial;
  std::vector<Ref<Renderer>> _renderers;
};
