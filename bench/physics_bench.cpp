// One physics step through the engine layer against one step of raw Bullet holding the same
// bodies, interleaved in the same process so that the ratio holds on a noisy machine. Both
// worlds are set up alike (shapes, margins, masses, damping, sleeping, continuous collision,
// joints), so they simulate the same motion step for step.
//
// Counters: engine_us and bullet_us per step, ratio = engine / bullet (goal: <= 1.15),
// drift_m = the largest distance between a body in one world and its twin in the other at
// the end. The *Frame variants time a whole engine frame (behaviour passes included).

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "app/GameSystems.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace {

constexpr float kDt = 0.02f;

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

struct EngineScene {
  std::unique_ptr<Engine> engine;
  PhysicsWorld* world = nullptr;
  std::vector<RigidBody*> bodies;

  explicit EngineScene(const std::vector<Part>& parts) {
    EngineOptions o;
    o.frameTime = kDt;
    o.fixedStep = kDt;
    engine = std::make_unique<Engine>(o);
    AddGameSystems(*engine);
    engine->Scenes().SetActiveScene(engine->Scenes().CreateScene("Bench"));
    SceneObject* ground = SceneObject::Create("Ground");
    ground->GetTransform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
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

struct RawScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;

  explicit RawScene(const std::vector<Part>& parts) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    auto ground = std::make_unique<btBoxShape>(btVector3(50, 0.5f, 50));
    ground->setMargin(0.04f);
    btRigidBody::btRigidBodyConstructionInfo gi(0, nullptr, ground.get());
    gi.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
    bodies.push_back(std::make_unique<btRigidBody>(gi));
    world.addRigidBody(bodies.back().get(), 1, -1);
    shapes.push_back(std::move(ground));
    for (const Part& p : parts) {
      std::unique_ptr<btCollisionShape> shape;
      switch (p.kind) {
        case ShapeKind::Box: {
          btVector3 half = Bt(p.size) * 0.5f;
          auto box = std::make_unique<btBoxShape>(half);
          box->setMargin(std::min(btScalar(0.04), std::min(half.x(), std::min(half.y(), half.z())) * 0.2f));
          shape = std::move(box);
          break;
        }
        case ShapeKind::Sphere:
          shape = std::make_unique<btSphereShape>(p.size.x);
          break;
        case ShapeKind::Capsule:
          if (p.direction == 0)
            shape = std::make_unique<btCapsuleShapeX>(p.size.x, p.size.y);
          else
            shape = std::make_unique<btCapsuleShape>(p.size.x, p.size.y);
          break;
      }
      btVector3 inertia;
      shape->calculateLocalInertia(p.mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(p.mass, nullptr, shape.get(), inertia);
      info.m_startWorldTransform = btTransform(Bt(p.rotation), Bt(p.position));
      auto body = std::make_unique<btRigidBody>(info);
      body->setDamping(0, Damping(0.05f));
      btVector3 mn, mx;
      shape->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 e = mx - mn;
      btScalar size = std::min(e.x(), std::min(e.y(), e.z()));
      body->setCcdMotionThreshold(size * 0.2f);
      body->setCcdSweptSphereRadius(size * 0.2f);
      body->setSleepingThresholds(0.25f, 0.25f);
      world.addRigidBody(body.get(), 1, -1);
      bodies.push_back(std::move(body));
      shapes.push_back(std::move(shape));
    }
    for (size_t i = 0; i < parts.size(); ++i) {
      const Part& p = parts[i];
      if (p.joint == Part::JointKind::None) continue;
      btRigidBody& a = *bodies[i + 1];
      btRigidBody& b = *bodies[static_cast<size_t>(p.parent) + 1];
      std::unique_ptr<btTypedConstraint> c;
      if (p.joint == Part::JointKind::Cone) {
        btTransform frame(Basis(Bt(p.jointAxis), btVector3(0, 1, 0)), Bt(p.jointAnchor));
        float mid = (-20 + 70) * 0.5f * Mathf::Deg2Rad;
        btTransform fa = a.getWorldTransform().inverse() * frame * btTransform(btQuaternion(btVector3(1, 0, 0), mid));
        btTransform fb = b.getWorldTransform().inverse() * frame;
        auto cone = std::make_unique<btConeTwistConstraint>(a, b, fa, fb);
        cone->setLimit(40 * Mathf::Deg2Rad, 40 * Mathf::Deg2Rad, 45 * Mathf::Deg2Rad);
        c = std::move(cone);
      } else {
        btMatrix3x3 ax = Basis(Bt(p.jointAxis), btVector3(0, 1, 0));
        btMatrix3x3 z(ax[0][1], ax[0][2], ax[0][0], ax[1][1], ax[1][2], ax[1][0], ax[2][1], ax[2][2], ax[2][0]);
        btTransform frame(z, Bt(p.jointAnchor));
        c = std::make_unique<btHingeConstraint>(a, b, a.getWorldTransform().inverse() * frame,
                                                b.getWorldTransform().inverse() * frame, false);
      }
      world.addConstraint(c.get(), true);
      joints.push_back(std::move(c));
    }
  }
  ~RawScene() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  void Step() { world.stepSimulation(kDt, 0, kDt); }
};

// ---------------------------------------------------------------------------------------------

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void Compare(benchmark::State& state, const std::vector<Part>& parts, bool wholeFrame) {
  EngineScene eng(parts);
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
  double n = static_cast<double>(state.iterations());
  state.counters["engine_us"] = engineTime / n * 1e6;
  state.counters["bullet_us"] = bulletTime / n * 1e6;
  state.counters["ratio"] = bulletTime > 0 ? engineTime / bulletTime : 0;
  // How far the two worlds drifted apart: both should have simulated the same motion.
  double drift = 0;
  for (size_t i = 0; i < eng.bodies.size(); ++i) {
    Vector3 p = eng.bodies[i]->WorldCenterOfMass();
    btVector3 q = raw.bodies[i + 1]->getCenterOfMassPosition();
    drift = std::max(drift, static_cast<double>((Bt(p) - q).length()));
  }
  state.counters["drift_m"] = drift;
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
BENCHMARK(BM_RagdollsFrame)->Arg(20)->Iterations(300)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
