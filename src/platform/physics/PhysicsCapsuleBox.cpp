// Contacts between a capsule and a box in closed form, for Bullet's dispatcher: an enemy's
// body on the ground and a limb on a crate are the most common pairs in a level, and Bullet
// would otherwise run its general convex search (GJK and EPA) for each of them every step.
//
// The capsule is a segment with a radius. In the box's frame the squared distance from a
// point of the segment to the box is a sum of per-axis terms, each zero inside the slab and
// quadratic outside it; along the segment it is piecewise quadratic, with its pieces broken
// where the segment crosses a slab's face. The least of each piece's minima is the closest
// point. A segment that lies along the box's surface (a capsule lying on the ground) gets a
// contact at each end as well, so that it rests on two points instead of rocking on one. A
// segment that reaches into the box (deep, after a hard fall) is pushed out through the face
// nearest its deepest point.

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

// How a point inside the box leaves it soonest: the depth, the outward normal and the
// point on the face.
btScalar Exit(const btVector3& p, const btVector3& h, btVector3& normal, btVector3& onFace) {
  int axis = 0;
  btScalar depth = BT_LARGE_FLOAT;
  for (int i = 0; i < 3; ++i) {
    btScalar d = h[i] - btFabs(p[i]);
    if (d < depth) {
      depth = d;
      axis = i;
    }
  }
  normal.setZero();
  normal[axis] = p[axis] < 0 ? btScalar(-1) : btScalar(1);
  onFace = p;
  onFace[axis] = normal[axis] * h[axis];
  return depth;
}

class CapsuleBoxAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                      const btCollisionObjectWrapper* w1, bool swapped)
      : btActivatingCollisionAlgorithm(ci, w0, w1), _swapped(swapped) {
    const btCollisionObject* capsule = (swapped ? w1 : w0)->getCollisionObject();
    const btCollisionObject* box = (swapped ? w0 : w1)->getCollisionObject();
    if (m_dispatcher->needsCollision(capsule, box)) _manifold = m_dispatcher->getNewManifold(capsule, box);
  }
  ~CapsuleBoxAlgorithm() override {
    if (_manifold) m_dispatcher->releaseManifold(_manifold);
  }

  void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1, const btDispatcherInfo&,
                        btManifoldResult* out) override {
    if (!_manifold) return;
    const btCollisionObjectWrapper* cw = _swapped ? w1 : w0;
    const btCollisionObjectWrapper* bw = _swapped ? w0 : w1;
    const auto* capsule = static_cast<const btCapsuleShape*>(cw->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(bw->getCollisionShape());
    out->setPersistentManifold(_manifold);

    const btTransform& boxPose = bw->getWorldTransform();
    const btTransform& capPose = cw->getWorldTransform();
    btVector3 axis(0, 0, 0);
    axis[capsule->getUpAxis()] = capsule->getHalfHeight();
    const btVector3 top = boxPose.invXform(capPose * axis), bottom = boxPose.invXform(capPose * -axis);
    const Segment seg{top, bottom - top};
    const btVector3 h = box->getHalfExtentsWithMargin();
    const btScalar r = capsule->getRadius();
    const btScalar reach = _manifold->getContactBreakingThreshold();
    const btMatrix3x3& turn = boxPose.getBasis();

    // Normal from the box to the capsule, and the point on the box (the manifold's body B).
    auto add = [&](const btVector3& normal, const btVector3& onBox, btScalar distance) {
      out->addContactPoint(turn * normal, boxPose * onBox, distance);
    };
    auto addAt = [&](btScalar t) {
      btVector3 p = seg.At(t);
      btVector3 q(btClamped(p.x(), -h.x(), h.x()), btClamped(p.y(), -h.y(), h.y()), btClamped(p.z(), -h.z(), h.z()));
      btVector3 v = p - q;
      btScalar len = v.length();
      if (len < SIMD_EPSILON || len - r > reach) return;
      add(v / len, q, len - r);
    };

    btScalar t = 0;
    const btScalar least = Nearest(seg, h, t);
    if (least > SIMD_EPSILON * SIMD_EPSILON) {
      addAt(t);
      // Lying along the surface: both ends touch as closely.
      const btScalar close = least * btScalar(1.0001) + btScalar(1e-8);
      for (btScalar end : {btScalar(0), btScalar(1)})
        if (btFabs(end - t) > btScalar(1e-3) && OutsideSq(seg.At(end), h) <= close) addAt(end);
    } else {
      // The segment reaches into the box: out through the face nearest its deepest point,
      // among its ends and the middle of its part inside.
      btScalar t0 = 0, t1 = 1;
      for (int i = 0; i < 3; ++i) {
        if (btFabs(seg.d[i]) < SIMD_EPSILON) continue;
        btScalar u0 = (-h[i] - seg.a[i]) / seg.d[i], u1 = (h[i] - seg.a[i]) / seg.d[i];
        if (u0 > u1) std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
      }
      btScalar deepest = -BT_LARGE_FLOAT;
      btVector3 normal(0, 1, 0), onFace(0, 0, 0);
      for (btScalar u : {t0, t1, (t0 + t1) * btScalar(0.5), t}) {
        btVector3 n(0, 1, 0), f(0, 0, 0);
        btScalar d = Exit(seg.At(btClamped(u, btScalar(0), btScalar(1))), h, n, f);
        if (d > deepest) {
          deepest = d;
          normal = n;
          onFace = f;
        }
      }
      add(normal, onFace, -deepest - r);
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
  bool _swapped;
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
