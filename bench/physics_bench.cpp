// One physics step through the engine layer against one step of raw Bullet holding the same
// bodies, interleaved in the same process so that the ratio holds on a noisy machine. Both
// worlds are set up alike (shapes, margins, masses, damping, the engine's sleeping rule and
// closed-form contacts, continuous collision, joints), so they simulate the same motion step
// for step.
//
// Counters: engine_us and bullet_us per step, ratio = engine / bullet (goal: <= 1.15),
// drift_m = the largest distance between a body in one world and its twin in the other at
// the end. Where both worlds do the same work the drift must be 0: a case whose drift passes
// kDriftTolerance is marked failed and the program exits with status 1. The *Frame variants
// time a whole engine frame (behaviour passes included) against the raw step.
//
// BM_AnimatedRagdolls: live enemies, a dynamic capsule each walking about and a ragdoll of
// kinematic, collision-less bones that an animation turns every step. Raw Bullet holds what
// a hand-written program would: the capsules in the world, the bones' bodies and joints
// beside it (the engine parks them out of its world too). The posing is timed on both sides:
// the engine's transforms written by the animation, and the raw bones set by hand.
// BM_Pieces: whole frames with shattered pieces lying about (frame_ms, goal <= 16.7 at 2,500
// on one core); there is no raw twin, so no ratio and no drift.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "app/GameSystems.h"
#include "platform/core/Engine.h"
#include "platform/data/ProjectSettings.h"
#include "platform/physics/ClosedFormContacts.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "slicing/PieceFade.h"

