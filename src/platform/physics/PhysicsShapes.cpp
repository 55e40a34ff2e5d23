// Shapes and joints: the Bullet shape of each collider, the shape a body makes of its
// colliders, and the constraints of joints.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/render/Mesh.h"

namespace physics_detail {

namespace {
// Takes magnitudes, so a mirrored (negative) scale counts by its size: (1, 2, -3) gives 3.
float MaxAbs(Vector3 v) { return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z))); }

int HullPointBudget(const std::vector<btVector3>& pts) {
  if (pts.empty()) return kMaxHullPoints;
  btVector3 mn = pts[0], mx = pts[0];
  for (const btVector3& p : pts) {
    mn.setMin(p);
    mx.setMax(p);
  }
  btVector3 e = mx - mn;
  float size = std::max(e.x(), std::max(e.y(), e.z()));
  if (size < kSmallHullSize) return kSmallHullPoints;
  if (size < kMediumHullSize) return kMediumHullPoints;
  return kMaxHullPoints;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Bodies

void WorldImpl::RebuildBody(BodyEntry& b) {
  // A joint's frames are stored relative to the body frame, which moves with the principal
  // transform worked out below. The constraints are therefore dropped first and marked dirty, for
  // BuildJoint to make again from the new pose.
  b.shapeDirty = false;
  for (JointEntry* j : b.joints) {
    DropConstraint(*j);
    j->dirty = true;
  }
  btTransform objWorld = ObjectPose(b.transform);
  btCollisionShape* shape = &b.emptyShape;
  std::unique_ptr<btCompoundShape> compound;
  btTransform principal = btTransform::getIdentity();
  // A sole collider's shape is used directly, without a compound around it. The body frame is then
  // put at the collider's own pose, because the shape has no child transform to hold an offset.
  if (b.solids.size() == 1) {
    ColliderEntry* c = b.solids[0];
    // On the body's own object the offset is exact: a centred collider gives the identity.
    if (c->object == b.object)
      principal = btTransform(btQuaternion::getIdentity(),
                              ToBt(Vector3::Scale(c->component->Center(), b.transform->LossyScale())));
    else
      principal = objWorld.inverse() * ColliderPose(*c);
    shape = c->shape.get();
    c->childIndex = 0;
  } else if (b.solids.size() > 1) {
    // Centre of mass: the colliders' centres weighted by the volume of their boxes.
    btVector3 sum(0, 0, 0);
    btScalar total = 0;
    std::vector<btTransform> poses;
    poses.reserve(b.solids.size());
    for (ColliderEntry* c : b.solids) {
      btTransform p = ColliderPose(*c);
      poses.push_back(p);
      btVector3 mn, mx;
      // Measured in the shape's own frame, so turning a collider does not change its weight. A
      // 1x1x1 box at x = 0 and a 2x1x1 box at x = 3 weigh about 1 and 2, which puts the centre at
      // x = 2.
      c->shape->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 e = mx - mn;
      // The floor gives a flat collider some weight and keeps the total above zero for the
      // division below.
      btScalar w = std::max(e.x() * e.y() * e.z(), kMinVolume);
      sum += p.getOrigin() * w;
      total += w;
    }
    btVector3 com = sum / total;
    // The centre was summed in world space and is brought into the object's frame here. The
    // rotation stays the identity, so a compound body keeps the object's axes and only its origin
    // moves.
    principal = btTransform(btQuaternion::getIdentity(), objWorld.inverse() * com);
    btTransform bodyWorld = objWorld * principal;
    btTransform inv = bodyWorld.inverse();
    compound = std::make_unique<btCompoundShape>(b.solids.size() > kCompoundTreeAbove);
    for (size_t i = 0; i < b.solids.size(); ++i) {
      // Child poses are relative to the body frame at the centre of mass, not to the object. The
      // compound only points at the colliders' shapes, which stay owned by their entries and must
      // outlive their use here.
      compound->addChildShape(inv * poses[i], b.solids[i]->shape.get());
      // Children are added in the order of the solids, so the child number Bullet reports for a
      // contact is also an index into that list.
      b.solids[i]->childIndex = static_cast<int>(i);
    }
    shape = compound.get();
  }
  b.principal = principal;
  b.principalInv = principal.inverse();
  btTransform bodyWorld = objWorld * principal;
  if (!b.body) {
    // There is no motion state, so Bullet takes the starting pose from the info record. The
    // nonzero mass makes it set the body up as a dynamic one rather than a static one.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape, btVector3(1, 1, 1));
    info.m_startWorldTransform = bodyWorld;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b.node);
    b.body->setLinearVelocity(ToBt(b.component->Velocity()));
    b.body->setAngularVelocity(ToBt(b.component->AngularVelocity()));
  } else {
    b.body->setCollisionShape(shape);
    // Cached pairs hold collision algorithms chosen for the old shape's type, and
    // CapsuleBoxAlgorithm, for one, casts the shape without checking. Clearing them makes the
    // dispatcher choose again for the new shape.
    if (b.inWorld && b.body->getBroadphaseHandle())
      world.getPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(), &dispatcher);
  }
  // The old compound is freed only now, after the body has been pointed at its new shape; any
  // earlier and the body would hold a dangling pointer. With one collider or none this leaves the
  // member null.
  b.compound = std::move(compound);
  b.body->setWorldTransform(bodyWorld);
  // The interpolation pose is set along with the current one, so that it does not keep the place
  // the body had before the rebuild.
  b.body->setInterpolationWorldTransform(bodyWorld);
  // BuildJoint leaves a joint waiting until both its bodies have this flag.
  b.placed = true;
  ApplyBodySettings(b);
  // A body already in the world stays there and only needs its broadphase box fitted to the new
  // shape.
  if (b.inWorld)
    world.updateSingleAabb(b.body.get());
  else
    Place(b);
}

