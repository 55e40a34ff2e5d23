#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/data/ProjectSettings.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/render/Mesh.h"

namespace physics_detail {

namespace {
// A pair starts touching at zero separation; once touching it stays so within a small gap,
// so that a resting contact does not flicker with the solver's jitter. Points farther out
// are stale ones Bullet keeps until they pass its breaking threshold.
constexpr btScalar kTouchDistance = 0;
constexpr btScalar kStayDistance = 0.005f;
constexpr btScalar kLinearSleep = 0.25f;
constexpr btScalar kAngularSleep = 0.25f;

template <class T>
void EraseEntry(std::vector<std::unique_ptr<T>>& list, T* e) {
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == e; });
  if (it != list.end()) list.erase(it);
}

int Depth(const Transform* t) {
  int d = 0;
  for (const Transform* p = t->Parent(); p; p = p->Parent()) ++d;
  return d;
}

float MaxAbs(Vector3 v) { return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z))); }
}  // namespace

WorldImpl::WorldImpl() {
  layerMasks.fill(0xFFFFFFFFu);
  world.setGravity(gravity);
  world.setForceUpdateAllAabbs(false);
  world.getPairCache()->setOverlapFilterCallback(&filter);
  if (Engine::HasCurrent()) fixedDt = Engine::Current().TimeData().fixedDelta;
}

WorldImpl::~WorldImpl() {
  for (auto& j : joints) {
    DropConstraint(*j);
    if (j->component) j->component->SetEntry(nullptr);
  }
  for (auto& c : colliders) {
    if (c->object3d) world.removeCollisionObject(c->object3d.get());
    if (c->component) c->component->SetEntry(nullptr);
  }
  for (auto& b : bodies) {
    if (b->inWorld) world.removeRigidBody(b->body.get());
    if (b->component) b->component->SetEntry(nullptr);
  }
  joints.clear();
  bodies.clear();
  colliders.clear();
}

WorldImpl& World() { return Engine::Current().GetSystem<PhysicsWorld>().Impl(); }
WorldImpl* FindWorld() {
  if (!Engine::HasCurrent()) return nullptr;
  PhysicsWorld* w = Engine::Current().FindSystem<PhysicsWorld>();
  return w ? &w->Impl() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pair rules

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  return _world->PairWanted(a, b) && btCollisionDispatcher::needsCollision(a, b);
}

bool Dispatcher::needsResponse(const btCollisionObject* a, const btCollisionObject* b) {
  return btCollisionDispatcher::needsResponse(a, b) && _world->PairWanted(a, b);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const Node* a = NodeOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const Node* b = NodeOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (!a || !b) return true;
  if (a->body == b->body) return false;  // the same body, or two static objects
  return true;
}

bool WorldImpl::PairWanted(const btCollisionObject* oa, const btCollisionObject* ob) const {
  const Node* a = NodeOf(oa);
  const Node* b = NodeOf(ob);
  if (!a || !b) return true;
  if (a->body == b->body) return false;
  if (!a->collides || !b->collides) return false;
  if (!((layerMasks[a->layer] >> b->layer) & 1u)) return false;
  if (a->dynamic || b->dynamic) return true;
  // Between kinematic and static things only triggers report, and one side must be a body.
  return (a->trigger || b->trigger) && (a->body || b->body);
}

void WorldImpl::RefreshFlags(BodyEntry& b) {
  bool collides = b.component->DetectCollisions();
  bool dynamic = !b.component->IsKinematic();
  b.node.collides = collides && !b.solids.empty();
  b.node.dynamic = dynamic;
  for (ColliderEntry* c : b.triggers) {
    c->node.collides = collides;
    c->node.dynamic = dynamic;
  }
}

bool WorldImpl::ColliderVisible(const ColliderEntry* c, int layerMask, bool hitTriggers) const {
  if (c->trigger && !hitTriggers) return false;
  return ((static_cast<uint32_t>(layerMask) >> c->object->Layer()) & 1u) != 0;
}

ColliderEntry* WorldImpl::ResolveCollider(const Node* n, int childIndex) const {
  if (n->collider) return n->collider;
  const BodyEntry* b = n->body;
  if (!b || b->solids.empty()) return nullptr;
  if (childIndex >= 0 && childIndex < static_cast<int>(b->solids.size()))
    return b->solids[static_cast<size_t>(childIndex)];
  return b->solids[0];
}

btVector3 WorldImpl::VelocityOf(const Node* n) const {
  const BodyEntry* b = n->body;
  if (!b || !b->inWorld) return btVector3(0, 0, 0);
  if (b->body->isKinematicObject()) return b->body->getLinearVelocity();
  return b->preVelocity;
}

// ---------------------------------------------------------------------------------------------
// Poses

btTransform WorldImpl::ObjectPose(const Transform* t) const {
  return btTransform(ToBt(t->Rotation()), ToBt(t->Position()));
}

btTransform WorldImpl::ColliderPose(const ColliderEntry& c) const {
  return btTransform(ToBt(c.transform->Rotation()), ToBt(c.transform->TransformPoint(c.component->Center())));
}