namespace {

constexpr float kDt = 0.02f;
// Twins further apart than this at the end did not do the same work.
constexpr double kDriftTolerance = 1e-6;
bool s_driftFailed = false;

// ---------------------------------------------------------------------------------------------
// Scene description shared by both builders

enum class ShapeKind { Box, Sphere, Capsule };
struct Part {
  ShapeKind kind = ShapeKind::Box;
  Vector3 size;  // box: full size; sphere: x = radius; capsule: x = radius, y = height
  int direction = 1;
  Vector3 position;
  Quaternion rotation;
  float mass = 1;
  int parent = -1;  // scene hierarchy (engine) and joint partner
  enum class JointKind { None, Cone, Hinge } joint = JointKind::None;
  Vector3 jointAnchor;  // world
  Vector3 jointAxis{1, 0, 0};
};

std::vector<Part> BoxScene(int count) {
  std::vector<Part> parts;
  const int side = 10;
  for (int i = 0; i < count; ++i) {
    int layer = i / (side * side), cell = i % (side * side);
    Part p;
    p.kind = ShapeKind::Box;
    p.size = {0.5f, 0.5f, 0.5f};
    p.position = Vector3((cell % side) * 0.7f - 3.2f, 0.4f + layer * 0.6f, (cell / side) * 0.7f - 3.2f);
    p.rotation = Quaternion::Euler(0, (i * 37) % 90, (i * 11) % 20).Normalized();  // as transforms keep it
    p.mass = 1;
    parts.push_back(p);
  }
  return parts;
}

void AddRagdoll(std::vector<Part>& parts, Vector3 at) {
  int base = static_cast<int>(parts.size());
  auto add = [&](ShapeKind k, Vector3 size, int dir, Vector3 pos, float mass, int parent, Part::JointKind j,
                 Vector3 anchor, Vector3 axis) {
    Part p;
    p.kind = k;
    p.size = size;
    p.direction = dir;
    p.position = at + pos;
    p.mass = mass;
    p.parent = parent < 0 ? -1 : base + parent;
    p.joint = j;
    p.jointAnchor = at + anchor;
    p.jointAxis = axis;
    parts.push_back(p);
  };
  using J = Part::JointKind;
  add(ShapeKind::Box, {0.3f, 0.2f, 0.2f}, 1, {0, 1.0f, 0}, 3, -1, J::None, {}, {});                     // 0 pelvis
  add(ShapeKind::Box, {0.32f, 0.35f, 0.2f}, 1, {0, 1.3f, 0}, 3, 0, J::Cone, {0, 1.1f, 0}, {0, 1, 0});   // 1 spine
  add(ShapeKind::Sphere, {0.12f, 0, 0}, 1, {0, 1.62f, 0}, 1.5f, 1, J::Cone, {0, 1.49f, 0}, {0, 1, 0});  // 2 head
  for (int s = -1; s <= 1; s += 2) {
    float x = static_cast<float>(s);
    int upperArm = static_cast<int>(parts.size()) - base;
    add(ShapeKind::Capsule, {0.05f, 0.3f, 0}, 0, {0.31f * x, 1.4f, 0}, 1, 1, J::Cone, {0.16f * x, 1.4f, 0}, {x, 0, 0});
    add(ShapeKind::Capsule, {0.045f, 0.3f, 0}, 0, {0.61f * x, 1.4f, 0}, 1, upperArm, J::Hinge, {0.46f * x, 1.4f, 0},
        {0, 0, 1});
    int upperLeg = static_cast<int>(parts.size()) - base;
    add(ShapeKind::Capsule, {0.07f, 0.45f, 0}, 1, {0.1f * x, 0.67f, 0}, 2, 0, J::Cone, {0.1f * x, 0.9f, 0}, {0, -1, 0});
    add(ShapeKind::Capsule, {0.06f, 0.45f, 0}, 1, {0.1f * x, 0.22f, 0}, 1.5f, upperLeg, J::Hinge, {0.1f * x, 0.445f, 0},
        {1, 0, 0});
  }
}

std::vector<Part> RagdollScene(int count) {
  std::vector<Part> parts;
  for (int i = 0; i < count; ++i)
    AddRagdoll(parts, Vector3((i % 5) * 1.6f - 3.2f, 0.3f + (i / 5) * 0.2f, (i / 5) * 1.2f));
  return parts;
}

// ---------------------------------------------------------------------------------------------
// Engine side

// An engine stepping at the bench's step, with the ground in its scene.
std::unique_ptr<Engine> BenchEngine() {
  EngineOptions o;
  o.frameTime = kDt;
  o.fixedStep = kDt;
  auto engine = std::make_unique<Engine>(o);
  AddGameSystems(*engine);
  engine->Scenes().SetActiveScene(engine->Scenes().CreateScene("Bench"));
  SceneObject* ground = SceneObject::Create("Ground");
  ground->GetTransform()->SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
  return engine;
}

// The joints of `parts` (parents index `objects`, which holds the parts' objects).
void AddJoints(const std::vector<Part>& parts, const std::vector<SceneObject*>& objects) {
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    if (p.joint == Part::JointKind::None) continue;
    SceneObject* o = objects[i];
    Joint* j = p.joint == Part::JointKind::Cone ? static_cast<Joint*>(o->AddComponent<CharacterJoint>())
                                                : static_cast<Joint*>(o->AddComponent<HingeJoint>());
    j->SetAnchor(p.jointAnchor - p.position);
    j->SetAxis(p.jointAxis);
    j->SetConnectedBody(objects[static_cast<size_t>(p.parent)]->GetComponent<RigidBody>());
  }
}

struct EngineScene {
  std::unique_ptr<Engine> engine = BenchEngine();
  PhysicsWorld* world = nullptr;
  std::vector<RigidBody*> bodies;

