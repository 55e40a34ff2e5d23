// Capsule-box contacts worked out in closed form against Bullet's general convex search (GJK,
// and EPA where the shapes overlap deeply) on the same poses. Bullet's search is exact for a
// segment and a box up to its own tolerance, so the closed form must report what it reports:
// the same bodies as the manifold's first and second, the same normal, the same distance and
// the same points. Where the nearest points form a stretch (a capsule lying flat along a
// face) the search picks any point of it: there only the distance and normal must agree, and
// both points must lie on the face. Where the cores overlap (the capsule sunk past its radius
// and the box's margin) EPA answers from a polytope inside the true shapes: its push can only
// be shorter than the least one, which the closed form finds exactly, and its normal is a few
// degrees off.

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "platform/physics/ClosedFormContacts.h"

namespace {

struct Reported {
  bool any = false;
  const btCollisionObject* first = nullptr;  // the manifold's first body
  btVector3 normal{0, 0, 0}, onA{0, 0, 0}, onB{0, 0, 0};
  btScalar distance = 0;
  int points = 0;
};

// One step of contact finding on a fresh pair, as the world's dispatcher does it.
Reported Collide(btCollisionDispatcher& dispatcher, const btCollisionObject& o0, const btCollisionObject& o1) {
  btCollisionObjectWrapper w0(nullptr, o0.getCollisionShape(), &o0, o0.getWorldTransform(), -1, -1);
  btCollisionObjectWrapper w1(nullptr, o1.getCollisionShape(), &o1, o1.getWorldTransform(), -1, -1);
  btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  btManifoldResult result(&w0, &w1);
  btDispatcherInfo info;
  algorithm->processCollision(&w0, &w1, info, &result);
  btManifoldArray manifolds;
  algorithm->getAllContactManifolds(manifolds);
  Reported r;
  for (int m = 0; m < manifolds.size(); ++m) {
    for (int i = 0; i < manifolds[m]->getNumContacts(); ++i) {
      const btManifoldPoint& p = manifolds[m]->getContactPoint(i);
      ++r.points;
      if (r.any && p.getDistance() >= r.distance) continue;
      r.any = true;
      r.first = manifolds[m]->getBody0();
      r.normal = p.m_normalWorldOnB;
      r.onA = p.m_positionWorldOnA;
      r.onB = p.m_positionWorldOnB;
      r.distance = p.getDistance();
    }
  }
  algorithm->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(algorithm);
  return r;
}

std::unique_ptr<btCapsuleShape> MakeCapsule(int axis, btScalar radius, btScalar height) {
  if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, height);
  if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, height);
  return std::make_unique<btCapsuleShape>(radius, height);
}

// The engine's box margin: 4 cm, never more than a fifth of the thinnest half size.
btScalar EngineMargin(const btVector3& half) {
  return std::min(btScalar(0.04), std::min(half.x(), std::min(half.y(), half.z())) * btScalar(0.2));
}

struct Pose {
  btVector3 half;
  btTransform box;
  int axis = 1;
  btScalar radius = 0.1f, height = 0.5f;
  btTransform capsule;
  bool flat = false;  // the nearest points form a stretch
};

class Pair {
 public:
  explicit Pair(const Pose& pose) : _box(pose.half), _capsuleShape(MakeCapsule(pose.axis, pose.radius, pose.height)) {
    _box.setMargin(EngineMargin(pose.half));
    _boxObject.setCollisionShape(&_box);
    _boxObject.setWorldTransform(pose.box);
    _capsuleObject.setCollisionShape(_capsuleShape.get());
    _capsuleObject.setWorldTransform(pose.capsule);
  }
  const btCollisionObject& Box() const { return _boxObject; }
  const btCollisionObject& Capsule() const { return _capsuleObject; }

 private:
  btBoxShape _box;
  std::unique_ptr<btCapsuleShape> _capsuleShape;
  btCollisionObject _boxObject, _capsuleObject;
};

btQuaternion RandomTurn(std::mt19937& rng) {
  std::normal_distribution<btScalar> n;
  btQuaternion q(n(rng), n(rng), n(rng), n(rng));
  return q.normalized();
}