float WorldImpl::DampingFor(float drag) const {
  // Bullet damps by (1 - d)^dt per step; match v / (1 + drag * dt) at the fixed step.
  if (drag <= 0) return 0;
  float dt = fixedDt > 0 ? fixedDt : 0.02f;
  float d = 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
  return std::clamp(d, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Structure

BodyEntry* WorldImpl::FindOwner(Collider* c) const {
  for (SceneObject* o = c->GetObject(); o; o = o->ParentObject()) {
    if (RigidBody* rb = o->GetComponent<RigidBody>())
      if (rb->Entry()) return rb->Entry();
  }
  return nullptr;
}

void WorldImpl::MarkSubtreeColliders(SceneObject* o) {
  std::vector<Collider*> found;
  o->GetComponentsInChildren<Collider>(found, true);
  for (Collider* c : found)
    if (ColliderEntry* e = c->Entry()) e->pendingResolve = true;
  structureDirty = true;
}

void WorldImpl::DetachCollider(ColliderEntry& c) {
  if (c.object3d) {
    world.removeCollisionObject(c.object3d.get());
    c.object3d.reset();
  }
  if (BodyEntry* b = c.owner) {
    auto& list = c.trigger ? b->triggers : b->solids;
    auto it = std::find(list.begin(), list.end(), &c);
    if (it != list.end()) list.erase(it);
    b->shapeDirty = true;
  }
  c.owner = nullptr;
  c.childIndex = -1;
}

void WorldImpl::ResolveCollider(ColliderEntry& c) {
  c.pendingResolve = false;
  DetachCollider(c);
  c.trigger = c.component->IsTrigger();
  c.owner = FindOwner(c.component);
  BuildShape(c);
  if (!c.shape) {
    c.owner = nullptr;
    return;
  }
  if (c.owner && !c.trigger) {
    c.owner->solids.push_back(&c);
    c.owner->shapeDirty = true;
    return;
  }
  c.object3d = std::make_unique<btCollisionObject>();
  c.object3d->setCollisionShape(c.shape.get());
  c.object3d->setWorldTransform(ColliderPose(c));
  c.node.body = c.owner;
  c.node.collider = &c;
  c.node.layer = static_cast<uint8_t>(c.object->Layer());
  c.node.trigger = c.trigger;
  c.node.collides = !c.owner || c.owner->component->DetectCollisions();
  c.node.dynamic = c.owner && !c.owner->component->IsKinematic();
  c.object3d->setUserPointer(&c.node);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (c.owner) {
    // Follows its body every step.
    flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object3d->setActivationState(DISABLE_DEACTIVATION);
    c.owner->triggers.push_back(&c);
  } else {
    // Static objects never move by themselves; awake bodies still test against them.
    c.object3d->setActivationState(ISLAND_SLEEPING);
  }
  c.object3d->setCollisionFlags(flags);
  world.addCollisionObject(c.object3d.get(), 1, -1);
}

void WorldImpl::AddBodyToWorld(BodyEntry& b) {
  world.addRigidBody(b.body.get(), 1, -1);
  b.inWorld = true;
}

void WorldImpl::RebuildBody(BodyEntry& b) {
  b.shapeDirty = false;
  for (JointEntry* j : b.joints) {
    DropConstraint(*j);
    j->dirty = true;
  }
  btTransform objWorld = ObjectPose(b.transform);
  btCollisionShape* shape = &b.emptyShape;
  std::unique_ptr<btCompoundShape> compound;
  btTransform principal = btTransform::getIdentity();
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
      c->shape->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 e = mx - mn;
      btScalar w = std::max(e.x() * e.y() * e.z(), btScalar(1e-9));
      sum += p.getOrigin() * w;
      total += w;
    }
    btVector3 com = sum / total;
    principal = btTransform(btQuaternion::getIdentity(), objWorld.inverse() * com);
    btTransform bodyWorld = objWorld * principal;
    btTransform inv = bodyWorld.inverse();
    compound = std::make_unique<btCompoundShape>(b.solids.size() > 8);
    for (size_t i = 0; i < b.solids.size(); ++i) {
      compound->addChildShape(inv * poses[i], b.solids[i]->shape.get());
      b.solids[i]->childIndex = static_cast<int>(i);
    }
    shape = compound.get();
  }
  b.principal = principal;
  b.principalInv = principal.inverse();
  btTransform bodyWorld = objWorld * principal;
  if (!b.body) {
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape, btVector3(1, 1, 1));
    info.m_startWorldTransform = bodyWorld;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b.node);
    b.body->setLinearVelocity(ToBt(b.component->Velocity()));
    b.body->setAngularVelocity(ToBt(b.component->AngularVelocity()));
  } else {
    b.body->setCollisionShape(shape);
    if (b.inWorld && b.body->getBroadphaseHandle())
      world.getPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(), &dispatcher);
  }
  b.compound = std::move(compound);
  b.body->setWorldTransform(bodyWorld);
  b.body->setInterpolationWorldTransform(bodyWorld);
  ApplyBodySettings(b);
  if (!b.inWorld)
    AddBodyToWorld(b);
  else
    world.updateSingleAabb(b.body.get());
}

