#pragma once
// Swaps the look of an enemy's renderers for the fallen one. Called from hooks configured in
// level data (the ragdoll's activation, the enemy's hit). The swap comes with a short white
// flash, so a hit reads at a glance.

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
  // Seconds the hit flash takes to fade (0: none).
  float FlashTime() const { return _flashTime; }
  void SetFlashTime(float t) { _flashTime = t; }

 private:
  std::shared_ptr<Material> _ragdollMaterial;
  std::vector<Ref<Renderer>> _renderers;
  float _flashTime = 0.2f;
};