  explicit EngineScene(const std::vector<Part>& parts) {
    std::vector<SceneObject*> objects;
    for (const Part& p : parts) {
      Transform* parent = p.parent >= 0 ? objects[static_cast<size_t>(p.parent)]->GetTransform() : nullptr;
      SceneObject* o = SceneObject::Create("Part", parent);
      o->GetTransform()->SetPosition(p.position);
      o->GetTransform()->SetRotation(p.rotation);
      switch (p.kind) {
        case ShapeKind::Box:
          o->AddComponent<BoxCollider>()->SetSize(p.size);
          break;
        case ShapeKind::Sphere:
          o->AddComponent<SphereCollider>()->SetRadius(p.size.x);
          break;
        case ShapeKind::Capsule: {
          auto* c = o->AddComponent<CapsuleCollider>();
          c->SetRadius(p.size.x);
          c->SetHeight(p.size.y + 2 * p.size.x);
          c->SetDirection(p.direction);
          break;
        }
      }
      RigidBody* rb = o->AddComponent<RigidBody>();
      rb->SetMass(p.mass);
      bodies.push_back(rb);
      objects.push_back(o);
    }
    AddJoints(parts, objects);
    world = &engine->GetSystem<PhysicsWorld>();
    world->Sync();
  }
};

// ---------------------------------------------------------------------------------------------
// Raw Bullet side, configured as the engine layer configures it

btVector3 Bt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
btQuaternion Bt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }

float Damping(float drag) { return drag <= 0 ? 0 : 1.0f - std::pow(1.0f + drag * kDt, -1.0f / kDt); }

btMatrix3x3 Basis(btVector3 x, btVector3 y) {
  x.normalize();
  y -= x * x.dot(y);
  if (y.length2() < 1e-12f) y = btFabs(x.x()) < 0.9f ? btVector3(1, 0, 0).cross(x) : btVector3(0, 1, 0).cross(x);
  y.normalize();
  btVector3 z = x.cross(y);
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// The straight part of a capsule of this radius and whole height, rounded as the engine
// rounds it: a height of 1.2f instead of 1.8f - 2 * 0.3f puts the twins' contacts a few
// nanometres apart, and their walkers drift apart from the first step.
float CapsuleCore(float radius, float height) { return height - 2 * radius; }

std::unique_ptr<btCollisionShape> RawShape(const Part& p) {
  switch (p.kind) {
    case ShapeKind::Box: {
      btVector3 half = Bt(p.size) * 0.5f;
      auto box = std::make_unique<btBoxShape>(half);
      box->setMargin(std::min(btScalar(0.04), std::min(half.x(), std::min(half.y(), half.z())) * 0.2f));
      return box;
    }
    case ShapeKind::Sphere:
      return std::make_unique<btSphereShape>(p.size.x);
    case ShapeKind::Capsule: {
      float h = CapsuleCore(p.size.x, p.size.y + 2 * p.size.x);
      if (p.direction == 0) return std::make_unique<btCapsuleShapeX>(p.size.x, h);
      return std::make_unique<btCapsuleShape>(p.size.x, h);
    }
  }
  return nullptr;
}

// The joint of part `p` between `a` (the part) and `b` (its parent), anchored at `anchor`.
std::unique_ptr<btTypedConstraint> RawJoint(const Part& p, btRigidBody& a, btRigidBody& b, btVector3 anchor) {
  if (p.joint == Part::JointKind::Cone) {
    btTransform frame(Basis(Bt(p.jointAxis), btVector3(0, 1, 0)), anchor);
    float mid = (-20 + 70) * 0.5f * Mathf::Deg2Rad;
    btTransform fa = a.getWorldTransform().inverse() * frame * btTransform(btQuaternion(btVector3(1, 0, 0), mid));
    btTransform fb = b.getWorldTransform().inverse() * frame;
    auto cone = std::make_unique<btConeTwistConstraint>(a, b, fa, fb);
    cone->setLimit(40 * Mathf::Deg2Rad, 40 * Mathf::Deg2Rad, 45 * Mathf::Deg2Rad);
    return cone;
  }
  btMatrix3x3 ax = Basis(Bt(p.jointAxis), btVector3(0, 1, 0));
  btMatrix3x3 z(ax[0][1], ax[0][2], ax[0][0], ax[1][1], ax[1][2], ax[1][0], ax[2][1], ax[2][2], ax[2][0]);
  btTransform frame(z, anchor);
  return std::make_unique<btHingeConstraint>(a, b, a.getWorldTransform().inverse() * frame,
                                             b.getWorldTransform().inverse() * frame, false);
}

// A world with the ground, holding bodies set up as the engine sets up its own.
struct RawWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape groundShape{btVector3(50, 0.5f, 50)};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;  // outlive the bodies
  std::vector<std::unique_ptr<btRigidBody>> bodies;       // in the world, the ground first
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  bool first = true;

  RawWorld() {
    // The engine's contacts between capsules and boxes, as the project sets them, so that both
    // worlds do the same work.
    if (ProjectSettings::Current().closedFormContacts) RegisterClosedFormContacts(dispatcher);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    groundShape.setMargin(0.04f);
    btRigidBody::btRigidBodyConstructionInfo gi(0, nullptr, &groundShape);
    gi.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
    bodies.push_back(std::make_unique<btRigidBody>(gi));
    world.addRigidBody(bodies.back().get(), 1, -1);
    // Static colliders sleep in the engine's world, so that Bullet does not refresh their boxes.
    bodies.back()->setActivationState(ISLAND_SLEEPING);
  }
  ~RawWorld() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }

  btCollisionShape* Keep(std::unique_ptr<btCollisionShape> shape) {
    shapes.push_back(std::move(shape));
    return shapes.back().get();
  }

  btRigidBody* AddBody(btCollisionShape* shape, float mass, const btTransform& pose) {
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = pose;
    auto body = std::make_unique<btRigidBody>(info);
    body->setDamping(0, Damping(0.05f));
    btVector3 mn, mx;
    shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 e = mx - mn;
    btScalar size = std::min(e.x(), std::min(e.y(), e.z()));
    body->setCcdMotionThreshold(size * 0.2f);
    body->setCcdSweptSphereRadius(size * 0.2f);
    body->setSleepingThresholds(PhysicsWorld::LinearSleepSpeed(),
                                PhysicsWorld::AngularSleepSpeed(std::max(mn.length(), mx.length())));
    world.addRigidBody(body.get(), 1, -1);
    bodies.push_back(std::move(body));
    return bodies.back().get();
  }

  // The engine refreshes the box of everything whose transform was set before its first
  // step (the ground first): the same here, or the broadphase finds its pairs in another order.
  void Step() {
    if (first) {
      first = false;
      for (auto& b : bodies) world.updateSingleAabb(b.get());
    }
    world.stepSimulation(kDt, 0, kDt);
  }
};