// ---------------------------------------------------------------------------------------------
// Joints

namespace {
// Builds a right-handed rotation whose first column is x and whose second is the part of y at
// right angles to it. With x = (1, 0, 0) and y = (1, 1, 0), the second column becomes (0, 1, 0)
// and the third (0, 0, 1). Neither input needs to be normalized.
btMatrix3x3 FrameBasis(Vector3 x, Vector3 y) {
  btVector3 bx = ToBt(x);
  // The limit is on the squared length, so vectors shorter than about 1e-6 count as zero.
  if (bx.length2() < 1e-12f) bx = btVector3(1, 0, 0);
  bx.normalize();
  btVector3 by = ToBt(y);
  by -= bx * bx.dot(by);
  // y was zero or parallel to x, so any perpendicular will do. Crossing with world X, or with
  // world Y when x already lies close to X, avoids a cross product near zero.
  if (by.length2() < 1e-12f) {
    by = btFabs(bx.x()) < 0.9f ? btVector3(1, 0, 0).cross(bx) : btVector3(0, 1, 0).cross(bx);
  }
  by.normalize();
  btVector3 bz = bx.cross(by);
  // The constructor takes its numbers row by row, so listing them this way makes each axis a
  // column.
  return btMatrix3x3(bx.x(), by.x(), bz.x(), bx.y(), by.y(), bz.y(), bx.z(), by.z(), bz.z());
}
}  // namespace

