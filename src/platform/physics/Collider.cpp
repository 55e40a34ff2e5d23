/*
 * Keeps collider components in step with the physics world and answers questions about their
 * bounds and owning body. Enabling adds a collider to the world, disabling or destroying removes
 * it, and setters store the value before reporting it through ShapeChanged. The entry pointer
 * tells whether the world holds the collider, so changes made without one only update the fields.
 * Bounds come from those fields and the transform, not from the Bullet shape.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsInternal.h"
#include "platform/render/Mesh.h"

using namespace physics_detail;

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
  ReflectCollider(t);
  t.Field("size", &BoxCollider::_size);
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  ReflectCollider(t);
  t.Field("radius", &SphereCollider::_radius).AtLeast(0);
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
  ReflectCollider(t);
  t.Field("radius", &CapsuleCollider::_radius)
      .AtLeast(0)
      .Field("height", &CapsuleCollider::_height)
      .AtLeast(0)
      .Field("direction", &CapsuleCollider::_direction);
}

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
  ReflectCollider(t);
  t.Field("mesh", &MeshCollider::_mesh).Field("convex", &MeshCollider::_convex);
}

Collider::~Collider() {
  // At shutdown the world may be gone before the collider, so it is looked up before the system is
  // asked to remove anything.
  if (_entry && FindWorld()) Engine::Current().GetSystem<PhysicsWorld>().Remove(this);
}

void Collider::OnEnable() { Engine::Current().GetSystem<PhysicsWorld>().Add(this); }

void Collider::OnDisable() {
  if (_entry) Engine::Current().GetSystem<PhysicsWorld>().Remove(this);
}

void Collider::ShapeChanged() {
  if (_entry) Engine::Current().GetSystem<PhysicsWorld>().ShapeChanged(this);
}

void Collider::SetIsTrigger(bool t) {
  // Setting the same value again must not cost a rebuild.
  if (_isTrigger == t) return;
  _isTrigger = t;
  ShapeChanged();
}

void Collider::SetCenter(Vector3 c) {
  _center = c;
  ShapeChanged();
}

RigidBody* Collider::AttachedRigidbody() const {
  if (_entry) {
    // While a resolve is pending the recorded owner may be out of date, so the owner is searched
    // for afresh.
    if (_entry->pendingResolve) {
      if (WorldImpl* w = FindWorld()) {
        BodyEntry* b = w->FindOwner(const_cast<Collider*>(this));
        return b ? b->component : nullptr;
      }
    }
    return _entry->owner ? _entry->owner->component : nullptr;
  }
  // Outside the world the hierarchy decides: the nearest active and enabled body wins, starting at
  // the collider's own object, and disabled bodies are passed over.
  for (SceneObject* o = GetObject(); o; o = o->ParentObject())
    if (RigidBody* rb = o->GetComponent<RigidBody>())
      if (rb->IsActiveAndEnabled()) return rb;
  return nullptr;
}

::Bounds Collider::GetBounds() const {
  if (!IsActiveAndEnabled()) return ::Bounds();
  ::Bounds local = LocalBounds();
  Matrix4x4 m = GetTransform()->LocalToWorldMatrix();
  Vector3 mn = local.min(), mx = local.max();
  ::Bounds out(m.MultiplyPoint3x4(mn), Vector3());
  // After a rotation any corner can be the outermost, so all eight are transformed. The bits of i
  // pick the maximum per axis: 5 (binary 101) takes max x, min y, max z. Corner 0 has already
  // seeded the box.
  for (int i = 1; i < 8; ++i) {
    Vector3 corner((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
    out.Encapsulate(m.MultiplyPoint3x4(corner));
  }
  return out;
}

void BoxCollider::SetSize(Vector3 s) {
  _size = s;
  ShapeChanged();
}
::Bounds BoxCollider::LocalBounds() const { return ::Bounds(Center(), _size); }

void SphereCollider::SetRadius(float r) {
  _radius = r;
  ShapeChanged();
}
::Bounds SphereCollider::LocalBounds() const {
  // A sphere stays round under non-uniform scale: its radius follows the largest axis.
  Vector3 s = GetTransform()->LossyScale();
  float k = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
  // Divides out the scale that GetBounds applies later. Radius 0.5 under scale (2, 1, 1) gives k =
  // 2 and a local size of (1, 2, 2), which scales to (2, 2, 2). A zero axis divides by 1 instead
  // of by zero.
  Vector3 e(k / (std::fabs(s.x) > 0 ? std::fabs(s.x) : 1), k / (std::fabs(s.y) > 0 ? std::fabs(s.y) : 1),
            k / (std::fabs(s.z) > 0 ? std::fabs(s.z) : 1));
  return ::Bounds(Center(), e * (2 * _radius));
}

void CapsuleCollider::SetRadius(float r) {
  _radius = r;
  ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
  _height = h;
  ShapeChanged();
}
void CapsuleCollider::SetDirection(int d) {
  _direction = std::clamp(d, 0, 2);
  ShapeChanged();
}
::Bounds CapsuleCollider::LocalBounds() const {
  Vector3 size(2 * _radius, 2 * _radius, 2 * _radius);
  // Clamped again because the reflected field bypasses SetDirection. A height below the diameter
  // counts as a sphere: radius 0.5 and height 0.4 give length 1.
  size[std::clamp(_direction, 0, 2)] = std::max(_height, 2 * _radius);
  return ::Bounds(Center(), size);
}

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> m) {
  _mesh = std::move(m);
  ShapeChanged();
}
void MeshCollider::SetConvex(bool c) {
  if (_convex == c) return;
  _convex = c;
  ShapeChanged();
}
::Bounds MeshCollider::LocalBounds() const {
  if (!_mesh || _mesh->Vertices().empty()) return ::Bounds(Center(), Vector3());
  ::Bounds b(_mesh->Vertices()[0], Vector3());
  // The box starts from the first vertex, so the origin is not drawn in when the mesh lies away
  // from it.
  for (const Vector3& v : _mesh->Vertices()) b.Encapsulate(v);
  return b;
}

std::vector<Vector3> MeshCollider::HullPoints() const {
  ColliderEntry* e = Entry();
  if (!e) return {};
  // The shape may be waiting for an update, so the world is synced before the shape is read.
  if (e->pendingResolve) Engine::Current().GetSystem<PhysicsWorld>().Sync();
  auto* hull = dynamic_cast<const btConvexHullShape*>(e->shape.get());
  // A shape of another kind, such as a triangle mesh, fails the cast and yields no points.
  if (!hull) return {};
  std::vector<Vector3> out;
  out.reserve(static_cast<size_t>(hull->getNumPoints()));
  for (int i = 0; i < hull->getNumPoints(); ++i) {
    const btVector3& p = hull->getUnscaledPoints()[i];
    out.emplace_back(p.x(), p.y(), p.z());
  }
  return out;
}
