#pragma once
// Swaps the look of an enemy's renderers for the fallen one. Called from hooks configured in
// level data (the ragdoll's activation, the enemy's hit). The swap comes with a short white
// flash, so a hit reads at a glance. An enemy of its own kind (a boss) may stand in a look
// of its own, set on its renderers when it is created, so one figure serves every kind.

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
  void SetStandingMaterial(std::shared_ptr<Material> m) { _standingMaterial = std::move(m); }
  // Applies the standing look, when there is one.
  void OnCreate() override;
  // A hit the enemy takes and survives: every renderer flashes white, the look stays.
  void FlashHit();
  // Seconds the hit flash takes to fade (0: none).
  float FlashTime() const { return _flashTime; }
  void SetFlashTime(float t) { _flashTime = t; }

 private:
  // The first material of every renderer becomes `m`; further sub-mesh materials stay.
  void SetFirstMaterial(const std::shared_ptr<Material>& m, bool flash);

  std::shared_ptr<Material> _ragdollMaterial;
  std::shared_ptr<Material> _standingMaterial;  // none: the renderers keep their own
  std::vector<Ref<Renderer>> _renderers;
  float _flashTime = 0.2f;
  float _hitFlashTime = 0.15f;
};