struct RawScene : RawWorld {
  std::vector<btRigidBody*> parts;

  explicit RawScene(const std::vector<Part>& list) {
    for (const Part& p : list) {
      parts.push_back(AddBody(Keep(RawShape(p)), p.mass, btTransform(Bt(p.rotation), Bt(p.position))));
    }
    for (size_t i = 0; i < list.size(); ++i) {
      const Part& p = list[i];
      if (p.joint == Part::JointKind::None) continue;
      joints.push_back(RawJoint(p, *parts[i], *parts[static_cast<size_t>(p.parent)], Bt(p.jointAnchor)));
      world.addConstraint(joints.back().get(), true);
    }
  }
};

// ---------------------------------------------------------------------------------------------

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void ReportRatio(benchmark::State& state, double engineTime, double bulletTime) {
  double n = static_cast<double>(state.iterations());
  state.counters["engine_us"] = engineTime / n * 1e6;
  state.counters["bullet_us"] = bulletTime / n * 1e6;
  state.counters["ratio"] = bulletTime > 0 ? engineTime / bulletTime : 0;
}

// The twins' distance at the end; past the tolerance the case fails, loudly.
void ReportDrift(benchmark::State& state, double drift) {
  state.counters["drift_m"] = drift;
  if (drift <= kDriftTolerance) return;
  s_driftFailed = true;
  char buf[160];
  std::snprintf(buf, sizeof buf, "the worlds drifted %.3g m apart (tolerance %.0g m): they did not do the same work",
                drift, kDriftTolerance);
  std::fprintf(stderr, "physics bench: %s\n", buf);
  state.SkipWithError(buf);
}

