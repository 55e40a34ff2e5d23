#pragma once
// Private to the physics module: the Bullet side of bodies, colliders and joints. Only the
// physics .cpp files include this header.

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/ClosedFormContacts.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace physics_detail {

// Tuning shared by the physics units.
// A pair starts touching at zero separation; once touching it stays so within a small gap,
// so that a resting contact does not flicker with the solver's jitter. Points farther out
// are stale ones Bullet keeps until they pass its breaking threshold.
constexpr btScalar kTouchDistance = 0;
constexpr btScalar kStayDistance = 0.005f;
// Speeds below which a body may fall asleep. The angular one is raised for small bodies, up
// to the most, so that no point of a body moves much faster than the linear one: a thin
// limb's twitch is the size of a large crate's.
constexpr btScalar kLinearSleep = 0.25f;
constexpr btScalar kAngularSleep = 0.25f;
constexpr btScalar kMaxAngularSleep = 1.5f;
// Fast bodies sweep a sphere of this fraction of their smallest extent.
constexpr btScalar kSweepFraction = 0.2f;
constexpr float kMinMass = 1e-6f;
constexpr float kDefaultFixedStep = 0.02f;
// Shapes never shrink below this half-size or radius; Bullet needs some volume.
constexpr float kMinExtent = 1e-4f;
// Margins: Bullet's usual 4 cm, but never more than a fifth of a thin box (or a tenth of a
// hull's extent, 1 cm at most), so that small things do not float on their margin.
constexpr btScalar kBoxMargin = btScalar(0.04);
constexpr btScalar kBoxMarginFraction = 0.2f;
constexpr btScalar kHullMargin = btScalar(0.01);
constexpr btScalar kHullMarginFraction = 0.1f;
constexpr int kMaxHullPoints = 64;
// Small hulls (shattered chips) keep fewer points: every contact test walks all of them, and
// a chip's outline needs no more.
constexpr float kSmallHullSize = 0.25f;  // largest extent, metres
constexpr int kSmallHullPoints = 16;
constexpr float kMediumHullSize = 0.5f;
constexpr int kMediumHullPoints = 32;
// Joint limits narrower than this (radians) make the solver jitter.
constexpr float kMinJointSpan = 0.05f;
// A compound of more children keeps a tree of their boxes.
constexpr size_t kCompoundTreeAbove = 8;
// Weight of a flat collider in a compound's centre of mass.
constexpr btScalar kMinVolume = btScalar(1e-9);
// Bullet's collision group and mask for everything (our pair rules filter).
constexpr int kFilterGroup = 1;
constexpr int kFilterMask = -1;

inline btVector3 ToBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }

struct BodyEntry;
struct ColliderEntry;
struct JointEntry;
struct WorldImpl;

// What the user pointer of every Bullet object in the world points at.
struct Node {
  uint32_t id = 0;
  BodyEntry* body = nullptr;          // the body the object is or belongs to
  ColliderEntry* collider = nullptr;  // a collider's own object (static or trigger)
  ColliderEntry* sole = nullptr;      // of a body's own object: its collider, when it has one only
  // Read by the pair rules for every pair in every step: the layer is refreshed before each
  // step, the flags whenever they change, and all of it is mirrored onto the Bullet object
  // (MirrorNode), so that the rules read nothing but the objects Bullet hands them.
  uint8_t layer = 0;
  bool collides = true;
  bool dynamic = false;  // belongs to a body that is not kinematic
  bool trigger = false;
};

// The mirror on the Bullet object: its user index holds the layer and flags (negative
// without a node), the second the id of its body (0 for none), the third the id of the
// collider a contact on it belongs to (-1 when the contact's child must tell).
enum NodeBits : int {
  kLayerBits = 31,
  kCollidesBit = 32,
  kDynamicBit = 64,
  kTriggerBit = 128,
  kHasBodyBit = 256,
};
void MirrorNode(btCollisionObject* o, const Node& n);

