/*
 * Answers ray and overlap queries and exposes the settings of the physics world. A query first
 * calls Sync so that pending changes count, then runs a Bullet test whose callback filters by
 * layer mask and trigger rule, and finally turns internal entries into components. The Raycast
 * forms and RaycastAll share Cast, while OverlapSphere uses its own callback. Settings are read
 * and written directly on the one shared world, without a Sync.
 */
#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

namespace {

// Rays stop where the world ends, so that an unlimited ray keeps its precision.
float ClampRayLength(WorldImpl& w, const btVector3& from, float maxDistance) {
  btVector3 mn, mx;
  w.broadphase.getBroadphaseAabb(mn, mx);
  // An inverted box encloses nothing. The zero length makes Cast report no hit.
  if (mn.x() > mx.x()) return 0;
  btScalar far = 0;
  // No point of a box is farther from the origin of the ray than its farthest corner, so that
  // distance bounds every possible hit. With the farthest corner 15 away the limit is 16 after the
  // margin: a request for 100 is cut to 16 and one for 8 stays 8.
  for (int i = 0; i < 8; ++i) {
    btVector3 corner((i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z());
    far = std::max(far, (corner - from).length());
  }
  // The margin keeps a surface at the farthest corner inside the ray instead of exactly at its
  // end.
  far += 1;
  return std::isfinite(maxDistance) ? std::min(maxDistance, static_cast<float>(far)) : static_cast<float>(far);
}

// Filters in two stages: needsCollision discards whole objects early, and addSingleResult decides
// on the actual collider that was hit. With all set it gathers every accepted hit, otherwise it
// keeps just the nearest.
struct RayCallback : btCollisionWorld::RayResultCallback {
  WorldImpl* world = nullptr;
  int mask = 0;
  bool triggers = true;
  bool all = false;
  btVector3 from, to;
  struct Hit {
    ColliderEntry* collider;
    btScalar fraction;
    btVector3 normal;
  };
  std::vector<Hit> hits;

  // An object standing for a body may combine several colliders with different layers, so the mask
  // cannot be applied yet. It passes if the body has any solids, and the choice is made per hit.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Node* n = NodeOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!n) return false;
    if (n->collider) return world->ColliderVisible(n->collider, mask, triggers);
    return n->body && !n->body->solids.empty();
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const Node* n = NodeOf(r.m_collisionObject);
    // For a compound shape Bullet puts the child index in m_triangleIndex, which identifies the
    // collider within the body. An object with its own collider needs no index and gets -1.
    int child = (!n->collider && r.m_localShapeInfo) ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderEntry* c = world->ResolveCollider(n, child);
    // Returning the fraction unchanged leaves the ray at its present length, so a filtered
    // collider does not hide what lies behind it.
    if (!c || !world->ColliderVisible(c, mask, triggers)) return m_closestHitFraction;
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // The fraction is not shortened here, since that would make Bullet skip the farther hits.
    if (all) {
      hits.push_back({c, r.m_hitFraction, normal});
      return m_closestHitFraction;
    }
    // The empty test admits a first hit at fraction 1, where the ray ends exactly on a surface and
    // the comparison alone would reject it.
    if (r.m_hitFraction < m_closestHitFraction || hits.empty()) {
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      hits.assign(1, {c, r.m_hitFraction, normal});
    }
    return m_closestHitFraction;
  }
};

// length must be the shortened length the ray was cast with, because fraction is relative to it:
// 0.25 of 16 is a distance of 4. The transform is the body's if the collider has one, otherwise
// the collider's own.
RaycastHit MakeHit(const ColliderEntry* c, Vector3 origin, Vector3 dir, float length, btScalar fraction,
                   btVector3 normal) {
  RaycastHit h;
  h.distance = fraction * length;
  h.point = origin + dir * h.distance;
  // A zero normal is passed on as it is, since normalising it would divide by zero.
  h.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
  h.collider = c->component;
  h.rigidbody = c->owner ? c->owner->component : nullptr;
  h.transform = c->owner ? c->owner->transform : c->transform;
  return h;
}

bool Cast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggerInteraction q, bool all,
          std::vector<RaycastHit>& out) {
  WorldImpl& w = World();
  w.Sync();
  Vector3 dir = direction.Normalized();
  // Writing the test as !(maxDistance > 0) turns away NaN as well as zero and negative distances.
  if (dir.SqrMagnitude() == 0 || !(maxDistance > 0)) return false;
  btVector3 from = ToBt(origin);
  float length = ClampRayLength(w, from, maxDistance);
  if (length <= 0) return false;
  btVector3 to = from + ToBt(dir) * length;
  RayCallback cb;
  cb.world = &w;
  cb.mask = layerMask;
  cb.triggers = w.HitTriggers(q);
  cb.all = all;
  cb.from = from;
  cb.to = to;
  w.world.rayTest(from, to, cb);
  if (cb.hits.empty()) return false;
  if (all) {
    // One hit per collider (the nearest), nearest first, ties in the order colliders came.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const RayCallback::Hit& a, const RayCallback::Hit& b) {
      return a.fraction != b.fraction ? a.fraction < b.fraction : a.collider->id < b.collider->id;
    });
    // The hits are sorted, so the first appearance of a collider is its nearest. Later ones, such
    // as other triangles of the same mesh, are dropped.
    std::vector<const ColliderEntry*> seen;
    for (auto& h : cb.hits) {
      if (std::find(seen.begin(), seen.end(), h.collider) != seen.end()) continue;
      seen.push_back(h.collider);
      out.push_back(MakeHit(h.collider, origin, dir, length, h.fraction, h.normal));
    }
  } else {
    auto& h = cb.hits[0];
    out.push_back(MakeHit(h.collider, origin, dir, length, h.fraction, h.normal));
  }
  return true;
}

