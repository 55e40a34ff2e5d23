#pragma once
// Colliders: the shapes of bodies and of static scenery. A collider belongs to the nearest
// enabled RigidBody on its object or above it; without one it is static. Trigger colliders
// report overlaps and never push.

#include <memory>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

class Mesh;
class RigidBody;
namespace physics_detail {
struct ColliderEntry;
}

class Collider : public Behaviour {
 public:
  ~Collider() override;

  bool IsTrigger() const { return _isTrigger; }
  void SetIsTrigger(bool t);
  Vector3 Center() const { return _center; }
  void SetCenter(Vector3 c);
  // The world-space box around the collider (empty when it is disabled).
  ::Bounds GetBounds() const;
  RigidBody* AttachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

  // Engine-internal.
  physics_detail::ColliderEntry* Entry() const { return _entry; }
  void SetEntry(physics_detail::ColliderEntry* e) { _entry = e; }
  // The shape's box in the collider's own space (scale not applied).
  virtual ::Bounds LocalBounds() const = 0;

 protected:
  // A shape value changed: the world rebuilds it.
  void ShapeChanged();
  // The fields every collider kind shares, for the kinds' Reflect.
  template <class T>
  static void ReflectCollider(TypeBuilder<T>& t) {
    t.Field("isTrigger", static_cast<bool T::*>(&Collider::_isTrigger))
        .Field("center", static_cast<Vector3 T::*>(&Collider::_center));
  }

 private:
  bool _isTrigger = false;
  Vector3 _center;
  physics_detail::ColliderEntry* _entry = nullptr;
};

class BoxCollider : public Collider {
 public:
  static void Reflect(TypeBuilder<BoxCollider>& t);
  Vector3 Size() const { return _size; }
  void SetSize(Vector3 s);
  ::Bounds LocalBounds() const override;

 private:
  Vector3 _size{1, 1, 1};
};

class SphereCollider : public Collider {
 public:
  static void Reflect(TypeBuilder<SphereCollider>& t);
  float Radius() const { return _radius; }
  void SetRadius(float r);
  ::Bounds LocalBounds() const override;

 private:
  float _radius = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  static void Reflect(TypeBuilder<CapsuleCollider>& t);
  float Radius() const { return _radius; }
  void SetRadius(float r);
  // End to end, caps included.
  float Height() const { return _height; }
  void SetHeight(float h);
  // Axis of the capsule: 0 = X, 1 = Y, 2 = Z.
  int Direction() const { return _direction; }
  void SetDirection(int d);
  ::Bounds LocalBounds() const override;

 private:
  float _radius = 0.5f;
  float _height = 2;
  int _direction = 1;
};

// A convex hull of a mesh (reduced to at most 64 points), or for static scenery with
// convex off, the triangles themselves.
class MeshCollider : public Collider {
 public:
  MeshCollider();
  ~MeshCollider() override;
  static void Reflect(TypeBuilder<MeshCollider>& t);
  const std::shared_ptr<Mesh>& SharedMesh() const { return _mesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> m);
  bool Convex() const { return _convex; }
  void SetConvex(bool c);
  ::Bounds LocalBounds() const override;
  // The points of the convex shape the world built, in the collider's space with its scale
  // applied; empty while the collider is outside the world and for a triangle mesh.
  std::vector<Vector3> HullPoints() const;

 private:
  std::shared_ptr<Mesh> _mesh;
  bool _convex = true;
};
