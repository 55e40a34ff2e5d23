// Contacts between a capsule and a box in closed form, for Bullet's dispatcher: an enemy's
// body on the ground and a limb on a crate are the most common pairs in a level, and Bullet
// would otherwise run its general convex search (GJK, and EPA when they overlap deeply) for
// each of them every step.
//
// The answer is the one that search gives, found directly. Bullet's box is its core (the
// half extents less the margin) rounded by the margin, and its capsule is a segment rounded
// by the radius, so the contact is that of the segment with the core box, rounded by radius
// plus margin. Apart, it is the segment's point nearest the core: in the box's frame the
// squared distance from a point of the segment to the box is a sum of per-axis terms, each
// zero inside the slab and quadratic outside it; along the segment it is piecewise
// quadratic, broken where the segment crosses a slab's face, and the least of the pieces'
// minima is the nearest point. Overlapping, it is the least push that parts the segment from
// the core: the box less the segment is a solid with faces across the box's three axes and
// across the segment's direction crossed with each, so the least of the overlaps along those
// six axes is the push.
//
// One point per step, as the general search reports it: the persistent manifold gathers a
// resting capsule's points over the steps. The manifold holds the two bodies in the order the
// dispatcher hands them, as Bullet's own convex pair does, so that which body the solver
// treats first, and the signs of normals, stay as they were.

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <array>

#include "platform/physics/PhysicsInternal.h"

namespace physics_detail {

namespace {

struct Segment {
  btVector3 a, d;  // from a to a + d, in the box's frame
  btVector3 At(btScalar t) const { return a + d * t; }
};

btScalar OutsideSq(const btVector3& p, const btVector3& h) {
  btScalar s = 0;
  for (int i = 0; i < 3; ++i) {
    btScalar e = btFabs(p[i]) - h[i];
    if (e > 0) s += e * e;
  }
  return s;
}

btVector3 Clamp(const btVector3& p, const btVector3& h) {
  return btVector3(btClamped(p.x(), -h.x(), h.x()), btClamped(p.y(), -h.y(), h.y()), btClamped(p.z(), -h.z(), h.z()));
}

// The point of the segment nearest the box: its parameter and squared distance.
btScalar Nearest(const Segment& s, const btVector3& h, btScalar& best) {
  std::array<btScalar, 8> cuts{};
  int n = 0;
  cuts[n++] = 0;
  for (int i = 0; i < 3; ++i) {
    if (btFabs(s.d[i]) < SIMD_EPSILON) continue;
    for (btScalar face : {-h[i], h[i]}) {
      btScalar t = (face - s.a[i]) / s.d[i];
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  }
  cuts[n++] = 1;
  for (int i = 1; i < n; ++i)  // at most eight: an insertion sort
    for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
  best = 0;
  btScalar least = OutsideSq(s.a, h);
  for (int k = 0; k + 1 < n; ++k) {
    btScalar t0 = cuts[k], t1 = cuts[k + 1];
    if (t1 <= t0) continue;
    // On this piece each axis is inside its slab or beyond one face throughout.
    btVector3 mid = s.At((t0 + t1) * btScalar(0.5));
    btScalar a2 = 0, b = 0;
    for (int i = 0; i < 3; ++i) {
      if (btFabs(mid[i]) <= h[i]) continue;
      btScalar face = mid[i] > 0 ? h[i] : -h[i];
      a2 += s.d[i] * s.d[i];
      b += s.d[i] * (s.a[i] - face);
    }
    btScalar t = a2 > SIMD_EPSILON ? btClamped(-b / a2, t0, t1) : t0;
    btScalar f = OutsideSq(s.At(t), h);
    if (f < least) {
      least = f;
      best = t;
    }
  }
  btScalar f1 = OutsideSq(s.At(1), h);
  if (f1 < least) {
    least = f1;
    best = 1;
  }
  return least;
}

// A contact in the box's frame: the normal from the box to the capsule, the point on the
// box's rounded surface and the signed distance between the surfaces.
struct Contact {
  btVector3 normal{0, 1, 0};
  btVector3 onBox{0, 0, 0};
  btScalar distance = 0;
};

// The segment reaches into the core box of half size `h`, rounded by `margin`: the least
// push that parts them (see the top), without the capsule's radius.
Contact Push(const Segment& s, const btVector3& h, btScalar margin) {
  const btVector3 c = s.At(btScalar(0.5));
  btScalar least = BT_LARGE_FLOAT;
  btVector3 axis(0, 1, 0);
  int edgeOf = -1;  // the box axis whose cross with the segment gave the push, or -1
  auto consider = [&](btVector3 n, int edge) {
    const btScalar len = n.length();
    if (len < btScalar(1e-6)) return;
    n /= len;
    const btScalar overlap = h.dot(n.absolute()) + btFabs(s.d.dot(n)) * btScalar(0.5) - btFabs(c.dot(n));
    if (overlap < least) {
      least = overlap;
      axis = c.dot(n) < 0 ? -n : n;
      edgeOf = edge;
    }
  };
  for (int i = 0; i < 3; ++i) {
    btVector3 e(0, 0, 0);
    e[i] = 1;
    consider(e, -1);
  }
  for (int i = 0; i < 3; ++i) {
    btVector3 e(0, 0, 0);
    e[i] = 1;
    consider(s.d.cross(e), i);
  }
  // The segment's point deepest along the push.
  btVector3 deepest;
  if (edgeOf >= 0) {
    // Across an edge: the segment's point nearest the box's edge along that axis on the
    // pushed side.
    btVector3 e0(0, 0, 0), u(0, 0, 0);
    for (int j = 0; j < 3; ++j) e0[j] = j == edgeOf ? btScalar(0) : (axis[j] < 0 ? -h[j] : h[j]);
    u[edgeOf] = 1;
    const btScalar dd = s.d.dot(s.d), du = s.d[edgeOf], denom = dd - du * du;
    const btVector3 w = s.a - e0;
    btScalar t = denom > SIMD_EPSILON ? (du * w[edgeOf] - s.d.dot(w)) / denom : btScalar(0.5);
    deepest = s.At(btClamped(t, btScalar(0), btScalar(1)));
  } else {
    const btScalar along = s.d.dot(axis);
    deepest = btFabs(along) < btScalar(1e-6) ? c : along > 0 ? s.a : s.At(1);
  }
  Contact k;
  k.normal = axis;
  k.onBox = deepest + axis * (least + margin);
  k.distance = -least - margin;
  return k;
}

// The contact of the segment, rounded by `radius`, with the core box of half size `h`
// rounded by `margin`; false when the two are farther apart than `reach`.
bool Touch(const Segment& s, const btVector3& h, btScalar margin, btScalar radius, btScalar reach, Contact& k) {
  btScalar t = 0;
  const btScalar least = Nearest(s, h, t);
  if (least <= SIMD_EPSILON * SIMD_EPSILON) {
    k = Push(s, h, margin);
    k.distance -= radius;
    return true;
  }
  const btVector3 p = s.At(t);
  const btVector3 q = Clamp(p, h);
  const btVector3 v = p - q;
  const btScalar len = v.length();
  k.distance = len - radius - margin;
  if (k.distance > reach) return false;
  k.normal = v / len;
  k.onBox = q + k.normal * margin;
  return true;
}

class CapsuleBoxAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                      const btCollisionObjectWrapper* w1, bool boxFirst)
      : btActivatingCollisionAlgorithm(ci, w0, w1), _boxFirst(boxFirst) {
    const btCollisionObject* o0 = w0->getCollisionObject();
    const btCollisionObject* o1 = w1->getCollisionObject();
    if (m_dispatcher->needsCollision(o0, o1)) _manifold = m_dispatcher->getNewManifold(o0, o1);
  }
  ~CapsuleBoxAlgorithm() override {
    if (_manifold) m_dispatcher->releaseManifold(_manifold);
  }