void Compare(benchmark::State& state, std::vector<Part> parts, bool wholeFrame) {
  EngineScene eng(parts);
  // The poses as the engine's transforms hold them (a quaternion read back is not always the
  // one written to the last bit).
  for (size_t i = 0; i < parts.size(); ++i) {
    parts[i].position = eng.bodies[i]->GetTransform()->Position();
    parts[i].rotation = eng.bodies[i]->GetTransform()->Rotation();
  }
  RawScene raw(parts);
  double engineTime = 0, bulletTime = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (wholeFrame)
      eng.engine->Frame();
    else
      eng.world->FixedStep(kDt);
    auto t1 = std::chrono::steady_clock::now();
    raw.Step();
    auto t2 = std::chrono::steady_clock::now();
    engineTime += Seconds(t0, t1);
    bulletTime += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t0, t1));
  }
  ReportRatio(state, engineTime, bulletTime);
  // How far the two worlds drifted apart: both should have simulated the same motion.
  double drift = 0;
  for (size_t i = 0; i < eng.bodies.size(); ++i) {
    Vector3 p = eng.bodies[i]->WorldCenterOfMass();
    btVector3 q = raw.parts[i]->getCenterOfMassPosition();
    drift = std::max(drift, static_cast<double>((Bt(p) - q).length()));
  }
  ReportDrift(state, drift);
}

// ---------------------------------------------------------------------------------------------
// Animated ragdolls: live enemies

// Where the walkers go and how the limbs swing, the same for both worlds.
Vector3 WalkVelocity(size_t i, int step) {
  float a = static_cast<float>(step) * kDt * 0.7f + static_cast<float>(i);
  return Vector3(std::cos(a), 0, std::sin(a)) * 1.5f;
}
Quaternion Swing(size_t bone, int step) {
  float a = std::sin(static_cast<float>(step) * kDt * 6.0f + static_cast<float>(bone)) * 30.0f;
  return Quaternion::Euler(a, 0, 0);
}
Vector3 WalkerAt(int i) { return Vector3((i % 25) * 2.0f - 24.0f, 0.9f, (i / 25) * 2.0f - 20.0f); }
constexpr float kWalkerMass = 10;

struct EngineWalkers {
  std::unique_ptr<Engine> engine = BenchEngine();
  PhysicsWorld* world = nullptr;
  std::vector<RigidBody*> capsules;
  std::vector<std::vector<Transform*>> bones;  // per walker, in the order of the bone list
  int step = 0;

  EngineWalkers(int count, const std::vector<Part>& bonesAtOrigin) {
    for (int w = 0; w < count; ++w) {
      Vector3 at = WalkerAt(w);
      SceneObject* root = SceneObject::Create("Enemy");
      root->GetTransform()->SetPosition(at);
      auto* capsule = root->AddComponent<CapsuleCollider>();
      capsule->SetRadius(0.3f);
      capsule->SetHeight(1.8f);
      RigidBody* rb = root->AddComponent<RigidBody>();
      rb->SetMass(kWalkerMass);
      rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
      capsules.push_back(rb);
      std::vector<SceneObject*> objects;
      bones.emplace_back();
      for (const Part& p : bonesAtOrigin) {
        Transform* parent =
            p.parent >= 0 ? objects[static_cast<size_t>(p.parent)]->GetTransform() : root->GetTransform();
        SceneObject* b = SceneObject::Create("Bone", parent);
        b->GetTransform()->SetPosition(at + p.position - Vector3(0, 0.9f, 0));
        auto* c = b->AddComponent<BoxCollider>();
        c->SetSize(p.size);
        c->SetEnabled(false);  // as a live enemy's ragdoll: no collider until it falls
        RigidBody* body = b->AddComponent<RigidBody>();
        body->SetMass(p.mass);
        body->SetIsKinematic(true);
        body->SetDetectCollisions(false);
        objects.push_back(b);
        bones.back().push_back(b->GetTransform());
      }
      AddJoints(bonesAtOrigin, objects);
    }
    world = &engine->GetSystem<PhysicsWorld>();
    world->Sync();
  }

