#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/physics/PhysicsInternal.h"
#include "platform/render/Mesh.h"

using namespace physics_detail;

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
  ReflectCollider(t);
  t.Field("size", &BoxCollider::_size);
}
REGISTER_COMPONENT(BoxCollider, "BoxCollider");

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  ReflectCollider(t);
  t.Field("radius", &SphereCollider::_radius);
}
REGISTER_COMPONENT(SphereCollider, "SphereCollider");

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
  ReflectCollider(t);
  t.Field("radius", &CapsuleCollider::_radius)
      .Field("height", &CapsuleCollider::_height)
      .Field("direction", &CapsuleCollider::_direction);
}
REGISTER_COMPONENT(CapsuleCollider, "CapsuleCollider");

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
  ReflectCollider(t);
  t.Field("mesh", &MeshCollider::_mesh).Field("convex", &MeshCollider::_convex);
}
REGISTER_COMPONENT(MeshCollider, "MeshCollider");

Collider::~Collider() {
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
    if (_entry->pendingResolve) {
      if (WorldImpl* w = FindWorld()) {
        BodyEntry* b = w->FindOwner(const_cast<Collider*>(this));
        return b ? b->component : nullptr;
      }
    }
    return _entry->owner ? _entry->owner->component : nullptr;
  }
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
  for (const Vector3& v : _mesh->Vertices()) b.Encapsulate(v);
  return b;
}

std::vector<Vector3> MeshCollider::HullPoints() const {
  ColliderEntry* e = Entry();
  if (!e) return {};
  if (e->pendingResolve) Engine::Current().GetSystem<PhysicsWorld>().Sync();
  auto* hull = dynamic_cast<const btConvexHullShape*>(e->shape.get());
  if (!hull) return {};
  std::vector<Vector3> out;
  out.reserve(static_cast<size_t>(hull->getNumPoints()));
  for (int i = 0; i < hull->getNumPoints(); ++i) {
    const btVector3& p = hull->getUnscaledPoints()[i];
    out.emplace_back(p.x(), p.y(), p.z());
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Hull points

namespace physics_detail {

namespace {
bool Finite(const btVector3& p) { return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()); }

// The distinct finite points, in first-seen order. Cut meshes repeat every vertex on each
// face that shares it, so most lookups are repeats: an open-addressed table answers them
// without sorting the whole list.
std::vector<btVector3> Distinct(const std::vector<btVector3>& points) {
  // A slot holds the point's bits, so that a lookup touches one place.
  struct Slot {
    uint32_t x = 0, y = 0, z = 0, used = 0;
  };
  auto bitsOf = [](btScalar v) {
    const float f = static_cast<float>(v) + 0.0f;  // + 0 folds -0 into 0, which compare equal
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  size_t size = 16;
  while (size < 2 * points.size()) size *= 2;
  std::vector<Slot> slots(size);
  std::vector<btVector3> out;
  for (const btVector3& p : points) {
    if (!Finite(p)) continue;
    const uint32_t x = bitsOf(p.x()), y = bitsOf(p.y()), z = bitsOf(p.z());
    // Mixed well enough that neighbouring coordinates spread over the table.
    uint64_t m = (x | static_cast<uint64_t>(y) << 32) * 0x9E3779B97F4A7C15ull;
    m ^= z * 0xC2B2AE3D27D4EB4Full;
    m ^= m >> 29;
    m *= 0xBF58476D1CE4E5B9ull;
    for (size_t h = static_cast<size_t>(m >> 32);; ++h) {
      Slot& slot = slots[h & (size - 1)];
      if (!slot.used) {
        slot = Slot{x, y, z, 1};
        out.emplace_back(p.x() + btScalar(0), p.y() + btScalar(0), p.z() + btScalar(0));
        break;
      }
      if (slot.x == x && slot.y == y && slot.z == z) break;
    }
  }
  return out;
}
}  // namespace

std::vector<btVector3> ReduceHullPoints(const std::vector<btVector3>& points, int maxPoints) {
  std::vector<btVector3> pts = Distinct(points);
  if (static_cast<int>(pts.size()) <= maxPoints) return pts;
  // Keep the points farthest along a fixed, even spread of directions (a Fibonacci sphere),
  // which are on the hull; the spread keeps the shape's outline. Directions go in groups
  // held in local arrays, so that each point is compared along a whole group side by side.
  constexpr int kGroup = 16;
  const int dirs = std::max(maxPoints, 8);
  const int groups = (dirs + kGroup - 1) / kGroup;
  const float golden = Mathf::PI * (3.0f - std::sqrt(5.0f));
  const int count = static_cast<int>(pts.size());
  std::vector<int> keep;
  keep.reserve(static_cast<size_t>(groups * kGroup));
  for (int g = 0; g < groups; ++g) {
    float dx[kGroup], dy[kGroup], dz[kGroup], best[kGroup];
    int bestIndex[kGroup];
    for (int j = 0; j < kGroup; ++j) {
      // A short last group repeats its last direction.
      const int i = std::min(g * kGroup + j, dirs - 1);
      float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(dirs);
      float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
      float th = golden * static_cast<float>(i);
      dx[j] = std::cos(th) * r;
      dy[j] = y;
      dz[j] = std::sin(th) * r;
      best[j] = -std::numeric_limits<float>::infinity();
      bestIndex[j] = 0;
    }
    for (int k = 0; k < count; ++k) {
      const btVector3& p = pts[static_cast<size_t>(k)];
      const float px = static_cast<float>(p.x()), py = static_cast<float>(p.y()), pz = static_cast<float>(p.z());
      for (int j = 0; j < kGroup; ++j) {
        // Written without branches (a mask for the index), which compilers vectorise.
        const float v = px * dx[j] + py * dy[j] + pz * dz[j];
        const int better = -static_cast<int>(v > best[j]);
        best[j] = v > best[j] ? v : best[j];
        bestIndex[j] = (k & better) | (bestIndex[j] & ~better);
      }
    }
    keep.insert(keep.end(), bestIndex, bestIndex + kGroup);
  }
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
  std::vector<btVector3> out;
  out.reserve(keep.size());
  for (int k : keep) out.push_back(pts[static_cast<size_t>(k)]);
  if (static_cast<int>(out.size()) > maxPoints) out.resize(static_cast<size_t>(maxPoints));
  return out;
}

}  // namespace physics_detail