  void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1, const btDispatcherInfo&,
                        btManifoldResult* out) override {
    if (!_manifold) return;
    const btCollisionObjectWrapper* cw = _boxFirst ? w1 : w0;
    const btCollisionObjectWrapper* bw = _boxFirst ? w0 : w1;
    const auto* capsule = static_cast<const btCapsuleShape*>(cw->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(bw->getCollisionShape());
    out->setPersistentManifold(_manifold);

    const btTransform& boxPose = bw->getWorldTransform();
    const btTransform& capPose = cw->getWorldTransform();
    btVector3 axis(0, 0, 0);
    axis[capsule->getUpAxis()] = capsule->getHalfHeight();
    const btVector3 top = boxPose.invXform(capPose * axis), bottom = boxPose.invXform(capPose * -axis);
    const Segment seg{top, bottom - top};
    Contact k;
    if (Touch(seg, box->getHalfExtentsWithoutMargin(), box->getMargin(), capsule->getRadius(),
              _manifold->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold, k)) {
      const btVector3 normal = boxPose.getBasis() * k.normal;
      const btVector3 onBox = boxPose * k.onBox;
      // The manifold's second body carries the point, and the normal points from it to the
      // first.
      if (_boxFirst)
        out->addContactPoint(-normal, onBox + normal * k.distance, k.distance);
      else
        out->addContactPoint(normal, onBox, k.distance);
    }
    if (_manifold->getNumContacts()) out->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;  // fast bodies are swept by the world's own sphere casts
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (_manifold) manifolds.push_back(_manifold);
  }

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
      void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
      return new (mem) CapsuleBoxAlgorithm(ci, w0, w1, m_swapped);
    }
  };

 private:
  btPersistentManifold* _manifold = nullptr;
  bool _boxFirst;
};

}  // namespace
}  // namespace physics_detail

void RegisterClosedFormContacts(btCollisionDispatcher& dispatcher) {
  using physics_detail::CapsuleBoxAlgorithm;
  static CapsuleBoxAlgorithm::CreateFunc capsuleBox;
  static CapsuleBoxAlgorithm::CreateFunc boxCapsule;
  boxCapsule.m_swapped = true;
  dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleBox);
  dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxCapsule);
}
