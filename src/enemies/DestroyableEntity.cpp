#include "enemies/DestroyableEntity.h"

#include <algorithm>

#include "foundation/ComponentExtensions.h"
#include "foundation/ObjectPooler.h"
#include "grab/TakeableObject.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Renderer.h"
#include "services/AudioService.h"
#include "slicing/MeshDestroy.h"

void DestroyableEntity::Reflect(TypeBuilder<DestroyableEntity>& t) {
  t.Field("_meshRenderer", &DestroyableEntity::_meshRenderer)
      .Field("_collider", &DestroyableEntity::_collider)
      .SameObject()
      .Field("_connectedEntities", &DestroyableEntity::_connectedEntities)
      .Field("_source", &DestroyableEntity::_source)
      .Field("_shatterSound", &DestroyableEntity::_shatterSound)
      .Field("_shatterFx", &DestroyableEntity::_shatterFx)
      .Field("_shatterFxScale", &DestroyableEntity::_shatterFxScale)
      .AtLeast(0);
}

void DestroyableEntity::SetMeshRenderer(Renderer* r) { _meshRenderer.Reset(r); }
void DestroyableEntity::SetCollider(::Collider* c) { _collider.Reset(c); }
void DestroyableEntity::SetShatterSound(AudioSource* source, std::shared_ptr<AudioClip> clip) {
  _source.Reset(source);
  _shatterSound = std::move(clip);
}

void DestroyableEntity::OnCreate() {
  if (!_collider) _collider.Reset(GetComponent<::Collider>());
}

void DestroyableEntity::Start() {
  if (_shatterFx && ObjectPooler::Instance()) ObjectPooler::Instance()->CreatePool(_shatterFx.Get(), 2, Vector3::zero());
}

void DestroyableEntity::TryToDestroy(Vector3 force) { Shatter(force, true); }

void DestroyableEntity::Shatter(Vector3 force, bool struck) {
  if (_destroyed) return;
  // Marked before the connections are followed, so that connections that lead back here
  // end instead of recursing for ever.
  _destroyed = true;
  if (_collider) _collider->SetEnabled(false);
  if (_shatterFx && ObjectPooler::Instance()) {
    Transform* t = GetTransform();
    Vector3 at = _meshRenderer ? _meshRenderer->GetBounds().center : t->Position();
    if (ParticleEffect* fx = ObjectPoolerExtensions::GetPooledAtPosition(_shatterFx.Get(), at, _shatterFx->Duration())) {
      Vector3 ls = t->LossyScale();
      float s = std::max(ls.x, std::max(ls.y, ls.z)) * _shatterFxScale;
      fx->GetTransform()->SetLocalScale({s, s, s});
    }
  }
  MeshDestroy* slicer = nullptr;
  if (_meshRenderer && ComponentExtensions::TryToGetComponent(_meshRenderer.Get(), slicer)) {
    for (const MeshDestroy::CuttedItem& piece : slicer->CutMesh())
      if (RigidBody* body = piece.RigidBody()) body->AddForce(force, ForceMode::Impulse);
  }
  // One sound for a whole wall: a block for every link at once would only be louder.
  if (struck && _source && _shatterSound) {
    const AudioService* service = AudioService::Instance();
    if (!service || !service->SoundMuted()) {
      // The entity's object has just been switched off with its whole mesh: a source inside
      // it goes to the scene's root, where it is, to sound out.
      Transform* sound = _source->GetTransform();
      if (sound->IsChildOf(GetTransform())) sound->SetParent(nullptr, true);
      _source->PlayOneShot(_shatterSound);
    }
  }
  // A copy: the list is level data and a shattering never changes it, but stay safe.
  std::vector<Ref<DestroyableEntity>> connected = _connectedEntities;
  for (const Ref<DestroyableEntity>& e : connected)
    if (e) e->Shatter(force / 2, false);
}

void DestroyableEntity::ExplosionDestroy(float force, Vector3 position, float radius) {
  Vector3 p = GetTransform()->Position();
  Vector3 direction = (p - position).Normalized();
  float falloff = CalculateExplosionValue(position, p, radius);
  TryToDestroy(direction * force * falloff);
}

float DestroyableEntity::CalculateExplosionValue(Vector3 aSource, Vector3 aTarget, float aRange) const {
  float l = (aTarget - aSource).Magnitude();
  if (l > aRange) return 0;
  // A zero reach pushes nothing (and must not divide zero by zero).
  if (aRange <= 0) return 0;
  return 1 - l / aRange;
}

void DestroyableEntity::OnContactBegin(const Collision& c) {
  SceneObject* other = c.object.Get();
  if (!other || !other->GetComponent<TakeableObject>()) return;
  TryToDestroy(c.relativeVelocity);
}
