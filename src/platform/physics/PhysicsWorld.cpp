/*
 * Keeps game components and a Bullet world in step. Registered rigid bodies, colliders and joints
 * get entries that hold their Bullet objects; rebuilding after a change waits behind dirty flags
 * for Sync, which resolves colliders, then bodies, then joints, since each stage builds on the one
 * before. FixedStep runs PreStep, which carries game poses and requested moves into Bullet, then
 * Bullet's step, then PostStep, which writes poses back. Removing an entry leaves an empty slot
 * until CloseGaps. The inWorld flags say what Bullet holds, and idle kinematic bodies stay parked
 * outside it.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Assert.h"
#include "platform/data/ProjectSettings.h"
#include "platform/physics/PhysicsInternal.h"

namespace physics_detail {

namespace {
// Closes the empty slots of a list, keeping its order; `place` tells each entry its new slot.
template <class T, class F>
void CloseGapsIn(std::vector<T>& list, F&& place) {
  // The write index never passes the read index, so one pass is enough: [A, empty, B] moves B to
  // slot 1, calls place(B, 1) and shrinks the list to 2.
  size_t w = 0;
  for (size_t r = 0; r < list.size(); ++r) {
    if (!list[r]) continue;
    if (w != r) list[w] = std::move(list[r]);
    place(*list[w], w);
    ++w;
  }
  list.resize(w);
}

// A body is at rest when none of its points moves faster than the linear threshold: a
// small, thin body (a forearm, a chip) may turn faster than a large one before that.
btScalar AngularSleepFor(const btCollisionShape& shape) {
  // The reach is the distance from the shape's origin to the farther of its box's min and max
  // corners.
  btVector3 mn, mx;
  shape.getAabb(btTransform::getIdentity(), mn, mx);
  return PhysicsWorld::AngularSleepSpeed(std::max(mn.length(), mx.length()));
}

// Counts the ancestors, 0 for a root. Sync sorts by it so that parents are written before their
// children.
int Depth(const Transform* t) {
  int d = 0;
  for (const Transform* p = t->Parent(); p; p = p->Parent()) ++d;
  return d;
}
}  // namespace

WorldImpl::WorldImpl() {
  layerMasks.fill(0xFFFFFFFFu);
  world.setGravity(gravity);
  // Bullet then refreshes the boxes of active objects only, so PreStep must call updateSingleAabb
  // itself for whatever it moves by hand.
  world.setForceUpdateAllAabbs(false);
  world.getPairCache()->setOverlapFilterCallback(&filter);
  if (Engine::HasCurrent()) fixedDt = Engine::Current().TimeData().fixedDelta;
}

WorldImpl::~WorldImpl() {
  // Must come first: the loops below dereference every slot without a null check.
  CloseGaps();
  // Joints go before the bodies their constraints refer to. Components lose their entry pointers
  // because they may outlive this world.
  for (auto& j : joints) {
    DropConstraint(*j);
    if (j->component) j->component->SetEntry(nullptr);
  }
  for (auto& c : colliders) {
    LeaveWorld(*c);
    if (c->component) c->component->SetEntry(nullptr);
  }
  for (auto& b : bodies) {
    LeaveWorld(*b);
    if (b->component) b->component->SetEntry(nullptr);
  }
  joints.clear();
  // Bodies are destroyed before colliders, since a body's Bullet object may still point at a shape
  // that a collider entry owns.
  bodies.clear();
  colliders.clear();
}

WorldImpl& World() { return Engine::Current().GetSystem<PhysicsWorld>().Impl(); }
WorldImpl* FindWorld() {
  if (!Engine::HasCurrent()) return nullptr;
  PhysicsWorld* w = Engine::Current().FindSystem<PhysicsWorld>();
  return w ? &w->Impl() : nullptr;
}

// Packs the node into the object's three user integers. They are copies, so every change to a node
// has to be followed by another call. The third holds a collider id when the object stands for
// exactly one collider; a body with two solids gets -1 and needs the child index to tell them
// apart.
void MirrorNode(btCollisionObject* o, const Node& n) {
  o->setUserIndex(n.layer | (n.collides ? kCollidesBit : 0) | (n.dynamic ? kDynamicBit : 0) |
                  (n.trigger ? kTriggerBit : 0) | (n.body ? kHasBodyBit : 0));
  o->setUserIndex2(n.body ? static_cast<int>(n.body->id) : 0);
  o->setUserIndex3(n.collider ? static_cast<int>(n.id) : n.sole ? static_cast<int>(n.sole->id) : -1);
}

void WorldImpl::RefreshFlags(BodyEntry& b) {
  bool collides = b.component->DetectCollisions();
  bool dynamic = !b.component->IsKinematic();
  // A body without solids has no surface of its own, so it counts as colliding only when it has at
  // least one.
  b.node.collides = collides && !b.solids.empty();
  b.node.dynamic = dynamic;
  if (b.body) MirrorNode(b.body.get(), b.node);
  // Switching between kinematic and dynamic can change whether this body, or one jointed to it,
  // may be parked.
  placementDirty = true;
  for (ColliderEntry* c : b.triggers) {
    c->node.collides = collides;
    c->node.dynamic = dynamic;
    if (c->object3d) MirrorNode(c->object3d.get(), c->node);
  }
}

void WorldImpl::RefreshSole(BodyEntry& b) {
  b.node.sole = b.solids.size() == 1 ? b.solids[0] : nullptr;
  if (b.body) MirrorNode(b.body.get(), b.node);
}

bool WorldImpl::ColliderVisible(const ColliderEntry* c, int layerMask, bool hitTriggers) const {
  if (c->trigger && !hitTriggers) return false;
  // The cast keeps the shift free of sign bits, so layer 31 works too. A mask of 8 shows layer 3,
  // as 8 >> 3 is 1, and hides layer 2, as 8 >> 2 is 2 with a clear low bit.
  return ((static_cast<uint32_t>(layerMask) >> c->object->Layer()) & 1u) != 0;
}

ColliderEntry* WorldImpl::ResolveCollider(const Node* n, int childIndex) const {
  // Goes from the certain answer to the fallback: the object's own collider, the body's only
  // solid, then the child index taken as a position in solids. An index out of range gives the
  // first solid, and a body with no solids gives null.
  if (n->collider) return n->collider;
  if (n->sole) return n->sole;
  const BodyEntry* b = n->body;
  if (!b || b->solids.empty()) return nullptr;
  if (childIndex >= 0 && childIndex < static_cast<int>(b->solids.size()))
    return b->solids[static_cast<size_t>(childIndex)];
  return b->solids[0];
}

btVector3 WorldImpl::VelocityOf(const Node* n) const {
  // For a dynamic body this is the velocity PreStep saved before the solver ran, not the one left
  // after the impact. Static colliders and bodies outside the world count as still.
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
  // The centre goes through TransformPoint and so takes the object's scale, but btTransform itself
  // carries none: scale has to be built into the shape, which is why builtScale is compared in
  // PreStep.
  return btTransform(ToBt(c.transform->Rotation()), ToBt(c.transform->TransformPoint(c.component->Center())));
}

float WorldImpl::DampingFor(float drag) const {
  // Bullet damps by (1 - d)^dt per step; match v / (1 + drag * dt) at the fixed step.
  if (drag <= 0) return 0;
  // Solving (1 - d)^dt = 1 / (1 + drag * dt) for d gives the next line. With drag 1 and dt 0.02, d
  // is 1 - 1.02^-50, about 0.63, and one step keeps 1 / 1.02 of the speed. The fallback step
  // avoids dividing by zero.
  float dt = fixedDt > 0 ? fixedDt : kDefaultFixedStep;
  float d = 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
  return std::clamp(d, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Structure

BodyEntry* WorldImpl::FindOwner(Collider* c) const {
  // The search starts at the collider's own object and climbs. A rigid body without an entry is
  // passed over, so colliders of a removed body find the next one up.
  for (SceneObject* o = c->GetObject(); o; o = o->ParentObject()) {
    if (RigidBody* rb = o->GetComponent<RigidBody>())
      if (rb->Entry()) return rb->Entry();
  }
  return nullptr;
}

void WorldImpl::MarkSubtreeColliders(SceneObject* o) {
  // This includes colliders that another body owns now: a body added in the middle of a hierarchy
  // takes them over at the next Sync.
  std::vector<Collider*> found;
  o->GetComponentsInChildren<Collider>(found, true);
  for (Collider* c : found)
    if (ColliderEntry* e = c->Entry()) e->pendingResolve = true;
  structureDirty = true;
}

void WorldImpl::DetachCollider(ColliderEntry& c) {
  LeaveWorld(c);
  if (BodyEntry* b = c.owner) {
    placementDirty = true;
    // Uses the trigger flag as it was when the collider was attached, so call this before updating
    // the flag, or the wrong list is searched and a stale pointer stays behind.
    auto& list = c.trigger ? b->triggers : b->solids;
    auto it = std::find(list.begin(), list.end(), &c);
    if (it != list.end()) list.erase(it);
    RefreshSole(*b);
    b->shapeDirty = true;
  }
  c.owner = nullptr;
  c.childIndex = -1;
}

void WorldImpl::ResolveCollider(ColliderEntry& c) {
  c.pendingResolve = false;
  // Detach with the old trigger flag and owner before the next two lines replace them.
  DetachCollider(c);
  c.trigger = c.component->IsTrigger();
  c.owner = FindOwner(c.component);
  placementDirty = true;
  BuildShape(c);
  // Without a shape the collider joins neither a body nor the world, and stays so until it is
  // marked for resolving again.
  if (!c.shape) {
    c.owner = nullptr;
    return;
  }
  // A solid under a body only adds to that body's shape and gets no Bullet object. Triggers, and
  // colliders without a body, get their own below.
  if (c.owner && !c.trigger) {
    c.owner->solids.push_back(&c);
    RefreshSole(*c.owner);
    c.owner->shapeDirty = true;
    return;
  }
  c.object3d = std::make_unique<btCollisionObject>();
  ownObjectsDirty = true;
  c.object3d->setCollisionShape(c.shape.get());
  c.object3d->setWorldTransform(ColliderPose(c));
  c.node.body = c.owner;
  c.node.collider = &c;
  c.node.layer = static_cast<uint8_t>(c.object->Layer());
  c.node.trigger = c.trigger;
  c.node.collides = !c.owner || c.owner->component->DetectCollisions();
  c.node.dynamic = c.owner && !c.owner->component->IsKinematic();
  c.object3d->setUserPointer(&c.node);
  MirrorNode(c.object3d.get(), c.node);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (c.owner) {
    // Follows its body every step.
    flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Only triggers reach this branch. Staying active makes Bullet refresh the box after PreStep
    // moves the object each step.
    c.object3d->setActivationState(DISABLE_DEACTIVATION);
    c.owner->triggers.push_back(&c);
  } else {
    // Static objects never move by themselves; awake bodies still test against them.
    c.object3d->setActivationState(ISLAND_SLEEPING);
  }
  c.object3d->setCollisionFlags(flags);
  EnterWorld(c);
}

// ---------------------------------------------------------------------------------------------
// Entering and leaving Bullet's lists: the only place that adds to or removes from them, so
// that each entry's inWorld says what Bullet holds. Our pair rules do all the filtering:
// Bullet's own group and mask pass everything.

// A kinematic body with nothing to touch and no joint that can move it does nothing in
// Bullet's world but cost: Bullet would integrate it, refresh its box and scan it per island.
bool WorldImpl::CanPark(const BodyEntry& b) const {
  if (b.node.dynamic || !b.solids.empty() || !b.triggers.empty()) return false;
  for (const JointEntry* j : b.joints) {
    // Looks at the far end of the joint. A joint to the world has no other body and does not
    // prevent parking.
    const BodyEntry* other = j->a == &b ? j->b : j->a;
    if (other && other->node.dynamic) return false;
  }
  return true;
}

void WorldImpl::Place(BodyEntry& b) {
  if (CanPark(b)) {
    // The joints must leave first, as Bullet's constraints refer to the body. PreStep puts them
    // back once it has placed all bodies.
    for (JointEntry* j : b.joints) LeaveWorld(*j);
    LeaveWorld(b);
    if (!b.parked) steppedDirty = true;
    b.parked = true;
    // A parked body is missing from the stepped lists, so a waiting move needs this flag to make
    // PreStep and PostStep visit every body.
    if (b.hasMove || b.hasRotate) parkedMoved = true;
    return;
  }
  if (b.parked) {
    // BodyPose must run while parked is still true, as only then does it read the Transform.
    // Bullet derives kinematic velocity from the interpolation pose, so a stale one would show up
    // as a sudden jump.
    b.body->setInterpolationWorldTransform(BodyPose(b));
    b.parked = false;
    steppedDirty = true;
  }
  EnterWorld(b);
}

const btTransform& BodyPose(BodyEntry& b) {
  if (b.parked) {
    const Transform* t = b.transform;
    // Nobody updates a parked body's Bullet pose, so it is refreshed at each read. The principal
    // offset turns the object's pose into the body's own frame; principalInv turns it back.
    b.body->setWorldTransform(btTransform(ToBt(t->Rotation()), ToBt(t->Position())) * b.principal);
  }
  return b.body->getWorldTransform();
}

void WorldImpl::EnterWorld(BodyEntry& b) {
  if (b.inWorld) return;
  GAME_ASSERT(!b.body->getBroadphaseHandle(), "a body the world does not hold has no broadphase proxy");
  world.addRigidBody(b.body.get(), kFilterGroup, kFilterMask);
  b.inWorld = true;
}

void WorldImpl::LeaveWorld(BodyEntry& b) {
  if (!b.inWorld) return;
  GAME_ASSERT(b.body->getBroadphaseHandle(), "a body the world holds has a broadphase proxy");
  world.removeRigidBody(b.body.get());
  b.inWorld = false;
}

void WorldImpl::EnterWorld(ColliderEntry& c) {
  if (c.inWorld || !c.object3d) return;
  GAME_ASSERT(!c.object3d->getBroadphaseHandle(), "a collider the world does not hold has no broadphase proxy");
  world.addCollisionObject(c.object3d.get(), kFilterGroup, kFilterMask);
  c.inWorld = true;
}

// A collider's own object exists only while it is in the world.
void WorldImpl::LeaveWorld(ColliderEntry& c) {
  if (c.inWorld) world.removeCollisionObject(c.object3d.get());
  c.inWorld = false;
  // The cached ownObjects list must be rebuilt without this collider.
  if (c.object3d) ownObjectsDirty = true;
  c.object3d.reset();
}

void WorldImpl::EnterWorld(JointEntry& j) {
  if (j.inWorld || !j.constraint) return;
  // Bullet takes the flag only when the constraint is added, so changing it means leaving and
  // entering again.
  world.addConstraint(j.constraint.get(), !j.component->EnableCollision());
  j.inWorld = true;
}

void WorldImpl::LeaveWorld(JointEntry& j) {
  if (!j.inWorld) return;
  world.removeConstraint(j.constraint.get());
  j.inWorld = false;
}

void WorldImpl::ApplyBodySettings(BodyEntry& b) {
  if (!b.body) return;
  // A body waiting for its shape may still point at a removed collider's: the rebuild at
  // the next sync applies everything.
  if (b.shapeDirty && b.placed) {
    structureDirty = true;
    return;
  }
  RigidBody* rb = b.component;
  btRigidBody* body = b.body.get();
  bool kinematic = rb->IsKinematic();
  // Read before setMassProps, which changes Bullet's static flag by itself. The value assembled
  // here is written back afterwards and wins.
  int flags = body->getCollisionFlags();
  if (kinematic) {
    body->setMassProps(0, btVector3(0, 0, 0));
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Bullet takes a mass of zero as static, hence the lower bound. The plain inertia below stands
    // in while the body still has the empty shape.
    btScalar mass = std::max(rb->Mass(), kMinMass);
    btVector3 inertia(mass, mass, mass);
    if (body->getCollisionShape() != &b.emptyShape) body->getCollisionShape()->calculateLocalInertia(mass, inertia);
    body->setMassProps(mass, inertia);
    flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    // A body that was kinematic would otherwise never sleep again. The forced call is needed
    // because setActivationState does not replace DISABLE_DEACTIVATION.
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
    // Bullet hands its own gravity to a dynamic body entering the world unless this flag is set,
    // so zeroing the body's gravity alone would not last.
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(btVector3(0, 0, 0));
  }
  body->setDamping(DampingFor(rb->Drag()), DampingFor(rb->AngularDrag()));
  body->setRollingFriction(rb->RollingFriction());
  body->setSpinningFriction(rb->RollingFriction());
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
  // Compound shapes are not convex, so bodies built from them get no sweep. The smallest side
  // counts: a box of 2 by 1 by 0.5 gives a size of 0.5.
  if (shape->isConvex() && rb->ContinuousCollision()) {
    btVector3 mn, mx;
    shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 e = mx - mn;
    btScalar size = std::min(e.x(), std::min(e.y(), e.z()));
    body->setCcdMotionThreshold(size * kSweepFraction);
    body->setCcdSweptSphereRadius(size * kSweepFraction);
  } else {
    body->setCcdMotionThreshold(0);
    body->setCcdSweptSphereRadius(0);
  }
  body->setSleepingThresholds(kLinearSleep, AngularSleepFor(*shape));
  RefreshFlags(b);
}

void WorldImpl::DropConstraint(JointEntry& j) {
  if (!j.constraint) return;
  placementDirty = true;
  LeaveWorld(j);
  j.constraint.reset();
  // Erases from both bodies' lists, so a caller walking one of those lists must walk a copy, as
  // Remove does.
  for (BodyEntry* e : {j.a, j.b}) {
    if (!e) continue;
    auto it = std::find(e->joints.begin(), e->joints.end(), &j);
    if (it != e->joints.end()) e->joints.erase(it);
  }
  j.a = j.b = nullptr;
}

void WorldImpl::CloseGaps() {
  if (!gaps) return;
  // Entries live on the heap and only their owning pointers move between slots, so raw pointers to
  // entries stay valid. The two cached lists may still name removed entries and are marked for
  // rebuilding.
  gaps = false;
  steppedDirty = true;
  ownObjectsDirty = true;
  CloseGapsIn(bodies, [](BodyEntry& e, size_t i) { e.slot = i; });
  CloseGapsIn(colliders, [](ColliderEntry& e, size_t i) { e.slot = i; });
  CloseGapsIn(joints, [](JointEntry& e, size_t i) { e.slot = i; });
  CloseGapsIn(writeOrder, [](BodyEntry& e, size_t i) { e.orderSlot = i; });
}

void WorldImpl::RefreshStepped() {
  if (!steppedDirty) return;
  steppedDirty = false;
  // Two views of the unparked bodies: slot order for PreStep, parents first for PostStep.
  stepped.clear();
  steppedOrder.clear();
  for (auto& b : bodies)
    if (b && !b->parked) stepped.push_back(b.get());
  for (BodyEntry* b : writeOrder)
    if (b && !b->parked) steppedOrder.push_back(b);
}

void WorldImpl::RefreshOwnObjects() {
  if (!ownObjectsDirty) return;
  ownObjectsDirty = false;
  ownObjects.clear();
  for (auto& c : colliders)
    if (c && c->object3d) ownObjects.push_back(c.get());
}

void WorldImpl::Sync() {
  CloseGaps();
  if (!structureDirty) return;
  // Cleared before the passes, so that a request raised while they run is kept for the next Sync.
  structureDirty = false;
  for (auto& c : colliders)
    if (c->pendingResolve) ResolveCollider(*c);
  for (auto& b : bodies) {
    GAME_ASSERT(b->component->Entry() == b.get() && b->slot == static_cast<size_t>(&b - bodies.data()),
                "a body and its entry point at each other, and the entry knows its slot");
    GAME_ASSERT(b->transform == b->component->GetTransform(), "a body entry moves its own body's transform");
    if (b->shapeDirty) RebuildBody(*b);
  }
  for (auto& j : joints)
    if (j->dirty) BuildJoint(*j);
  if (orderDirty) {
    orderDirty = false;
    writeOrder.clear();
    for (auto& b : bodies) {
      // Bodies at depths 2, 0 and 1 are written as 0, 1, 2; equal depths keep their slot order.
      b->depth = Depth(b->transform);
      writeOrder.push_back(b.get());
    }
    // Parents before children: a parent's write moves its children's world poses.
    std::stable_sort(writeOrder.begin(), writeOrder.end(),
                     [](BodyEntry* x, BodyEntry* y) { return x->depth < y->depth; });
    for (size_t i = 0; i < writeOrder.size(); ++i) writeOrder[i]->orderSlot = i;
    steppedDirty = true;
  }
}

// ---------------------------------------------------------------------------------------------
// Step

void WorldImpl::PreStep(float dt) {
  // The loops over bodies below dereference each slot, so the gaps must be closed first. dt must
  // be above zero, since moves are divided by it.
  CloseGaps();
  // Scale changes rebuild shapes; poses changed by game code move what they carry.
  RefreshOwnObjects();
  for (ColliderEntry* c : ownObjects) {
    // Handles colliders without a body; triggers under a body are posed near the end of this
    // function.
    if (c->owner || !c->object3d || !c->transform->HasChanged()) continue;
    if (c->transform->LossyScale() != c->builtScale) {
      c->pendingResolve = true;
      structureDirty = true;
      continue;
    }
    c->object3d->setWorldTransform(ColliderPose(*c));
    // These objects are marked asleep, so Bullet would not refresh their boxes.
    world.updateSingleAabb(c->object3d.get());
    c->transform->SetHasChanged(false);
  }
  // While no body is to be parked or unparked and no parked one moves, parked bodies have no
  // colliders (a new one marks the placement dirty) and nothing below would touch them.
  bool quick = !placementDirty && !parkedMoved;
  // Captures quick by reference, so the value recomputed after Sync also decides what the second
  // pass visits.
  auto forBodies = [&](auto&& visit) {
    if (quick) {
      RefreshStepped();
      for (BodyEntry* b : stepped) visit(*b);
    } else {
      for (auto& b : bodies) visit(*b);
    }
  };
  forBodies([&](BodyEntry& b) {
    // Only looks for scale changes and leaves the changed flag set, because the pass after Sync
    // still needs it to move the body.
    if (b.solids.empty() || !b.transform->HasChanged()) return;
    for (ColliderEntry* c : b.solids)
      if (c->transform->LossyScale() != c->builtScale) {
        c->pendingResolve = true;
        structureDirty = true;
      }
  });
  Sync();
  // Read after Sync, because resolving colliders there marks the placement dirty.
  const bool placing = placementDirty;
  placementDirty = false;
  quick = !placing && !parkedMoved;
  forBodies([&](BodyEntry& b) {
    if (!b.placed) return;
    if (placing && CanPark(b) != b.parked) Place(b);
    // A parked body's pose is read from its transform when needed.
    if (b.parked && !b.hasMove && !b.hasRotate) return;
    btRigidBody* body = b.body.get();
    Transform* t = b.transform;
    bool kinematic = body->isKinematicObject();
    // The move below starts from the body's pose, which for a parked body is out of date until
    // BodyPose refreshes it.
    if (b.parked) BodyPose(b);
    if (t->HasChanged() && !b.parked) {
      // A pose set by game code is a teleport. The interpolation pose is set as well, so that
      // Bullet sees no travel for a kinematic body. This comes before the requested move, which
      // then starts from the new pose.
      btTransform w = ObjectPose(t) * b.principal;
      body->setWorldTransform(w);
      body->setInterpolationWorldTransform(w);
      if (!kinematic) body->activate();
      world.updateSingleAabb(body);
      t->SetHasChanged(false);
    }
    if (b.hasMove || b.hasRotate) {
      // Works in the object's frame, where the targets are given. Whichever of position and
      // rotation was not requested keeps its current value.
      btTransform cur = body->getWorldTransform() * b.principalInv;
      btVector3 pos = b.hasMove ? ToBt(b.moveTarget) : cur.getOrigin();
      btQuaternion rot = b.hasRotate ? ToBt(b.rotateTarget).normalized() : cur.getRotation();
      if (kinematic) {
        // Bullet derives the kinematic velocity from this pose and the previous one.
        body->setWorldTransform(btTransform(rot, pos) * b.principal);
        b.kinematicMoved = true;
      } else {
        // A dynamic body is not put at its target but given the velocity that would reach it in
        // this step, so contacts can still stop it. PostStep puts the saved velocities back.
        b.driven = true;
        b.savedLinear = body->getLinearVelocity();
        b.savedAngular = body->getAngularVelocity();
        if (b.hasMove) {
          // The velocity belongs to the body's own origin, so the target is moved into that frame.
          // A target 0.1 away with dt 0.02 gives a speed of 5; frozen axes stay at zero.
          btVector3 target = (btTransform(rot, pos) * b.principal).getOrigin();
          body->setLinearVelocity((target - body->getWorldTransform().getOrigin()) / dt * body->getLinearFactor());
        }
        if (b.hasRotate) {
          btQuaternion delta = rot * cur.getRotation().inverse();
          // A quaternion and its negative are the same rotation. Flipping takes the short way
          // round: 270 degrees becomes 90 the other way.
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
    // Kept so that a body falling asleep during the step still has its final pose written.
    b.activeBefore = body->isActive();
    b.preVelocity = body->getLinearVelocity();
    // Layers are compared each step, so changing an object's layer needs no call into physics.
    if (auto layer = static_cast<uint8_t>(b.object->Layer()); layer != b.node.layer) {
      b.node.layer = layer;
      MirrorNode(body, b.node);
    }
  });
  // Sync may have replaced or dropped objects since the list was first refreshed.
  RefreshOwnObjects();
  for (ColliderEntry* c : ownObjects) {
    if (!c->object3d) continue;
    if (auto layer = static_cast<uint8_t>(c->object->Layer()); layer != c->node.layer) {
      c->node.layer = layer;
      MirrorNode(c->object3d.get(), c->node);
    }
    if (c->owner) c->object3d->setWorldTransform(ColliderPose(*c));
  }
  if (!placing) return;
  for (auto& j : joints) {
    if (!j->constraint) continue;
    // Joints between bodies that cannot move do nothing; Bullet scans every constraint of its
    // list once per island, so they stay out of it until one side can move.
    bool movable = j->a->node.dynamic || (j->b && j->b->node.dynamic);
    bool bodiesIn = j->a->inWorld && (!j->b || j->b->inWorld);
    if (movable && bodiesIn)
      EnterWorld(*j);
    else
      LeaveWorld(*j);
  }
}

void WorldImpl::PostStep() {
  // Parked bodies are written only when they were moved.
  const bool parkedToo = parkedMoved;
  parkedMoved = false;
  if (!parkedToo) RefreshStepped();
  for (BodyEntry* b : parkedToo ? writeOrder : steppedOrder) {
    if (!b || !b->placed || (b->parked && !b->kinematicMoved)) continue;
    btRigidBody* body = b->body.get();
    // Kinematic bodies are written only when a requested move shifted them; dynamic ones when
    // awake before or after the step.
    bool write = body->isKinematicObject() ? b->kinematicMoved : (b->activeBefore || body->isActive());
    b->kinematicMoved = false;
    if (b->driven) {
      b->driven = false;
      body->setLinearVelocity(b->savedLinear);
      if (b->drivenAngular) body->setAngularVelocity(b->savedAngular);
      b->drivenAngular = false;
    }
    if (!write) continue;
    if (!body->isKinematicObject() && body->getWorldTransform().getOrigin().y() < killHeight &&
        body->getActivationState() != ISLAND_SLEEPING) {
      // Fallen out of the world: stopped and asleep, alone in its island nothing wakes it.
      body->setLinearVelocity(btVector3(0, 0, 0));
      body->setAngularVelocity(btVector3(0, 0, 0));
      body->setActivationState(ISLAND_SLEEPING);
    }
    // Undoes the principal offset, so the Transform gets the object's pose and not the body's.
    btTransform pose = body->getWorldTransform() * b->principalInv;
    b->transform->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
    // Otherwise the next PreStep would take this write for a move by game code, set the pose again
    // and wake the body.
    b->transform->SetHasChanged(false);
  }
  // Runs after poses are written and drive velocities are undone.
  CollectContacts();
  Dispatch();
}

}  // namespace physics_detail

using namespace physics_detail;

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<WorldImpl>()) {
  // The project's layer matrix, trigger setting and contacts; game code may change the first
  // two afterwards.
  const ProjectSettings& settings = ProjectSettings::Current();
  std::array<uint32_t, 32> rows;
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = settings.collisionRows[i];
  _impl->layerMasks = rows;
  _impl->queriesHitTriggers = settings.queriesHitTriggers;
  if (settings.closedFormContacts) RegisterClosedFormContacts(_impl->dispatcher);
}
PhysicsWorld::~PhysicsWorld() = default;

float PhysicsWorld::LinearSleepSpeed() { return kLinearSleep; }
float PhysicsWorld::AngularSleepSpeed(float reach) {
  // Written this way round, the test also catches NaN. A point at distance r moves at r times the
  // turning speed, so half the reach allows twice the turning speed, within the two limits.
  if (!(reach > 0)) return kAngularSleep;
  return std::clamp(kLinearSleep / reach, kAngularSleep, kMaxAngularSleep);
}

void PhysicsWorld::FixedStep(float dt) {
  WorldImpl& w = *_impl;
  if (dt != w.fixedDt) {
    // Damping is converted for the step length.
    w.fixedDt = dt;
    // Gaps may still be open here, as PreStep has not run yet, hence the null check.
    for (auto& b : w.bodies)
      if (b) w.ApplyBodySettings(*b);
  }
  w.PreStep(dt);
  // Zero substeps makes Bullet take one step of exactly dt, with no time saved up and no
  // interpolation.
  w.world.stepSimulation(dt, 0, dt);
  w.PostStep();
}

void PhysicsWorld::Sync() { _impl->Sync(); }
// Open gaps count as well: removing a joint sets only that flag, and Sync closes gaps even when
// the structure is unchanged.
bool PhysicsWorld::SyncPending() const { return _impl->gaps || _impl->structureDirty; }
int PhysicsWorld::BodyCount() const {
  // Removed entries leave empty slots until CloseGaps, so the list's size could be too high.
  return static_cast<int>(std::count_if(_impl->bodies.begin(), _impl->bodies.end(), [](auto& b) { return !!b; }));
}
int PhysicsWorld::ColliderCount() const {
  return static_cast<int>(std::count_if(_impl->colliders.begin(), _impl->colliders.end(), [](auto& c) { return !!c; }));
}
int PhysicsWorld::SteppedBodyCount() const {
  return static_cast<int>(
      std::count_if(_impl->bodies.begin(), _impl->bodies.end(), [](auto& b) { return b && b->inWorld; }));
}
int PhysicsWorld::SteppedJointCount() const {
  return static_cast<int>(
      std::count_if(_impl->joints.begin(), _impl->joints.end(), [](auto& j) { return j && j->inWorld; }));
}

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
  // The node sits inside the heap entry, so this pointer stays good when the bodies list grows.
  e->body->setUserPointer(&e->node);
  // Read while the component has no entry yet, then handed to the new Bullet body below.
  Vector3 v = rb->Velocity(), av = rb->AngularVelocity();
  rb->SetEntry(e.get());
  e->body->setLinearVelocity(ToBt(v));
  e->body->setAngularVelocity(ToBt(av));
  w.ApplyBodySettings(*e);
  e->slot = w.bodies.size();
  w.bodies.push_back(std::move(e));
  w.steppedDirty = true;
  w.MarkSubtreeColliders(rb->GetObject());
  w.orderDirty = true;
  w.structureDirty = true;
}

void PhysicsWorld::Remove(RigidBody* rb) {
  WorldImpl& w = *_impl;
  BodyEntry* e = rb->Entry();
  if (!e) return;
  GAME_ASSERT(e->slot < w.bodies.size() && w.bodies[e->slot].get() == e, "a body's slot names its place in the world");
  GAME_ASSERT(e->component == rb, "a body entry belongs to the body that holds it");
  // Walks a copy, because DropConstraint erases from the body's own list. The joints stay
  // registered and are built again at the next Sync.
  for (JointEntry* j : std::vector<JointEntry*>(e->joints)) {
    w.DropConstraint(*j);
    j->dirty = true;
  }
  // Its colliders fall to the next body up, or become static.
  for (ColliderEntry* c : std::vector<ColliderEntry*>(e->solids)) {
    // Cutting the link now keeps the later DetachCollider from reaching into this entry, which
    // will be gone by then.
    c->owner = nullptr;
    c->childIndex = -1;
    c->pendingResolve = true;
  }
  for (ColliderEntry* c : std::vector<ColliderEntry*>(e->triggers)) {
    // A trigger's node points at this body, so its Bullet object must go at once and not wait for
    // Sync.
    w.LeaveWorld(*c);
    c->owner = nullptr;
    c->pendingResolve = true;
  }
  w.LeaveWorld(*e);
  // Keep what game code set, should the body come back.
  rb->SetEntry(nullptr);
  if (e->body) {
    rb->SetVelocity(FromBt(e->body->getLinearVelocity()));
    rb->SetAngularVelocity(FromBt(e->body->getAngularVelocity()));
  }
  // Emptied, not erased, so the other order slots stay right. The check skips a body added since
  // the last sort, which has no place in the list yet.
  if (e->orderSlot < w.writeOrder.size() && w.writeOrder[e->orderSlot] == e) w.writeOrder[e->orderSlot] = nullptr;
  w.steppedDirty = true;
  w.gaps = true;
  w.bodies[e->slot].reset();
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
  e->slot = w.colliders.size();
  w.colliders.push_back(std::move(e));
  w.structureDirty = true;
}

void PhysicsWorld::Remove(Collider* c) {
  WorldImpl& w = *_impl;
  ColliderEntry* e = c->Entry();
  if (!e) return;
  GAME_ASSERT(e->slot < w.colliders.size() && w.colliders[e->slot].get() == e,
              "a collider's slot names its place in the world");
  GAME_ASSERT(e->component == c, "a collider entry belongs to the collider that holds it");
  // Comes before detaching, while the entry still knows its owner.
  w.EndTouchesOf(e);
  BodyEntry* owner = e->owner;
  w.DetachCollider(*e);
  // The body's shape may be this collider's (or a compound holding it), which goes with the
  // entry: until the next sync rebuilds the body, it has no shape at all.
  if (owner && owner->body && owner->body->getCollisionShape() != &owner->emptyShape) {
    // Cached pairs hold contact data made for the old shape, so they are cleared before the shape
    // is swapped.
    if (owner->inWorld && owner->body->getBroadphaseHandle())
      w.world.getPairCache()->cleanProxyFromPairs(owner->body->getBroadphaseHandle(), &w.dispatcher);
    owner->body->setCollisionShape(&owner->emptyShape);
    // Released only after the body has stopped pointing at it.
    owner->compound.reset();
  }
  c->SetEntry(nullptr);
  w.gaps = true;
  w.colliders[e->slot].reset();
  w.structureDirty = true;
}

void PhysicsWorld::Add(Joint* j) {
  WorldImpl& w = *_impl;
  if (j->Entry()) return;
  auto e = std::make_unique<JointEntry>();
  e->component = j;
  e->id = w.nextId++;
  j->SetEntry(e.get());
  e->slot = w.joints.size();
  w.joints.push_back(std::move(e));
  w.structureDirty = true;
}

void PhysicsWorld::Remove(Joint* j) {
  WorldImpl& w = *_impl;
  JointEntry* e = j->Entry();
  if (!e) return;
  GAME_ASSERT(e->slot < w.joints.size() && w.joints[e->slot].get() == e, "a joint's slot names its place in the world");
  GAME_ASSERT(e->component == j, "a joint entry belongs to the joint that holds it");
  w.DropConstraint(*e);
  j->SetEntry(nullptr);
  w.gaps = true;
  w.joints[e->slot].reset();
}

void PhysicsWorld::ShapeChanged(Collider* c) {
  if (ColliderEntry* e = c->Entry()) {
    // Only marks the entry, so several changes before the next Sync cost one rebuild.
    e->pendingResolve = true;
    _impl->structureDirty = true;
  }
}

void PhysicsWorld::JointChanged(Joint* j) {
  if (JointEntry* e = j->Entry()) {
    // The old constraint goes at once, so the joint holds nothing until Sync builds it again.
    _impl->DropConstraint(*e);
    e->dirty = true;
    _impl->structureDirty = true;
  }
}
