#pragma once
// A piece of scenery, or a piece fixed to a limb, that shatters once: its collider goes, the
// mesh slicer beside its renderer replaces it by loose pieces that are thrown with an
// impulse, and the entities connected to it shatter too, at half the impulse each link. The
// one struck sounds its shatter (connected ones shatter with it, under the same sound). Each
// piece that shatters shows its effect (dust, sparks) where it stood, from a pool.

#include <memory>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Physics.h"

class AudioClip;
class AudioSource;
class Collider;
class ParticleEffect;
class Renderer;

class DestroyableEntity : public Behaviour {
 public:
  static void Reflect(TypeBuilder<DestroyableEntity>& t);

  // Shatters the entity unless it already has; every piece gets the impulse `force`.
  void TryToDestroy(Vector3 force);
  // Shatters it with an impulse away from the explosion centre, falling off linearly to zero
  // at the radius (outside it the pieces get no impulse).
  void ExplosionDestroy(float force, Vector3 position, float radius);

  bool Destroyed() const { return _destroyed; }
  Renderer* GetMeshRenderer() const { return _meshRenderer.Get(); }
  void SetMeshRenderer(Renderer* r);
  void SetCollider(::Collider* c);
  const std::vector<Ref<DestroyableEntity>>& ConnectedEntities() const { return _connectedEntities; }
  void SetConnectedEntities(std::vector<Ref<DestroyableEntity>> e) { _connectedEntities = std::move(e); }
  void SetShatterSound(AudioSource* source, std::shared_ptr<AudioClip> clip);

  void OnCreate() override;
  void Start() override;
  // Any item that touches the entity shatters it, however gently.
  void OnContactBegin(const Collision& c) override;

 private:
  void Shatter(Vector3 force, bool struck);
  float CalculateExplosionValue(Vector3 aSource, Vector3 aTarget, float aRange) const;

  Ref<Renderer> _meshRenderer;
  Ref<::Collider> _collider;
  std::vector<Ref<DestroyableEntity>> _connectedEntities;
  // The sound of its shattering (none: silent) and the source that plays it (on a child, which
  // leaves the switched-off entity to play it out).
  Ref<AudioSource> _source;
  std::shared_ptr<AudioClip> _shatterSound;
  // The effect of the shattering (a template; none: no effect) and its size over the entity's.
  Ref<ParticleEffect> _shatterFx;
  float _shatterFxScale = 1;
  bool _destroyed = false;
};