std::string Describe(const Pose& p) {
  char text[256];
  const btQuaternion qb = p.box.getRotation(), qc = p.capsule.getRotation();
  std::snprintf(
      text, sizeof text,
      "box half (%.3f %.3f %.3f) turn (%.3f %.3f %.3f %.3f); capsule axis %d r %.3f h %.3f at (%.3f %.3f %.3f) "
      "turn (%.3f %.3f %.3f %.3f)",
      p.half.x(), p.half.y(), p.half.z(), qb.x(), qb.y(), qb.z(), qb.w(), p.axis, p.radius, p.height,
      p.capsule.getOrigin().x(), p.capsule.getOrigin().y(), p.capsule.getOrigin().z(), qc.x(), qc.y(), qc.z(), qc.w());
  return text;
}

class CapsuleBoxContacts : public ::testing::Test {
 protected:
  CapsuleBoxContacts() { RegisterClosedFormContacts(_closed); }

  // Compares the two answers for a pose, with the pair handed over in both orders. Where the
  // cores overlap the search's answer comes from EPA, which stops at a coarser tolerance.
  void Compare(const Pose& pose) {
    SCOPED_TRACE(Describe(pose));
    Pair pair(pose);
    for (bool boxFirst : {false, true}) {
      SCOPED_TRACE(boxFirst ? "box first" : "capsule first");
      const btCollisionObject& o0 = boxFirst ? pair.Box() : pair.Capsule();
      const btCollisionObject& o1 = boxFirst ? pair.Capsule() : pair.Box();
      const Reported gjk = Collide(_general, o0, o1);
      const Reported closed = Collide(_closed, o0, o1);
      if (!gjk.any && !closed.any) continue;
      if (!gjk.any || !closed.any) {
        // Only at the edge of reach may one report a point the other does not.
        EXPECT_NEAR(gjk.any ? gjk.distance : closed.distance, _reach(pair), 1e-4f)
            << "one reports a contact, the other none";
        continue;
      }
      const btScalar rounding = pose.radius + EngineMargin(pose.half);
      const bool cores = gjk.distance < -rounding + btScalar(1e-3);
      const btScalar tolerance = cores ? btScalar(2e-3) : btScalar(1e-4);
      // EPA's normal is that of a face of its polytope, a few degrees off the true one.
      const btScalar turn = cores ? btScalar(1e-2) : btScalar(1e-4);
      (cores ? worstDeep : worst) = std::max(cores ? worstDeep : worst, btFabs(closed.distance - gjk.distance));
      EXPECT_EQ(closed.points, 1);
      EXPECT_EQ(closed.first, gjk.first);
      EXPECT_NEAR(closed.distance, gjk.distance, tolerance);
      EXPECT_GT(closed.normal.dot(gjk.normal), 1 - turn)
          << "distance " << closed.distance << " against " << gjk.distance << "; normal (" << closed.normal.x() << " "
          << closed.normal.y() << " " << closed.normal.z() << ") against (" << gjk.normal.x() << " " << gjk.normal.y()
          << " " << gjk.normal.z() << ")";
      if (cores) {
        // EPA's push can only be shorter than the least one.
        EXPECT_LE(closed.distance, gjk.distance + btScalar(1e-5)) << "a shorter push than EPA's";
      }
      // Where the cores overlap EPA's points are those of its polytope, too: they are held
      // to the same depth along the normal only.
      if (pose.flat || cores) {
        EXPECT_NEAR((closed.onB - gjk.onB).dot(gjk.normal), 0, tolerance);
      } else {
        EXPECT_LT((closed.onB - gjk.onB).length(), tolerance * 10);
        EXPECT_LT((closed.onA - gjk.onA).length(), tolerance * 10);
      }
    }
  }

  btScalar worst = 0, worstDeep = 0;

 private:
  static btScalar _reach(const Pair& pair) {
    return std::min(pair.Box().getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
                    pair.Capsule().getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold));
  }

  btDefaultCollisionConfiguration _config;
  btCollisionDispatcher _general{&_config};
  btCollisionDispatcher _closed{&_config};
};