  // What the game's animation and enemy code do before each step.
  void Drive() {
    for (size_t w = 0; w < capsules.size(); ++w) {
      capsules[w]->SetVelocity(WalkVelocity(w, step));
      for (size_t b = 1; b < bones[w].size(); ++b) bones[w][b]->SetLocalRotation(Swing(b, step));
    }
    ++step;
  }
};

struct RawWalkers : RawWorld {
  btCollisionShape* capsuleShape = Keep(std::make_unique<btCapsuleShape>(0.3f, CapsuleCore(0.3f, 1.8f)));
  std::vector<btCollisionShape*> boneShapes;
  std::vector<btRigidBody*> capsules;
  std::vector<std::unique_ptr<btRigidBody>> bones;             // out of the world: nothing collides with them
  std::vector<std::unique_ptr<btTypedConstraint>> boneJoints;  // out of the world too
  std::vector<btVector3> restOffsets;  // of each bone from its parent (the capsule for the first)
  std::vector<int> parents;
  int step = 0;

  RawWalkers(int count, const std::vector<Part>& bonesAtOrigin) {
    for (const Part& p : bonesAtOrigin) {
      Vector3 parentAt = p.parent >= 0 ? bonesAtOrigin[static_cast<size_t>(p.parent)].position : Vector3(0, 0.9f, 0);
      restOffsets.push_back(Bt(p.position - parentAt));
      parents.push_back(p.parent);
      boneShapes.push_back(Keep(RawShape(p)));
    }
    for (int w = 0; w < count; ++w) {
      btRigidBody* body = AddBody(capsuleShape, kWalkerMass, btTransform(btQuaternion::getIdentity(), Bt(WalkerAt(w))));
      body->setLinearFactor(btVector3(1, 0, 1));
      body->setAngularFactor(btVector3(0, 0, 0));
      capsules.push_back(body);
      size_t base = bones.size();
      for (size_t i = 0; i < bonesAtOrigin.size(); ++i) {
        btRigidBody::btRigidBodyConstructionInfo bi(0, nullptr, boneShapes[i]);
        auto bone = std::make_unique<btRigidBody>(bi);
        bone->setCollisionFlags(bone->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        bones.push_back(std::move(bone));
      }
      Pose(static_cast<size_t>(w));
      for (size_t i = 0; i < bonesAtOrigin.size(); ++i) {
        const Part& p = bonesAtOrigin[i];
        if (p.joint == Part::JointKind::None) continue;
        boneJoints.push_back(RawJoint(p, *bones[base + i], *bones[base + static_cast<size_t>(p.parent)],
                                      Bt(p.jointAnchor + WalkerAt(w) - Vector3(0, 0.9f, 0))));
      }
    }
  }

  // The bones of one walker follow its capsule and the animation.
  void Pose(size_t w) {
    size_t n = restOffsets.size();
    btTransform root = capsules[w]->getWorldTransform();
    for (size_t i = 0; i < n; ++i) {
      btRigidBody& bone = *bones[w * n + i];
      const btTransform& parent =
          parents[i] >= 0 ? bones[w * n + static_cast<size_t>(parents[i])]->getWorldTransform() : root;
      btQuaternion rot = i == 0 ? btQuaternion::getIdentity() : Bt(Swing(i, step));
      bone.setWorldTransform(parent * btTransform(rot, restOffsets[i]));
    }
  }

  // The animation: bones follow their capsules.
  void Drive() {
    for (size_t w = 0; w < capsules.size(); ++w) {
      Pose(w);
      capsules[w]->setLinearVelocity(Bt(WalkVelocity(w, step)) * capsules[w]->getLinearFactor());
      capsules[w]->activate();
    }
    ++step;
  }
};

// The bones of one ragdoll as the limp scene has them, standing at the origin.
std::vector<Part> BonesAtOrigin() {
  std::vector<Part> parts;
  AddRagdoll(parts, Vector3());
  for (Part& p : parts) {
    // Boxes stand in for every limb: their colliders are off while the enemy lives.
    if (p.kind == ShapeKind::Sphere) p.size = Vector3(p.size.x, p.size.x, p.size.x) * 2;
    if (p.kind == ShapeKind::Capsule)
      p.size = p.direction == 0 ? Vector3(p.size.y, p.size.x * 2, p.size.x * 2)
                                : Vector3(p.size.x * 2, p.size.y, p.size.x * 2);
    p.kind = ShapeKind::Box;
  }
  return parts;
}

void BM_AnimatedRagdolls(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::vector<Part> bones = BonesAtOrigin();
  EngineWalkers eng(count, bones);
  RawWalkers raw(count, bones);
  double engineTime = 0, bulletTime = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    eng.Drive();
    eng.world->FixedStep(kDt);
    auto t1 = std::chrono::steady_clock::now();
    raw.Drive();
    raw.Step();
    auto t2 = std::chrono::steady_clock::now();
    engineTime += Seconds(t0, t1);
    bulletTime += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t0, t1));
  }
  ReportRatio(state, engineTime, bulletTime);
  double drift = 0;
  for (size_t i = 0; i < eng.capsules.size(); ++i) {
    btVector3 q = raw.capsules[i]->getCenterOfMassPosition();
    drift = std::max(drift, static_cast<double>((Bt(eng.capsules[i]->WorldCenterOfMass()) - q).length()));
  }
  ReportDrift(state, drift);
}