// Places one world-space frame at the anchor and expresses it in each body's frame, so the pose at
// the time of building becomes the joint's rest pose.
void WorldImpl::BuildJoint(JointEntry& j) {
  Joint* joint = j.component;
  RigidBody* own = joint->GetComponent<RigidBody>();
  BodyEntry* a = own ? own->Entry() : nullptr;
  RigidBody* other = joint->ConnectedBody();
  BodyEntry* b = other ? other->Entry() : nullptr;
  // Returning before the dirty flag is cleared keeps the joint due for another attempt. Having no
  // connected body is not a reason to wait: the joint is then tied to the world.
  if (!a || !a->placed || (other && (!b || !b->placed)) || a == b) return;  // waits for its bodies
  j.dirty = false;
  Transform* t = joint->GetTransform();
  btQuaternion rot = ToBt(t->Rotation());
  btVector3 anchor = ToBt(t->TransformPoint(joint->Anchor()));
  btTransform bodyA = BodyPose(*a);
  // With the identity here and Bullet's shared fixed body below, frame B is simply a world-space
  // frame.
  btTransform bodyB = b ? BodyPose(*b) : btTransform::getIdentity();
  btRigidBody& rbB = b ? *b->body : btTypedConstraint::getFixedBody();
  std::unique_ptr<btTypedConstraint> c;
  if (auto* cj = dynamic_cast<CharacterJoint*>(joint)) {
    float low = cj->LowTwistLimit(), high = cj->HighTwistLimit();
    if (high < low) std::swap(low, high);
    // Bullet's twist range is symmetric: turn frame A to the middle of the range.
    float mid = (low + high) * 0.5f * Mathf::Deg2Rad;
    btMatrix3x3 basis = btMatrix3x3(rot) * FrameBasis(cj->Axis(), cj->SwingAxis());
    btTransform frame(basis, anchor);
    // Multiplying on the right turns the frame about its own X axis, the twist axis. Limits of -20
    // and 70 degrees give a turn of 25 here and a half range of 45 below.
    btTransform frameA = bodyA.inverse() * frame * btTransform(btQuaternion(btVector3(1, 0, 0), mid));
    btTransform frameB = bodyB.inverse() * frame;
    auto cone = std::make_unique<btConeTwistConstraint>(*a->body, rbB, frameA, frameB);
    // The floor of 0.05 radians is about 2.9 degrees, so a joint with both twist limits at zero
    // can still turn that far either way.
    float twist = std::max((high - low) * 0.5f * Mathf::Deg2Rad, kMinJointSpan);
    float swing1 = std::max(std::fabs(cj->Swing1Limit()) * Mathf::Deg2Rad, kMinJointSpan);
    float swing2 = std::max(std::fabs(cj->Swing2Limit()) * Mathf::Deg2Rad, kMinJointSpan);
    // Span 1 turns about the frame's Z axis, span 2 about its Y axis (the swing axis).
    cone->setLimit(swing2, swing1, twist);
    c = std::move(cone);
  } else if (auto* hj = dynamic_cast<HingeJoint*>(joint)) {
    // Bullet hinges turn about the frames' Z axis.
    btMatrix3x3 axisX = FrameBasis(hj->Axis(), Vector3::up());
    // Columns (y, z, x) of the axis frame: z becomes the hinge axis.
    btMatrix3x3 frameZ(axisX[0][1], axisX[0][2], axisX[0][0], axisX[1][1], axisX[1][2], axisX[1][0], axisX[2][1],
                       axisX[2][2], axisX[2][0]);
    // The columns were cycled rather than swapped, which keeps the basis right-handed and so a
    // proper rotation. The joint's rotation then carries it from local to world space.
    btMatrix3x3 basis = btMatrix3x3(rot) * frameZ;
    btTransform frame(basis, anchor);
    btTransform frameA = bodyA.inverse() * frame;
    btTransform frameB = bodyB.inverse() * frame;
    auto hinge = std::make_unique<btHingeConstraint>(*a->body, rbB, frameA, frameB, false);
    if (hj->UseLimits()) {
      JointLimits l = hj->Limits();
      // Bullet treats a lower limit above the upper one as no limit at all, so limits given in
      // reverse are put in order first.
      hinge->setLimit(std::min(l.min, l.max) * Mathf::Deg2Rad, std::max(l.min, l.max) * Mathf::Deg2Rad);
    }
    c = std::move(hinge);
  } else {
    // The dirty flag is already cleared, so a joint of another type is left without a constraint
    // and joins no body's list.
    return;
  }
  j.a = a;
  j.b = b;
  j.constraint = std::move(c);
  placementDirty = true;  // it enters Bullet's list before the next step, if it can move
  // Both bodies list the joint, so that rebuilding either one drops the constraint and has it made
  // again.
  a->joints.push_back(&j);
  if (b) b->joints.push_back(&j);
}

// ---------------------------------------------------------------------------------------------
// Collider shapes