void WorldImpl::ApplyBodySettings(BodyEntry& b) {
  if (!b.body) return;
  // A body waiting for its shape may still point at a removed collider's: the rebuild at
  // the next sync applies everything.
  if (b.shapeDirty && b.inWorld) {
    structureDirty = true;
    return;
  }
  RigidBody* rb = b.component;
  btRigidBody* body = b.body.get();
  bool kinematic = rb->IsKinematic();
  int flags = body->getCollisionFlags();
  if (kinematic) {
    body->setMassProps(0, btVector3(0, 0, 0));
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    btScalar mass = std::max(rb->Mass(), 1e-6f);
    btVector3 inertia(mass, mass, mass);
    if (body->getCollisionShape() != &b.emptyShape) body->getCollisionShape()->calculateLocalInertia(mass, inertia);
    body->setMassProps(mass, inertia);
    flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (body->getActivationState() == DISABLE_DEACTIVATION) body->forceActivationState(ACTIVE_TAG);
    body->activate(true);
  }
  // Kinematic or not, every body stays among the world's moving bodies, so that switching
  // in place keeps it integrated.
  flags &= ~btCollisionObject::CF_STATIC_OBJECT;
  body->setCollisionFlags(flags);
  body->updateInertiaTensor();
  if (rb->UseGravity()) {
    body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(gravity);
  } else {
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(btVector3(0, 0, 0));
  }
  body->setDamping(DampingFor(rb->Drag()), DampingFor(rb->AngularDrag()));
  RigidbodyConstraints c = rb->Constraints();
  body->setLinearFactor(btVector3(HasFlag(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                                  HasFlag(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                                  HasFlag(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1));
  body->setAngularFactor(btVector3(HasFlag(c, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                                   HasFlag(c, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                                   HasFlag(c, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1));
  // The solver respects the factors; velocities set directly must be masked here.
  body->setLinearVelocity(body->getLinearVelocity() * body->getLinearFactor());
  body->setAngularVelocity(body->getAngularVelocity() * body->getAngularFactor());
  // Fast bodies sweep a sphere of a fifth of their size; without a radius there is no sweep.
  btCollisionShape* shape = body->getCollisionShape();
  if (shape->isConvex()) {
    btVector3 mn, mx;
    shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 e = mx - mn;
    btScalar size = std::min(e.x(), std::min(e.y(), e.z()));
    body->setCcdMotionThreshold(size * 0.2f);
    body->setCcdSweptSphereRadius(size * 0.2f);
  } else {
    body->setCcdMotionThreshold(0);
    body->setCcdSweptSphereRadius(0);
  }
  body->setSleepingThresholds(kLinearSleep, kAngularSleep);
  RefreshFlags(b);
}

void WorldImpl::DropConstraint(JointEntry& j) {
  if (!j.constraint) return;
  world.removeConstraint(j.constraint.get());
  j.constraint.reset();
  for (BodyEntry* e : {j.a, j.b}) {
    if (!e) continue;
    auto it = std::find(e->joints.begin(), e->joints.end(), &j);
    if (it != e->joints.end()) e->joints.erase(it);
  }
  j.a = j.b = nullptr;
}

static btMatrix3x3 FrameBasis(Vector3 x, Vector3 y) {
  btVector3 bx = ToBt(x);
  if (bx.length2() < 1e-12f) bx = btVector3(1, 0, 0);
  bx.normalize();
  btVector3 by = ToBt(y);
  by -= bx * bx.dot(by);
  if (by.length2() < 1e-12f) {
    by = btFabs(bx.x()) < 0.9f ? btVector3(1, 0, 0).cross(bx) : btVector3(0, 1, 0).cross(bx);
  }
  by.normalize();
  btVector3 bz = bx.cross(by);
  return btMatrix3x3(bx.x(), by.x(), bz.x(), bx.y(), by.y(), bz.y(), bx.z(), by.z(), bz.z());
}

void WorldImpl::BuildJoint(JointEntry& j) {
  Joint* joint = j.component;
  RigidBody* own = joint->GetComponent<RigidBody>();
  BodyEntry* a = own ? own->Entry() : nullptr;
  RigidBody* other = joint->ConnectedBody();
  BodyEntry* b = other ? other->Entry() : nullptr;
  if (!a || !a->inWorld || (other && (!b || !b->inWorld)) || a == b) return;  // waits for its bodies
  j.dirty = false;
  Transform* t = joint->GetTransform();
  btQuaternion rot = ToBt(t->Rotation());
  btVector3 anchor = ToBt(t->TransformPoint(joint->Anchor()));
  btTransform bodyA = a->body->getWorldTransform();
  btTransform bodyB = b ? b->body->getWorldTransform() : btTransform::getIdentity();
  btRigidBody& rbB = b ? *b->body : btTypedConstraint::getFixedBody();
  std::unique_ptr<btTypedConstraint> c;
  if (auto* cj = dynamic_cast<CharacterJoint*>(joint)) {
    float low = cj->LowTwistLimit(), high = cj->HighTwistLimit();
    if (high < low) std::swap(low, high);
    // Bullet's twist range is symmetric: turn frame A to the middle of the range.
    float mid = (low + high) * 0.5f * Mathf::Deg2Rad;
    btMatrix3x3 basis = btMatrix3x3(rot) * FrameBasis(cj->Axis(), cj->SwingAxis());
    btTransform frame(basis, anchor);
    btTransform frameA = bodyA.inverse() * frame * btTransform(btQuaternion(btVector3(1, 0, 0), mid));
    btTransform frameB = bodyB.inverse() * frame;
    auto cone = std::make_unique<btConeTwistConstraint>(*a->body, rbB, frameA, frameB);
    const float minSpan = 0.05f;
    float twist = std::max((high - low) * 0.5f * Mathf::Deg2Rad, minSpan);
    float swing1 = std::max(std::fabs(cj->Swing1Limit()) * Mathf::Deg2Rad, minSpan);
    float swing2 = std::max(std::fabs(cj->Swing2Limit()) * Mathf::Deg2Rad, minSpan);
    // Span 1 turns about the frame's Z axis, span 2 about its Y axis (the swing axis).
    cone->setLimit(swing2, swing1, twist);
    c = std::move(cone);
  } else if (auto* hj = dynamic_cast<HingeJoint*>(joint)) {
    // Bullet hinges turn about the frames' Z axis.
    btMatrix3x3 axisX = FrameBasis(hj->Axis(), Vector3::up());
    // Columns (y, z, x) of the axis frame: z becomes the hinge axis.
    btMatrix3x3 frameZ(axisX[0][1], axisX[0][2], axisX[0][0], axisX[1][1], axisX[1][2], axisX[1][0], axisX[2][1],
                       axisX[2][2], axisX[2][0]);
    btMatrix3x3 basis = btMatrix3x3(rot) * frameZ;
    btTransform frame(basis, anchor);
    btTransform frameA = bodyA.inverse() * frame;
    btTransform frameB = bodyB.inverse() * frame;
    auto hinge = std::make_unique<btHingeConstraint>(*a->body, rbB, frameA, frameB, false);
    if (hj->UseLimits()) {
      JointLimits l = hj->Limits();
      hinge->setLimit(std::min(l.min, l.max) * Mathf::Deg2Rad, std::max(l.min, l.max) * Mathf::Deg2Rad);
    }
    c = std::move(hinge);
  } else {
    return;
  }
  j.a = a;
  j.b = b;
  j.constraint = std::move(c);
  world.addConstraint(j.constraint.get(), !joint->EnableCollision());
  a->joints.push_back(&j);
  if (b) b->joints.push_back(&j);
}

void WorldImpl::BuildShape(ColliderEntry& c) {
  c.shape.reset();
  c.meshArray.reset();
  c.meshVertices.clear();
  c.meshIndices.clear();
  Vector3 s = c.transform->LossyScale();
  c.builtScale = s;
  Vector3 as(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
  Collider* col = c.component;
  if (auto* box = dynamic_cast<BoxCollider*>(col)) {
    Vector3 size = Vector3::Scale(box->Size(), as);
    btVector3 half(std::max(size.x * 0.5f, 1e-4f), std::max(size.y * 0.5f, 1e-4f), std::max(size.z * 0.5f, 1e-4f));
    auto shape = std::make_unique<btBoxShape>(half);
    btScalar minHalf = std::min(half.x(), std::min(half.y(), half.z()));
    shape->setMargin(std::min(btScalar(0.04), minHalf * 0.2f));
    c.shape = std::move(shape);
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(col)) {
    c.shape = std::make_unique<btSphereShape>(std::max(sphere->Radius() * MaxAbs(s), 1e-4f));
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(col)) {
    int dir = std::clamp(cap->Direction(), 0, 2);
    float axisScale = as[dir];
    float radialScale = std::max(as[(dir + 1) % 3], as[(dir + 2) % 3]);
    float r = std::max(cap->Radius() * radialScale, 1e-4f);
    float h = std::max(cap->Height() * axisScale - 2 * r, 0.0f);
    if (dir == 0)
      c.shape = std::make_unique<btCapsuleShapeX>(r, h);
    else if (dir == 1)
      c.shape = std::make_unique<btCapsuleShape>(r, h);
    else
      c.shape = std::make_unique<btCapsuleShapeZ>(r, h);
  } else if (auto* mc = dynamic_cast<MeshCollider*>(col)) {
    const std::shared_ptr<Mesh>& mesh = mc->SharedMesh();
    if (!mesh || mesh->Vertices().empty()) return;
    const std::vector<Vector3>& verts = mesh->Vertices();
    bool onBody = c.owner && !c.trigger;
    // The triangles only for a triangle shape: a hull needs the points alone.
    std::vector<int> tris;
    if (!mc->Convex() && !onBody) tris = mesh->Triangles();
    if (tris.size() >= 3) {
      c.meshVertices.reserve(verts.size() * 3);
      for (const Vector3& v : verts) {
        c.meshVertices.push_back(v.x * s.x);
        c.meshVertices.push_back(v.y * s.y);
        c.meshVertices.push_back(v.z * s.z);
      }
      for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        bool ok = true;
        for (int k = 0; k < 3; ++k) ok = ok && tris[i + k] >= 0 && tris[i + k] < static_cast<int>(verts.size());
        if (!ok) continue;
        for (int k = 0; k < 3; ++k) c.meshIndices.push_back(tris[i + k]);
      }
      if (c.meshIndices.empty()) return;
      c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(verts.size()), c.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
      c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
      return;
    }
    std::vector<btVector3> pts;
    pts.reserve(verts.size());
    for (const Vector3& v : verts) pts.emplace_back(v.x * s.x, v.y * s.y, v.z * s.z);
    pts = ReduceHullPoints(pts, 64);
    if (pts.empty()) return;
    auto hull = std::make_unique<btConvexHullShape>(&pts[0].x(), static_cast<int>(pts.size()), sizeof(btVector3));
    btVector3 mn, mx;
    hull->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 e = mx - mn;
    hull->setMargin(std::min(btScalar(0.01), std::min(e.x(), std::min(e.y(), e.z())) * 0.1f));
    c.shape = std::move(hull);
  }
}

void WorldImpl::Sync() {
  if (!structureDirty) return;
  structureDirty = false;
  for (auto& c : colliders)
    if (c->pendingResolve) ResolveCollider(*c);
  for (auto& b : bodies)
    if (b->shapeDirty) RebuildBody(*b);
  for (auto& j : joints)
    if (j->dirty) BuildJoint(*j);
  if (orderDirty) {
    orderDirty = false;
    writeOrder.clear();
    for (auto& b : bodies) {
      b->depth = Depth(b->transform);
      writeOrder.push_back(b.get());
    }
    // Parents before children: a parent's write moves its children's world poses.
    std::stable_sort(writeOrder.begin(), writeOrder.end(),
                     [](BodyEntry* x, BodyEntry* y) { return x->depth < y->depth; });
  }
}

void WorldImpl::EndTouchesOf(ColliderEntry* c) {
  size_t w = 0;
  for (size_t r = 0; r < touching.size(); ++r) {
    Touch& t = touching[r];
    if (t.a == c || t.b == c) {
      pending.push_back(MakeEvent(t.trigger ? PendingEvent::TriggerExit : PendingEvent::ContactEnd, t.a, t.b, nullptr,
                                  false, btVector3(0, 0, 0), btVector3(0, 0, 0), t.episode));
      continue;
    }
    touching[w++] = t;
  }
  touching.resize(w);
}

// ---------------------------------------------------------------------------------------------
// Step

void WorldImpl::PreStep(float dt) {
  // Scale changes rebuild shapes; poses changed by game code move what they carry.
  for (auto& c : colliders) {
    if (c->owner || !c->object3d || !c->transform->HasChanged()) continue;
    if (c->transform->LossyScale() != c->builtScale) {
      c->pendingResolve = true;
      structureDirty = true;
      continue;
    }
    c->object3d->setWorldTransform(ColliderPose(*c));
    world.updateSingleAabb(c->object3d.get());
    c->transform->SetHasChanged(false);
  }
  for (auto& b : bodies) {
    if (!b->transform->HasChanged()) continue;
    for (ColliderEntry* c : b->solids)
      if (c->transform->LossyScale() != c->builtScale) {
        c->pendingResolve = true;
        structureDirty = true;
      }
  }
  Sync();
  for (auto& e : bodies) {
    BodyEntry& b = *e;
    if (!b.inWorld) continue;
    btRigidBody* body = b.body.get();
    Transform* t = b.transform;
    bool kinematic = body->isKinematicObject();
    if (t->HasChanged()) {
      btTransform w = ObjectPose(t) * b.principal;
      body->setWorldTransform(w);
      body->setInterpolationWorldTransform(w);
      if (!kinematic) body->activate();
      world.updateSingleAabb(body);
      t->SetHasChanged(false);
    }
    if (b.hasMove || b.hasRotate) {
      btTransform cur = body->getWorldTransform() * b.principalInv;
      btVector3 pos = b.hasMove ? ToBt(b.moveTarget) : cur.getOrigin();
      btQuaternion rot = b.hasRotate ? ToBt(b.rotateTarget).normalized() : cur.getRotation();
      if (kinematic) {
        // Bullet derives the kinematic velocity from this pose and the previous one.
        body->setWorldTransform(btTransform(rot, pos) * b.principal);
        b.kinematicMoved = true;
      } else {
        b.driven = true;
        b.savedLinear = body->getLinearVelocity();
        b.savedAngular = body->getAngularVelocity();
        if (b.hasMove) {
          btVector3 target = (btTransform(rot, pos) * b.principal).getOrigin();
          body->setLinearVelocity((target - body->getWorldTransform().getOrigin()) / dt * body->getLinearFactor());
        }
        if (b.hasRotate) {
          btQuaternion delta = rot * cur.getRotation().inverse();
          if (delta.getW() < 0) delta = -delta;
          btVector3 axis = delta.getAxis();
          btScalar angle = delta.getAngle();
          body->setAngularVelocity(axis * (angle / dt) * body->getAngularFactor());
          b.drivenAngular = true;
        }
        body->activate();
      }
      b.hasMove = b.hasRotate = false;
    }
    b.activeBefore = body->isActive();
    b.preVelocity = body->getLinearVelocity();
    b.node.layer = static_cast<uint8_t>(b.object->Layer());
  }
  for (auto& c : colliders) {
    if (!c->object3d) continue;
    c->node.layer = static_cast<uint8_t>(c->object->Layer());
    if (c->owner) c->object3d->setWorldTransform(ColliderPose(*c));
  }
  for (auto& j : joints) {
    if (!j->constraint) continue;
    // Joints between bodies that cannot move do nothing; keep the solver out of them.
    bool movable = !j->a->body->isKinematicObject() || (j->b && !j->b->body->isKinematicObject());
    j->constraint->setEnabled(movable);
  }
}

void WorldImpl::PostStep() {
  for (BodyEntry* b : writeOrder) {
    if (!b->inWorld) continue;
    btRigidBody* body = b->body.get();
    bool write = body->isKinematicObject() ? b->kinematicMoved : (b->activeBefore || body->isActive());
    b->kinematicMoved = false;
    if (b->driven) {
      b->driven = false;
      body->setLinearVelocity(b->savedLinear);
      if (b->drivenAngular) body->setAngularVelocity(b->savedAngular);
      b->drivenAngular = false;
    }
    if (!write) continue;
    btTransform pose = body->getWorldTransform() * b->principalInv;
    b->transform->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
    b->transform->SetHasChanged(false);
  }
  CollectContacts();
  Dispatch();
}

PendingEvent WorldImpl::MakeEvent(PendingEvent::Kind kind, ColliderEntry* a, ColliderEntry* b,
                                  const btPersistentManifold* m, bool aIsBody0, btVector3 va, btVector3 vb,
                                  unsigned long long episode) const {
  PendingEvent e;
  e.kind = kind;
  e.episode = episode;
  e.colliderA = a->component;
  e.colliderB = b->component;
  auto receivers = [](ColliderEntry* c, Ref<SceneObject>* out) {
    out[0] = c->object;
    if (c->owner && c->owner->object != c->object) out[1] = c->owner->object;
  };
  receivers(a, e.receiversA);
  receivers(b, e.receiversB);
  if (kind == PendingEvent::TriggerEnter || kind == PendingEvent::TriggerExit) return e;
  auto describe = [](ColliderEntry* other, ColliderEntry* self, Collision& out) {
    out.collider = other->component;
    out.thisCollider = self->component;
    RigidBody* rb = other->owner ? other->owner->component : nullptr;
    out.rigidbody = rb;
    SceneObject* o = rb ? other->owner->object : other->object;
    out.object = o;
    out.transform = o->GetTransform();
  };
  describe(b, a, e.forA);
  describe(a, b, e.forB);
  e.forA.id = e.forB.id = episode;
  if (m) {
    for (int i = 0; i < m->getNumContacts(); ++i) {
      const btManifoldPoint& p = m->getContactPoint(i);
      if (p.getDistance() > kTouchDistance) continue;
      ContactPoint cp;
      cp.point = FromBt((p.m_positionWorldOnA + p.m_positionWorldOnB) * 0.5f);
      cp.separation = p.getDistance();
      // Bullet's normal points from the second object towards the first.
      Vector3 n = FromBt(p.m_normalWorldOnB);
      ContactPoint forA = cp, forB = cp;
      forA.normal = aIsBody0 ? n : -n;
      forB.normal = -forA.normal;
      e.forA.contacts.push_back(forA);
      e.forB.contacts.push_back(forB);
    }
    e.forA.relativeVelocity = FromBt(vb - va);
    e.forB.relativeVelocity = FromBt(va - vb);
  }
  return e;
}

void WorldImpl::CollectContacts() {
  nextTouching.clear();
  nextApproaching.clear();
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int count = m->getNumContacts();
    if (count == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const Node* n0 = NodeOf(o0);
    const Node* n1 = NodeOf(o1);
    if (!n0 || !n1 || !PairWanted(o0, o1)) continue;
    int best = 0;
    btScalar minD = m->getContactPoint(0).getDistance();
    for (int k = 1; k < count; ++k) {
      btScalar d = m->getContactPoint(k).getDistance();
      if (d < minD) {
        minD = d;
        best = k;
      }
    }
    const btManifoldPoint& p = m->getContactPoint(best);
    ColliderEntry* c0 = ResolveCollider(n0, p.m_index0);
    ColliderEntry* c1 = ResolveCollider(n1, p.m_index1);
    if (!c0 || !c1 || c0 == c1) continue;
    Touch t;
    t.key = PairKey(c0->id, c1->id);
    t.a = c0->id < c1->id ? c0 : c1;
    t.b = c0->id < c1->id ? c1 : c0;
    t.trigger = c0->trigger || c1->trigger;
    bool touches = minD <= kTouchDistance;
    if (!touches && minD <= kStayDistance) {
      auto it = std::lower_bound(touching.begin(), touching.end(), t.key,
                                 [](const Touch& x, uint64_t k) { return x.key < k; });
      touches = it != touching.end() && it->key == t.key;
    }
    if (touches) {
      t.manifold = m;
      nextTouching.push_back(t);
    } else {
      Approach ap;
      ap.key = PairKey(n0->id, n1->id);
      auto it = std::lower_bound(approaching.begin(), approaching.end(), ap.key,
                                 [](const Approach& x, uint64_t k) { return x.key < k; });
      if (it != approaching.end() && it->key == ap.key) {
        ap = *it;
      } else {
        btVector3 v0 = VelocityOf(n0), v1 = VelocityOf(n1);
        ap.va = n0->id < n1->id ? v0 : v1;
        ap.vb = n0->id < n1->id ? v1 : v0;
      }
      nextApproaching.push_back(ap);
    }
  }
  // Sort by key; of several manifolds of one pair the first after sorting stands for it.
  std::sort(nextTouching.begin(), nextTouching.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
  merged.clear();
  for (const Touch& t : nextTouching)
    if (merged.empty() || merged.back().key != t.key) merged.push_back(t);
  // Diff against the previous step.
  size_t pi = 0;
  std::vector<PendingEvent> begins, ends;
  for (size_t i = 0; i < merged.size(); ++i) {
    Touch& t = merged[i];
    while (pi < touching.size() && touching[pi].key < t.key) {
      Touch& old = touching[pi++];
      ends.push_back(MakeEvent(old.trigger ? PendingEvent::TriggerExit : PendingEvent::ContactEnd, old.a, old.b,
                               nullptr, false, btVector3(0, 0, 0), btVector3(0, 0, 0), old.episode));
    }
    if (pi < touching.size() && touching[pi].key == t.key && touching[pi].trigger == t.trigger) {
      t.episode = touching[pi++].episode;
      continue;
    }
    if (pi < touching.size() && touching[pi].key == t.key) {
      Touch& old = touching[pi++];
      ends.push_back(MakeEvent(old.trigger ? PendingEvent::TriggerExit : PendingEvent::ContactEnd, old.a, old.b,
                               nullptr, false, btVector3(0, 0, 0), btVector3(0, 0, 0), old.episode));
    }
    t.episode = nextEpisode++;
    if (t.trigger) {
      begins.push_back(MakeEvent(PendingEvent::TriggerEnter, t.a, t.b, nullptr, false, btVector3(0, 0, 0),
                                 btVector3(0, 0, 0), t.episode));
      continue;
    }
    // Velocities at impact: from before the approach began, else from before this step.
    const btPersistentManifold* m = t.manifold;
    const Node* n0 = NodeOf(m->getBody0());
    const Node* n1 = NodeOf(m->getBody1());
    btVector3 v0 = VelocityOf(n0), v1 = VelocityOf(n1);
    uint64_t okey = PairKey(n0->id, n1->id);
    auto it = std::lower_bound(approaching.begin(), approaching.end(), okey,
                               [](const Approach& x, uint64_t k) { return x.key < k; });
    if (it != approaching.end() && it->key == okey) {
      v0 = n0->id < n1->id ? it->va : it->vb;
      v1 = n0->id < n1->id ? it->vb : it->va;
    }
    bool aIs0 = ResolveCollider(n0, m->getContactPoint(0).m_index0) == t.a;
    begins.push_back(
        MakeEvent(PendingEvent::ContactBegin, t.a, t.b, m, aIs0, aIs0 ? v0 : v1, aIs0 ? v1 : v0, t.episode));
  }
  while (pi < touching.size()) {
    Touch& old = touching[pi++];
    ends.push_back(MakeEvent(old.trigger ? PendingEvent::TriggerExit : PendingEvent::ContactEnd, old.a, old.b, nullptr,
                             false, btVector3(0, 0, 0), btVector3(0, 0, 0), old.episode));
  }
  touching.swap(merged);
  std::sort(nextApproaching.begin(), nextApproaching.end(),
            [](const Approach& x, const Approach& y) { return x.key < y.key; });
  nextApproaching.erase(std::unique(nextApproaching.begin(), nextApproaching.end(),
                                    [](const Approach& x, const Approach& y) { return x.key == y.key; }),
                        nextApproaching.end());
  approaching.swap(nextApproaching);
  // Ends first, so that a pair that ended and began again in one step reads in order.
  for (auto& e : ends) pending.push_back(std::move(e));
  for (auto& e : begins) pending.push_back(std::move(e));
}

namespace {
template <class F>
void DeliverTo(const Ref<SceneObject>& target, bool requireActive, F&& call) {
  SceneObject* o = target.Get();
  if (!o || (requireActive && !o->ActiveInHierarchy())) return;
  std::vector<Ref<Behaviour>> list;
  for (auto& c : o->Components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) list.emplace_back(b);
  for (auto& r : list)
    if (Behaviour* b = r.Get()) call(b);
}
}  // namespace

void WorldImpl::Dispatch() {
  if (dispatching) return;  // a handler's removal queues its ends; the running loop takes them
  dispatching = true;
  // Handlers may destroy, deactivate or add things: each event is delivered from its own
  // record and every receiver is checked before it is called.
  std::vector<unsigned long long> suppressed;
  for (size_t i = 0; i < pending.size(); ++i) {
    PendingEvent e = std::move(pending[i]);
    // A party that left the world before its turn came never began; nor does it end.
    bool begin = e.kind == PendingEvent::ContactBegin || e.kind == PendingEvent::TriggerEnter;
    if (begin && (!e.colliderA || !e.colliderA->Entry() || !e.colliderB || !e.colliderB->Entry())) {
      suppressed.push_back(e.episode);
      continue;
    }
    if (!begin && std::find(suppressed.begin(), suppressed.end(), e.episode) != suppressed.end()) continue;
    for (int side = 0; side < 2; ++side) {
      Ref<SceneObject>* recv = side == 0 ? e.receiversA : e.receiversB;
      const Collision& rec = side == 0 ? e.forA : e.forB;
      const Ref<Collider>& other = side == 0 ? e.colliderB : e.colliderA;
      for (int r = 0; r < 2; ++r) {
        if (!recv[r]) continue;
        switch (e.kind) {
          case PendingEvent::ContactBegin:
            DeliverTo(recv[r], true, [&](Behaviour* b) { b->OnContactBegin(rec); });
            break;
          case PendingEvent::ContactEnd:
            DeliverTo(recv[r], false, [&](Behaviour* b) { b->OnContactEnd(rec); });
            break;
          case PendingEvent::TriggerEnter:
            DeliverTo(recv[r], true, [&](Behaviour* b) {
              if (Collider* c = other.Get()) b->OnTriggerEnter(c);
            });
            break;
          case PendingEvent::TriggerExit:
            DeliverTo(recv[r], false, [&](Behaviour* b) {
              if (Collider* c = other.Get()) b->OnTriggerExit(c);
            });
            break;
        }
      }
    }
  }
  pending.clear();
  dispatching = false;
}

}  // namespace physics_detail

using namespace physics_detail;

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<WorldImpl>()) {
  // The project's layer matrix and trigger setting; game code may change them afterwards.
  const ProjectSettings& settings = ProjectSettings::Current();
  std::array<uint32_t, 32> rows;
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = settings.collisionRows[i];
  _impl->layerMasks = rows;
  _impl->queriesHitTriggers = settings.queriesHitTriggers;
}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::FixedStep(float dt) {
  WorldImpl& w = *_impl;
  if (dt != w.fixedDt) {
    // Damping is converted for the step length.
    w.fixedDt = dt;
    for (auto& b : w.bodies) w.ApplyBodySettings(*b);
  }
  w.PreStep(dt);
  w.world.stepSimulation(dt, 0, dt);
  w.PostStep();
}

void PhysicsWorld::Sync() { _impl->Sync(); }
int PhysicsWorld::BodyCount() const { return static_cast<int>(_impl->bodies.size()); }
int PhysicsWorld::ColliderCount() const { return static_cast<int>(_impl->colliders.size()); }

void PhysicsWorld::OnComponentDestroyed(Component* c) {
  if (auto* rb = dynamic_cast<RigidBody*>(c)) {
    if (rb->Entry()) Remove(rb);
  } else if (auto* col = dynamic_cast<Collider*>(c)) {
    if (col->Entry()) Remove(col);
  } else if (auto* j = dynamic_cast<Joint*>(c)) {
    if (j->Entry()) Remove(j);
  }
}

void PhysicsWorld::Add(RigidBody* rb) {
  WorldImpl& w = *_impl;
  if (rb->Entry()) return;
  auto e = std::make_unique<BodyEntry>();
  e->component = rb;
  e->object = rb->GetObject();
  e->transform = rb->GetTransform();
  e->id = w.nextId++;
  e->node.id = e->id;
  e->node.body = e.get();
  // The Bullet body exists at once, so that forces and velocities set before the next step
  // land on it; its shape and mass come with the next sync.
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &e->emptyShape, btVector3(1, 1, 1));
  info.m_startWorldTransform = w.ObjectPose(e->transform);
  e->body = std::make_unique<btRigidBody>(info);
  e->body->setUserPointer(&e->node);
  Vector3 v = rb->Velocity(), av = rb->AngularVelocity();
  rb->SetEntry(e.get());
  e->body->setLinearVelocity(ToBt(v));
  e->body->setAngularVelocity(ToBt(av));
  w.ApplyBodySettings(*e);
  w.bodies.push_back(std::move(e));
  w.MarkSubtreeColliders(rb->GetObject());
  w.orderDirty = true;
  w.structureDirty = true;
}

void PhysicsWorld::Remove(RigidBody* rb) {
  WorldImpl& w = *_impl;
  BodyEntry* e = rb->Entry();
  if (!e) return;
  for (JointEntry* j : std::vector<JointEntry*>(e->joints)) {
    w.DropConstraint(*j);
    j->dirty = true;
  }
  // Its colliders fall to the next body up, or become static.
  for (ColliderEntry* c : std::vector<ColliderEntry*>(e->solids)) {
    c->owner = nullptr;
    c->childIndex = -1;
    c->pendingResolve = true;
  }
  for (ColliderEntry* c : std::vector<ColliderEntry*>(e->triggers)) {
    if (c->object3d) {
      w.world.removeCollisionObject(c->object3d.get());
      c->object3d.reset();
    }
    c->owner = nullptr;
    c->pendingResolve = true;
  }
  if (e->inWorld) w.world.removeRigidBody(e->body.get());
  // Keep what game code set, should the body come back.
  rb->SetEntry(nullptr);
  if (e->body) {
    rb->SetVelocity(FromBt(e->body->getLinearVelocity()));
    rb->SetAngularVelocity(FromBt(e->body->getAngularVelocity()));
  }
  auto it = std::find(w.writeOrder.begin(), w.writeOrder.end(), e);
  if (it != w.writeOrder.end()) w.writeOrder.erase(it);
  EraseEntry(w.bodies, e);
  w.structureDirty = true;
}

void PhysicsWorld::Add(Collider* c) {
  WorldImpl& w = *_impl;
  if (c->Entry()) return;
  auto e = std::make_unique<ColliderEntry>();
  e->component = c;
  e->object = c->GetObject();
  e->transform = c->GetTransform();
  e->id = w.nextId++;
  e->node.id = e->id;
  c->SetEntry(e.get());
  w.colliders.push_back(std::move(e));
  w.structureDirty = true;
}

void PhysicsWorld::Remove(Collider* c) {
  WorldImpl& w = *_impl;
  ColliderEntry* e = c->Entry();
  if (!e) return;
  w.EndTouchesOf(e);
  BodyEntry* owner = e->owner;
  w.DetachCollider(*e);
  // The body's shape may be this collider's (or a compound holding it), which goes with the
  // entry: until the next sync rebuilds the body, it has no shape at all.
  if (owner && owner->body && owner->body->getCollisionShape() != &owner->emptyShape) {
    if (owner->inWorld && owner->body->getBroadphaseHandle())
      w.world.getPairCache()->cleanProxyFromPairs(owner->body->getBroadphaseHandle(), &w.dispatcher);
    owner->body->setCollisionShape(&owner->emptyShape);
    owner->compound.reset();
  }
  c->SetEntry(nullptr);
  EraseEntry(w.colliders, e);
  w.structureDirty = true;
}

void PhysicsWorld::Add(Joint* j) {
  WorldImpl& w = *_impl;
  if (j->Entry()) return;
  auto e = std::make_unique<JointEntry>();
  e->component = j;
  e->id = w.nextId++;
  j->SetEntry(e.get());
  w.joints.push_back(std::move(e));
  w.structureDirty = true;
}

void PhysicsWorld::Remove(Joint* j) {
  WorldImpl& w = *_impl;
  JointEntry* e = j->Entry();
  if (!e) return;
  w.DropConstraint(*e);
  j->SetEntry(nullptr);
  EraseEntry(w.joints, e);
}

void PhysicsWorld::ShapeChanged(Collider* c) {
  if (ColliderEntry* e = c->Entry()) {
    e->pendingResolve = true;
    _impl->structureDirty = true;
  }
}

void PhysicsWorld::JointChanged(Joint* j) {
  if (JointEntry* e = j->Entry()) {
    _impl->DropConstraint(*e);
    e->dirty = true;
    _impl->structureDirty = true;
  }
}
