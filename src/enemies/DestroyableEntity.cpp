#include "enemies/DestroyableEntity.h"

#include "foundation/ComponentExtensions.h"
#include "grab/TakeableObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "slicing/MeshDestroy.h"

void DestroyableEntity::Reflect(TypeBuilder<DestroyableEntity>& t) {
  t.Field("_meshRenderer", &DestroyableEntity::_meshRenderer)
      .Field("_collider", &DestroyableEntity::_collider)
      .SameObject()
      .Field("_connectedEntities", &DestroyableEntity::_connectedEntities);
}
REGISTER_COMPONENT(DestroyableEntity, "DestroyableEntity");

void DestroyableEntity::SetMeshRenderer(Renderer* r) { _meshRenderer.Reset(r); }
void DestroyableEntity::SetCollider(::Collider* c) { _collider.Reset(c); }

void DestroyableEntity::OnCreate() {
  if (!_collider) _collider.Reset(GetComponent<::Collider>());
}

void DestroyableEntity::TryToDestroy(Vector3 force) {
  if (_destroyed) return;
  // Marked before the connections are followed, so that connections that lead back here
  // end instead of recursing for ever.
  _destroyed = true;
  if (_collider) _collider->SetEnabled(false);
  MeshDestroy* slicer = nullptr;
  if (_meshRenderer && ComponentExtensions::TryToGetComponent(_meshRenderer.Get(), slicer)) {
    for (const MeshDestroy::CuttedItem& piece : slicer->CutMesh())
      if (RigidBody* body = piece.RigidBody()) body->AddForce(force, ForceMode::Impulse);
  }
  // A copy: the list is level data and a shattering never changes it, but stay safe.
  std::vector<Ref<DestroyableEntity>> connected = _connectedEntities;
  for (const Ref<DestroyableEntity>& e : connected)
    if (e) e->TryToDestroy(force / 2);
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