void WorldImpl::BuildShape(ColliderEntry& c) {
  // The order matters: the shape points at the mesh array, which in turn points into the vertex
  // and index vectors, so each goes before what it refers to.
  c.shape.reset();
  c.meshArray.reset();
  c.meshVertices.clear();
  c.meshIndices.clear();
  Vector3 s = c.transform->LossyScale();
  c.builtScale = s;
  // Sizes and radii use magnitudes, as a mirrored scale would make them negative. Mesh vertices
  // below use the signed scale instead, so that they are really mirrored.
  Vector3 as(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
  Collider* col = c.component;
  if (auto* box = dynamic_cast<BoxCollider*>(col)) {
    Vector3 size = Vector3::Scale(box->Size(), as);
    btVector3 half(std::max(size.x * 0.5f, kMinExtent), std::max(size.y * 0.5f, kMinExtent),
                   std::max(size.z * 0.5f, kMinExtent));
    auto shape = std::make_unique<btBoxShape>(half);
    btScalar minHalf = std::min(half.x(), std::min(half.y(), half.z()));
    // Setting the margin keeps the box's outer size, as Bullet shrinks the core to match. A
    // smallest half extent of 0.05 gives a margin of 0.01; from 0.2 upwards it is the full 0.04.
    shape->setMargin(std::min(kBoxMargin, minHalf * kBoxMarginFraction));
    c.shape = std::move(shape);
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(col)) {
    c.shape = std::make_unique<btSphereShape>(std::max(sphere->Radius() * MaxAbs(s), kMinExtent));
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(col)) {
    int dir = std::clamp(cap->Direction(), 0, 2);
    float axisScale = as[dir];
    // A capsule stays round, so the larger of the two cross scales widens it both ways.
    float radialScale = std::max(as[(dir + 1) % 3], as[(dir + 2) % 3]);
    float r = std::max(cap->Radius() * radialScale, kMinExtent);
    // Bullet's height is the distance between the centres of the end caps, so both radii come off.
    // Radius 0.5 and height 2, with the axis scaled by 2, give 4 - 1 = 3. A capsule shorter than
    // its two caps gets 0 and becomes a sphere.
    float h = std::max(cap->Height() * axisScale - 2 * r, 0.0f);
    if (dir == 0)
      c.shape = std::make_unique<btCapsuleShapeX>(r, h);
    else if (dir == 1)
      c.shape = std::make_unique<btCapsuleShape>(r, h);
    else
      c.shape = std::make_unique<btCapsuleShapeZ>(r, h);
  } else if (auto* mc = dynamic_cast<MeshCollider*>(col)) {
    const std::shared_ptr<Mesh>& mesh = mc->SharedMesh();
    // Returning here leaves the shape null, as do the other early exits of this branch that come
    // before a shape is made.
    if (!mesh || mesh->Vertices().empty()) return;
    if (int bad = mesh->FirstNonFiniteVertex(); bad >= 0) {
      const std::string file = mesh->AssetPath().empty() ? mesh->name : mesh->AssetPath();
      Log::Error(file + ": vertex " + std::to_string(bad) + " is not a finite point; '" + col->GetObject()->Path() +
                 "' gets no mesh collider");
      return;
    }
    const std::vector<Vector3>& verts = mesh->Vertices();
    // A solid collider on a body is always made a hull, even if not marked convex, because
    // Bullet's triangle mesh shape is meant for objects that do not move dynamically. A trigger
    // may still use triangles.
    bool onBody = c.owner && !c.trigger;
    // The triangles only for a triangle shape: a hull needs the points alone.
    std::vector<int> tris;
    if (!mc->Convex() && !onBody) tris = mesh->Triangles();
    // A mesh with vertices but fewer than three indices falls through to the hull.
    if (tris.size() >= 3) {
      c.meshVertices.reserve(verts.size() * 3);
      for (const Vector3& v : verts) {
        c.meshVertices.push_back(v.x * s.x);
        c.meshVertices.push_back(v.y * s.y);
        c.meshVertices.push_back(v.z * s.z);
      }
      for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        bool ok = true;
        // One bad index drops the whole triangle, since Bullet would use it to read vertices
        // without checking.
        for (int k = 0; k < 3; ++k) ok = ok && tris[i + k] >= 0 && tris[i + k] < static_cast<int>(verts.size());
        if (!ok) continue;
        for (int k = 0; k < 3; ++k) c.meshIndices.push_back(tris[i + k]);
      }
      // When every triangle was dropped there is no shape; the hull is not tried instead.
      if (c.meshIndices.empty()) return;
      // The array keeps pointers to these vectors, not copies, so neither may be resized while the
      // shape exists.
      c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(verts.size()), c.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
      c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
      return;
    }
    std::vector<btVector3> pts;
    pts.reserve(verts.size());
    for (const Vector3& v : verts) pts.emplace_back(v.x * s.x, v.y * s.y, v.z * s.z);
    pts = ReduceHullPoints(pts, HullPointBudget(pts));
    if (pts.empty()) return;
    // The hull shape copies the points, so the local vector may go. The stride is that of
    // btVector3, which carries a fourth, unused component.
    auto hull = std::make_unique<btConvexHullShape>(&pts[0].x(), static_cast<int>(pts.size()), sizeof(btVector3));
    btVector3 mn, mx;
    hull->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 e = mx - mn;
    hull->setMargin(std::min(kHullMargin, std::min(e.x(), std::min(e.y(), e.z())) * kHullMarginFraction));
    c.shape = std::move(hull);
  }
}