struct ColliderEntry {
  Collider* component = nullptr;
  SceneObject* object = nullptr;
  Transform* transform = nullptr;
  uint32_t id = 0;
  size_t slot = 0;  // in WorldImpl::colliders
  BodyEntry* owner = nullptr;
  int childIndex = -1;
  bool trigger = false;
  bool pendingResolve = true;  // owner and shape to be worked out at the next sync
  Vector3 builtScale;
  std::unique_ptr<btCollisionShape> shape;
  // Triangle data of a static mesh shape.
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::unique_ptr<btCollisionObject> object3d;  // static and trigger colliders only
  bool inWorld = false;                         // object3d is in Bullet's world
  Node node;
};

// What every step reads comes first, so that it shares as few cache lines as it can.
struct BodyEntry {
  RigidBody* component = nullptr;
  SceneObject* object = nullptr;
  Transform* transform = nullptr;
  std::unique_ptr<btRigidBody> body;
  bool placed = false;   // shape, mass and pose set by a sync
  bool inWorld = false;  // in Bullet's world
  // Kinematic and touching nothing (a live enemy's bones): kept out of Bullet's world, its
  // Bullet pose brought up to date only when read.
  bool parked = false;
  bool shapeDirty = true;
  bool activeBefore = false;
  // Moves requested for the next step.
  bool hasMove = false, hasRotate = false;
  bool driven = false, drivenAngular = false, kinematicMoved = false;
  Vector3 moveTarget;
  Quaternion rotateTarget;
  btVector3 preVelocity{0, 0, 0};
  btVector3 savedLinear{0, 0, 0}, savedAngular{0, 0, 0};
  btTransform principal = btTransform::getIdentity();  // body frame in the object's frame
  btTransform principalInv = btTransform::getIdentity();
  Node node;
  uint32_t id = 0;
  int depth = 0;
  size_t slot = 0;              // in WorldImpl::bodies
  size_t orderSlot = SIZE_MAX;  // in WorldImpl::writeOrder
  std::unique_ptr<btCompoundShape> compound;
  btEmptyShape emptyShape;
  std::vector<ColliderEntry*> solids;  // in child order
  std::vector<ColliderEntry*> triggers;
  std::vector<JointEntry*> joints;
};

struct JointEntry {
  Joint* component = nullptr;
  uint32_t id = 0;
  size_t slot = 0;  // in WorldImpl::joints
  std::unique_ptr<btTypedConstraint> constraint;
  BodyEntry* a = nullptr;
  BodyEntry* b = nullptr;
  bool inWorld = false;  // the constraint is in Bullet's list
  bool dirty = true;
};

// Collision pairs are decided live each step, so layer and flag changes apply at once.
class Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* c, WorldImpl* w) : btCollisionDispatcher(c), _world(w) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
  bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override;

 private:
  WorldImpl* _world;
};

class PairFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// A pair of colliders in touch (or overlapping, for triggers) after the last step.
struct Touch {
  uint64_t key = 0;
  ColliderEntry* a = nullptr;  // the lower id
  ColliderEntry* b = nullptr;
  unsigned long long episode = 0;
  bool trigger = false;
  const btPersistentManifold* manifold = nullptr;  // while collecting only
};

// Two objects near each other but not yet touching, with their velocities when that began:
// a fast body is stopped short by its predictive contact a step before it touches.
struct Approach {
  uint64_t key = 0;
  btVector3 va{0, 0, 0}, vb{0, 0, 0};  // of the lower and the higher node id
};

struct PendingEvent {
  enum Kind { ContactBegin, ContactEnd, TriggerEnter, TriggerExit } kind = ContactBegin;
  Ref<SceneObject> receiversA[2], receiversB[2];
  Collision forA, forB;  // what each side is told about the other
  Ref<Collider> colliderA, colliderB;
  unsigned long long episode = 0;
};