// Collects the collider behind each touching contact. One collider can produce several contacts,
// so found may hold duplicates until OverlapSphere removes them.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  WorldImpl* world = nullptr;
  const btCollisionObject* probe = nullptr;
  int mask = 0;
  bool triggers = true;
  std::vector<ColliderEntry*> found;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Node* n = NodeOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!n) return false;
    if (n->collider) return world->ColliderVisible(n->collider, mask, triggers);
    return n->body && !n->body->solids.empty();
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // A positive distance means the shapes are close but still apart.
    if (cp.getDistance() > 0) return 0;
    // The probe can arrive on either side of the pair, and the child index must come from the
    // other side.
    bool probeFirst = w0->getCollisionObject() == probe;
    const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    const Node* n = NodeOf(other);
    if (!n) return 0;
    ColliderEntry* c = world->ResolveCollider(n, probeFirst ? index1 : index0);
    if (c && world->ColliderVisible(c, mask, triggers)) found.push_back(c);
    return 0;
  }
};

}  // namespace

// On a miss hit is left untouched, so callers must check the result before reading it.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  if (!Cast(origin, direction, maxDistance, layerMask, triggers, false, out)) return false;
  hit = out[0];
  return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  return Cast(origin, direction, maxDistance, layerMask, triggers, false, out);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  Cast(origin, direction, maxDistance, layerMask, triggers, true, out);
  return out;
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
  WorldImpl& w = World();
  w.Sync();
  std::vector<Collider*> out;
  // Rejects negative and NaN radii. Zero is allowed and is raised to 1e-4 below, so a point query
  // still has a real sphere to test.
  if (!(radius >= 0)) return out;
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapCallback cb;
  cb.world = &w;
  cb.probe = &probe;
  cb.mask = layerMask;
  cb.triggers = w.HitTriggers(triggers);
  w.world.contactTest(&probe, cb);
  // Sorting by id fixes the order of the result and puts duplicates side by side, which
  // std::unique needs: 7, 3, 7 becomes 3, 7, 7 and then 3, 7.
  std::sort(cb.found.begin(), cb.found.end(), [](ColliderEntry* a, ColliderEntry* b) { return a->id < b->id; });
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  out.reserve(cb.found.size());
  for (ColliderEntry* c : cb.found) out.push_back(c->component);
  return out;
}

Vector3 Physics::Gravity() { return FromBt(World().gravity); }

// Updates the stored value, the Bullet world and then the bodies one by one. The loop skips empty
// slots, entries without a Bullet body and bodies that do not use gravity.
void Physics::SetGravity(Vector3 g) {
  WorldImpl& w = World();
  w.gravity = ToBt(g);
  w.world.setGravity(w.gravity);
  // Bullet only updates awake bodies; sleeping ones must get it too.
  for (auto& b : w.bodies)
    if (b && b->body && b->component->UseGravity()) b->body->setGravity(w.gravity);
}

float Physics::KillHeight() { return World().killHeight; }
void Physics::SetKillHeight(float y) { World().killHeight = y; }

bool Physics::QueriesHitTriggers() { return World().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool v) { World().queriesHitTriggers = v; }

// Layers run from 0 to 31, and a call outside that range does nothing. Both rows change together
// to keep the matrix symmetric: ignoring 8 and 9 clears bit 9 in row 8 and bit 8 in row 9.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  auto& m = World().layerMasks;
  if (ignore) {
    m[static_cast<size_t>(a)] &= ~(1u << b);
    m[static_cast<size_t>(b)] &= ~(1u << a);
  } else {
    m[static_cast<size_t>(a)] |= 1u << b;
    m[static_cast<size_t>(b)] |= 1u << a;
  }
}

// Reading row a is enough because the setters keep the rows symmetric. A layer out of range is
// reported as not ignored.
bool Physics::GetIgnoreLayerCollision(int a, int b) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return ((World().layerMasks[static_cast<size_t>(a)] >> b) & 1u) == 0;
}

// The loop tests the incoming masks while clearing bits in the stored copy, so the outcome does
// not depend on the order of the rows. If row 5 lacks bit 2, row 2 loses bit 5.
void Physics::SetLayerCollisionMatrix(const std::array<uint32_t, 32>& masks) {
  auto& m = World().layerMasks;
  m = masks;
  // Keep the matrix symmetric: a pair collides only when both rows say so.
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j)
      if (!((masks[static_cast<size_t>(j)] >> i) & 1u)) m[static_cast<size_t>(i)] &= ~(1u << j);
}

// Returns a copy, so edits take effect only when passed back through SetLayerCollisionMatrix.
std::array<uint32_t, 32> Physics::LayerCollisionMatrix() { return World().layerMasks; }