// ---------------------------------------------------------------------------------------------
// Hull points

namespace {
bool Finite(const btVector3& p) { return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()); }

// The distinct finite points, in first-seen order. Cut meshes repeat every vertex on each
// face that shares it, so most lookups are repeats: an open-addressed table answers them
// without sorting the whole list.
std::vector<btVector3> Distinct(const std::vector<btVector3>& points) {
  // A slot holds the point's bits, so that a lookup touches one place.
  struct Slot {
    // The origin's bits are all zero, so an empty slot needs a flag of its own to be told from it.
    uint32_t x = 0, y = 0, z = 0, used = 0;
  };
  // Once non-finite values are skipped and the sign of zero is folded, equal bits mean equal
  // floats, and points can be compared as integers.
  auto bitsOf = [](btScalar v) {
    const float f = static_cast<float>(v) + 0.0f;  // + 0 folds -0 into 0, which compare equal
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  // A power of two lets a mask replace the modulo, and at least twice the point count keeps half
  // the slots empty, so every probe ends. A hundred points get 256 slots.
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
    // Probing starts at the upper half of the mixed value and walks on, wrapping by the mask,
    // until it meets an empty slot (a new point) or the same point (a repeat).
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

// A list already within the limit comes back whole, including points inside the hull; only longer
// ones are thinned by direction.
std::vector<btVector3> ReduceHullPoints(const std::vector<btVector3>& points, int maxPoints) {
  std::vector<btVector3> pts = Distinct(points);
  if (static_cast<int>(pts.size()) <= maxPoints) return pts;
  // Keep the points farthest along a fixed, even spread of directions (a Fibonacci sphere),
  // which are on the hull; the spread keeps the shape's outline. Directions go in groups
  // held in local arrays, so that each point is compared along a whole group side by side.
  constexpr int kGroup = 16;
  // At least eight directions are tried even for a smaller limit, and the surplus is cut at the
  // end.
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
      // Heights are evenly spaced and stay off the poles: with 16 directions they run from 0.9375
      // down to -0.9375. The golden angle turns each direction away from the last.
      float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(dirs);
      // The clamp keeps rounding from handing the square root a negative number.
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
        // Minus one has every bit set, so the mask selects k when this point is farther and the
        // old index otherwise. It must be taken before the best value is updated. The strict
        // comparison lets the earlier point win a tie.
        const int better = -static_cast<int>(v > best[j]);
        best[j] = v > best[j] ? v : best[j];
        bestIndex[j] = (k & better) | (bestIndex[j] & ~better);
      }
    }
    keep.insert(keep.end(), bestIndex, bestIndex + kGroup);
  }
  // One point can win several directions, so repeats are removed and the result may fall short of
  // the limit. Sorting also returns the points to first-seen order.
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
  std::vector<btVector3> out;
  out.reserve(keep.size());
  for (int k : keep) out.push_back(pts[static_cast<size_t>(k)]);
  // This cuts only when the limit is below eight, as otherwise there are no more directions than
  // points allowed. The cut follows list order, not how far out a point lies.
  if (static_cast<int>(out.size()) > maxPoints) out.resize(static_cast<size_t>(maxPoints));
  return out;
}

}  // namespace physics_detail