struct WorldImpl {
  WorldImpl();
  ~WorldImpl();

  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config, this};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;

  // In the order they came. A removed entry leaves an empty slot until the next sync closes
  // the gaps, so that removing many (a level's teardown) costs no more than the list.
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::vector<std::unique_ptr<JointEntry>> joints;
  std::vector<BodyEntry*> writeOrder;
  bool gaps = false;
  // The bodies that are not parked, in the order of `bodies` and of `writeOrder`: what a step
  // goes through while no body is parked or unparked and no parked body was moved. A level's
  // parked bones outnumber the rest, and each lies in memory of its own.
  std::vector<BodyEntry*> stepped, steppedOrder;
  bool steppedDirty = true;
  bool parkedMoved = false;  // a parked body was asked to move before the next step
  // The colliders with Bullet objects of their own (static and trigger ones), in the order
  // of `colliders`: what a step moves and refreshes besides the bodies.
  std::vector<ColliderEntry*> ownObjects;
  bool ownObjectsDirty = true;
  uint32_t nextId = 1;
  bool structureDirty = false;
  bool orderDirty = false;
  // A body's kinematic flag, colliders or joints changed: which bodies and joints Bullet
  // steps is decided again before the next step.
  bool placementDirty = true;

  std::array<uint32_t, 32> layerMasks;
  bool queriesHitTriggers = true;
  btVector3 gravity{0, -9.81f, 0};
  float killHeight = Physics::DefaultKillHeight;
  float fixedDt = 0.02f;

  std::vector<Touch> touching;  // sorted by key
  std::vector<Touch> nextTouching;
  std::vector<Touch> merged;
  std::vector<Approach> approaching;  // sorted by key
  std::vector<Approach> nextApproaching;
  std::vector<PendingEvent> pending;
  unsigned long long nextEpisode = 1;
  bool dispatching = false;

  // Structure
  void Sync();
  void CloseGaps();
  void RefreshStepped();
  void RefreshOwnObjects();
  void ResolveCollider(ColliderEntry& c);
  void DetachCollider(ColliderEntry& c);
  void BuildShape(ColliderEntry& c);
  void RebuildBody(BodyEntry& b);
  void ApplyBodySettings(BodyEntry& b);
  void RefreshFlags(BodyEntry& b);
  void RefreshSole(BodyEntry& b);
  void BuildJoint(JointEntry& j);
  void DropConstraint(JointEntry& j);
  bool CanPark(const BodyEntry& b) const;
  void Place(BodyEntry& b);  // into Bullet's world, or parked beside it
  void EnterWorld(BodyEntry& b);
  void LeaveWorld(BodyEntry& b);
  void EnterWorld(ColliderEntry& c);
  void LeaveWorld(ColliderEntry& c);
  void EnterWorld(JointEntry& j);
  void LeaveWorld(JointEntry& j);
  BodyEntry* FindOwner(Collider* c) const;
  void EndTouchesOf(ColliderEntry* c);
  void MarkSubtreeColliders(SceneObject* o);

  // Step
  void PreStep(float dt);
  void PostStep();
  void CollectContacts();
  void Dispatch();

  // Rules
  bool PairWanted(const btCollisionObject* a, const btCollisionObject* b) const;
  bool ColliderVisible(const ColliderEntry* c, int layerMask, bool hitTriggers) const;
  ColliderEntry* ResolveCollider(const Node* n, int childIndex) const;
  btVector3 VelocityOf(const Node* n) const;
  PendingEvent EndOf(const Touch& t) const;  // the end of a touch
  PendingEvent MakeEvent(PendingEvent::Kind kind, ColliderEntry* a, ColliderEntry* b, const btPersistentManifold* m,
                         bool aIsBody0, btVector3 va, btVector3 vb, unsigned long long episode) const;

  btTransform ObjectPose(const Transform* t) const;
  btTransform ColliderPose(const ColliderEntry& c) const;
  float DampingFor(float drag) const;
  bool HitTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers : q == QueryTriggerInteraction::Collide;
  }
};

inline const Node* NodeOf(const btCollisionObject* o) { return static_cast<const Node*>(o->getUserPointer()); }
inline uint64_t PairKey(uint32_t a, uint32_t b) {
  return a < b ? (static_cast<uint64_t>(a) << 32) | b : (static_cast<uint64_t>(b) << 32) | a;
}

// The Bullet pose of a body; a parked body's is brought up to date from its transform first.
const btTransform& BodyPose(BodyEntry& b);

WorldImpl& World();
WorldImpl* FindWorld();

// Hull building, kept separate for tests and benchmarks: duplicate points removed, then at
// most maxPoints extreme points kept.
std::vector<btVector3> ReduceHullPoints(const std::vector<btVector3>& points, int maxPoints = kMaxHullPoints);

}  // namespace physics_detail