// Random poses near the box: apart within reach, touching, sunk up to the radius, and sunk
// past it (the cores overlap and the search falls back to EPA).
TEST_F(CapsuleBoxContacts, AgreeWithTheGeneralSearchOnRandomPoses) {
  struct Band {
    const char* name;
    btScalar from, to;  // a point of the capsule's axis from the box's surface, in radii
  } bands[] = {
      {"apart", 1.0f, 1.1f},
      {"shallow", 0.3f, 1.0f},
      {"deep", -0.6f, 0.3f},
  };
  std::mt19937 rng(37);
  std::uniform_real_distribution<btScalar> unit(0, 1);
  for (const Band& band : bands) {
    SCOPED_TRACE(band.name);
    worst = worstDeep = 0;
    for (int i = 0; i < 400; ++i) {
      Pose p;
      p.half = btVector3(0.05f + unit(rng), 0.05f + unit(rng), 0.05f + unit(rng));
      p.box = btTransform(RandomTurn(rng), btVector3(unit(rng), unit(rng), unit(rng)) * 4 - btVector3(2, 2, 2));
      p.axis = static_cast<int>(unit(rng) * 3) % 3;
      p.radius = 0.03f + 0.3f * unit(rng);
      p.height = 0.05f + unit(rng);
      // A point on the box's surface, and the capsule's nearest point that far out along the
      // surface's outward direction there; the capsule is turned at random about it.
      btVector3 local(unit(rng) * 2 - 1, unit(rng) * 2 - 1, unit(rng) * 2 - 1);
      const int face = static_cast<int>(unit(rng) * 3) % 3;
      local[face] = local[face] < 0 ? -1 : 1;
      const btVector3 onSurface = local * p.half;
      btVector3 out(0, 0, 0);
      out[face] = local[face];
      const btScalar lift = band.from + (band.to - band.from) * unit(rng);
      const btQuaternion turn = RandomTurn(rng);
      btVector3 tip(0, 0, 0);
      tip[p.axis] = p.height * btScalar(0.5) * (unit(rng) * 2 - 1);
      const btVector3 centre = onSurface + out * (lift * p.radius) - btMatrix3x3(turn) * tip;
      p.capsule = p.box * btTransform(turn, centre);
      Compare(p);
      if (HasFailure()) return;
    }
    std::printf("%s: worst distance difference %.2e m, %.2e m where the cores overlap\n", band.name,
                static_cast<double>(worst), static_cast<double>(worstDeep));
  }
}

// Posed by hand: standing on a face, lying along one (a stretch of nearest points), across an
// edge, on a corner, and pushed through a thin box.
TEST_F(CapsuleBoxContacts, AgreeWithTheGeneralSearchOnPlacedPoses) {
  struct Case {
    const char* name;
    btVector3 half;
    int axis;
    btVector3 at;  // capsule centre, box at the origin
    btVector3 turnAxis;
    btScalar degrees;  // capsule turn
    bool flat;
  } cases[] = {
      // Radius 0.1, segment 0.6; the box's top is at its half height.
      {"standing", {1, 0.5f, 1}, 1, {0.2f, 0.89f, 0.1f}, {1, 0, 0}, 0, false},
      {"standing tilted", {1, 0.5f, 1}, 1, {0, 0.87f, 0}, {0, 0, 1}, 20, false},
      {"lying along a face", {1, 0.5f, 1}, 0, {0.1f, 0.595f, 0.3f}, {1, 0, 0}, 0, true},
      {"lying over an edge, tipped", {1, 0.5f, 1}, 0, {1, 0.595f, 0}, {0, 0, 1}, 5, false},
      {"lying along an edge", {1, 0.5f, 1}, 2, {1.05f, 0.55f, 0}, {0, 1, 0}, 0, true},
      {"standing on a corner", {0.5f, 0.5f, 0.5f}, 1, {0.5f, 0.89f, 0.5f}, {1, 0, 0}, 0, false},
      {"through a thin box", {1, 0.05f, 1}, 1, {0.3f, 0.1f, 0.2f}, {1, 0, 0}, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pose p;
    p.half = c.half;
    p.box = btTransform::getIdentity();
    p.axis = c.axis;
    p.radius = 0.1f;
    p.height = 0.6f;
    p.capsule = btTransform(btQuaternion(c.turnAxis.normalized(), c.degrees * SIMD_RADS_PER_DEG), c.at);
    p.flat = c.flat;
    Compare(p);
  }
}

}  // namespace