// ---------------------------------------------------------------------------------------------
// Shattered pieces

// A chip as the slicer leaves it, its points repeated on every face that shares them: most
// are chunks of boxes (a few corners), every third a chunk of a round part (many points on a
// curved side and a flat cut).
std::shared_ptr<Mesh> ChipMesh(std::mt19937& rng, float size, bool round) {
  std::uniform_real_distribution<float> u(-1, 1);
  Vector3 stretch(size * (0.6f + 0.4f * std::fabs(u(rng))), size * (0.3f + 0.3f * std::fabs(u(rng))),
                  size * (0.6f + 0.4f * std::fabs(u(rng))));
  std::vector<Vector3> points;
  if (round) {
    for (int i = 0; i < 60; ++i) {
      Vector3 d(u(rng), u(rng), u(rng));
      if (d.SqrMagnitude() < 1e-4f) d = Vector3::up();
      d = d.Normalized();
      d.y = std::max(d.y, -0.2f);  // the cut
      points.push_back(Vector3::Scale(d, stretch) * 0.5f);
    }
  } else {
    for (int i = 0; i < 8; ++i) {
      Vector3 c((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      c += Vector3(u(rng), u(rng), u(rng)) * 0.15f;
      points.push_back(Vector3::Scale(c, stretch));
    }
  }
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t k = 0; k < 3; ++k) {
      vertices.push_back(points[(i + k) % points.size()]);
      triangles.push_back(static_cast<int>(vertices.size()) - 1);
    }
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices(vertices);
  mesh->SetTriangles(triangles, 0);
  mesh->RecalculateBounds();
  return mesh;
}

struct PieceField {
  std::unique_ptr<Engine> engine;
  std::vector<Ref<RigidBody>> pieces;  // pieces leave once they have lain still

  explicit PieceField(int count) {
    EngineOptions o;  // the game's frame and step
    engine = std::make_unique<Engine>(o);
    AddGameSystems(*engine);
    engine->Scenes().SetActiveScene(engine->Scenes().CreateScene("Bench"));
    SceneObject* ground = SceneObject::Create("Ground");
    ground->GetTransform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    // Debris of a few dozen shatterings: clusters of chips flung about.
    const int perCluster = 50;
    for (int i = 0; i < count; ++i) {
      int cluster = i / perCluster;
      Vector3 centre((cluster % 8) * 6.0f - 21.0f, 1.0f, (cluster / 8) * 6.0f - 21.0f);
      float size = 0.05f + 0.25f * std::fabs(u(rng)) * std::fabs(u(rng));
      SceneObject* piece = SceneObject::Create("Piece");
      piece->GetTransform()->SetPosition(centre + Vector3(u(rng), 0.5f * u(rng), u(rng)) * 1.2f);
      piece->GetTransform()->SetRotation(Quaternion::Euler(u(rng) * 180, u(rng) * 180, u(rng) * 180));
      std::shared_ptr<Mesh> mesh = ChipMesh(rng, size, i % 3 == 2);
      piece->AddComponent<MeshRenderer>();
      piece->AddComponent<MeshFilter>()->SetMesh(mesh);
      auto* collider = piece->AddComponent<MeshCollider>();
      collider->SetConvex(true);
      collider->SetSharedMesh(mesh);
      RigidBody* rb = piece->AddComponent<RigidBody>();
      rb->SetVelocity(Vector3(u(rng), 1 + u(rng), u(rng)) * 3.0f);
      piece->AddComponent<PieceFade>();  // as the slicer gives every piece, with its default times
      pieces.emplace_back(rb);
    }
    engine->Frame();
  }
};

void BM_Pieces(benchmark::State& state) {
  PieceField field(static_cast<int>(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    field.engine->Frame();
    auto t1 = std::chrono::steady_clock::now();
    total += Seconds(t0, t1);
    state.SetIterationTime(Seconds(t0, t1));
  }
  state.counters["frame_ms"] = total / static_cast<double>(state.iterations()) * 1e3;
  state.counters["budget"] = total / static_cast<double>(state.iterations()) * 1e3 / 16.7;
  // What is left in the last frame: pieces awake, and pieces at all.
  int awake = 0, left = 0;
  for (const Ref<RigidBody>& rb : field.pieces) {
    if (!rb) continue;
    ++left;
    if (!rb->IsSleeping() && !rb->IsKinematic()) ++awake;
  }
  state.counters["awake_at_end"] = awake;
  state.counters["left_at_end"] = left;
}

// 300 steps: six seconds of falling, piling and settling, the same in both worlds.
void BM_Boxes(benchmark::State& state) { Compare(state, BoxScene(static_cast<int>(state.range(0))), false); }
void BM_BoxesFrame(benchmark::State& state) { Compare(state, BoxScene(static_cast<int>(state.range(0))), true); }
void BM_Ragdolls(benchmark::State& state) { Compare(state, RagdollScene(static_cast<int>(state.range(0))), false); }
void BM_RagdollsFrame(benchmark::State& state) { Compare(state, RagdollScene(static_cast<int>(state.range(0))), true); }

BENCHMARK(BM_Boxes)->Arg(100)->Arg(1000)->Iterations(300)->Repetitions(3)->UseManualTime()->Unit(
    benchmark::kMicrosecond);
BENCHMARK(BM_BoxesFrame)->Arg(1000)->Iterations(300)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ragdolls)->Arg(20)->Iterations(300)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
// Ten seconds of walking.
BENCHMARK(BM_AnimatedRagdolls)
    ->Arg(20)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(500)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// Ten seconds of frames after the shattering: flight, landing, settling.
BENCHMARK(BM_Pieces)->Arg(50)->Arg(500)->Arg(2500)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RagdollsFrame)->Arg(20)->Iterations(300)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (s_driftFailed) {
    std::fprintf(stderr, "physics bench: FAILED, twin worlds drifted apart (see above)\n");
    return 1;
  }
  return 0;
}
