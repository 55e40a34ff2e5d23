/*
 * Runs one crowded scene twice, each time in a fresh engine, and demands that the active rigid
 * bodies end with the same positions and rotations bit for bit. BuildBusyScene fills the scene,
 * RunBusyScene builds it and drives it frame by frame, and Hash folds the final poses into one
 * number. The scene's layout and pushes come from constants and loop counters, so nothing in its
 * input differs between runs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kit/PhysicsKit.h"
#include "app/GameSystems.h"
#include "platform/physics/Joint.h"

namespace {
using Determinism = PhysicsTest;

// A pile of boxes and balls, a swinging chain, a kinematic sweeper and a trigger.
void BuildBusyScene() {
  SceneObject* floor = SceneObject::Create("Floor");
  floor->GetTransform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->SetSize({30, 1, 30});
  for (int i = 0; i < 40; ++i) {
    SceneObject* o = SceneObject::Create("Piece");
    // Depends on i alone, so each build is identical: piece 7 sits at x = 2 * 0.9 - 2 = -0.2, y =
    // 0.6 + 1.1 = 1.7, z = 0.3.
    o->GetTransform()->SetPosition({(i % 5) * 0.9f - 2, 0.6f + (i / 5) * 1.1f, (i % 3) * 0.3f});
    o->GetTransform()->SetRotation(Quaternion::Euler(i * 7.0f, i * 13.0f, 0));
    if (i % 3 == 0)
      o->AddComponent<SphereCollider>()->SetRadius(0.45f);
    else
      o->AddComponent<BoxCollider>()->SetSize({0.8f, 0.8f, 0.8f});
    o->AddComponent<RigidBody>()->SetMass(1 + (i % 4));
  }
  RigidBody* prev = nullptr;
  for (int i = 0; i < 4; ++i) {
    SceneObject* link = SceneObject::Create("Link");
    // Links are spaced by the capsule's height, so the anchor on top of one meets the bottom of
    // the one before: 5.2 + 0.4 = 6 - 0.4.
    link->GetTransform()->SetPosition({5, 6 - i * 0.8f, 0});
    auto* cap = link->AddComponent<CapsuleCollider>();
    cap->SetRadius(0.1f);
    cap->SetHeight(0.8f);
    RigidBody* rb = link->AddComponent<RigidBody>();
    auto* j = link->AddComponent<CharacterJoint>();
    j->SetAnchor({0, 0.4f, 0});
    j->SetAxis({0, -1, 0});
    if (prev) j->SetConnectedBody(prev);
    if (i == 3) rb->AddForce({5, 0, 2}, ForceMode::VelocityChange);
    prev = rb;
  }
  SceneObject* sweeper = SceneObject::Create("Sweeper");
  sweeper->GetTransform()->SetPosition({-6, 0.5f, 0});
  sweeper->AddComponent<BoxCollider>()->SetSize({0.5f, 1, 6});
  sweeper->AddComponent<RigidBody>()->SetIsKinematic(true);
  SceneObject* zone = SceneObject::Create("Zone");
  zone->AddComponent<SphereCollider>()->SetRadius(2);
  zone->GetComponent<SphereCollider>()->SetIsTrigger(true);
}

uint64_t Hash(Engine& e) {
  uint64_t h = 1469598103934665603ull;
  // Mixes raw bits, not rounded values, so a float that differs in its last bit changes the
  // result; so does another visiting order.
  auto mix = [&](float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    h = (h ^ bits) * 1099511628211ull;
  };
  e.ForEachActiveComponent([&](Component* c) {
    if (auto* rb = dynamic_cast<RigidBody*>(c)) {
      Vector3 p = rb->GetTransform()->Position();
      Quaternion q = rb->GetTransform()->Rotation();
      for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
    }
    return true;
  });
  return h;
}

uint64_t RunBusyScene(std::unique_ptr<Engine>& engine, int steps) {
  BuildBusyScene();
  RigidBody* sweeper = nullptr;
  for (RigidBody* rb : engine->FindAllActive<RigidBody>())
    if (rb->GetObject()->Name() == "Sweeper") sweeper = rb;
  for (int i = 0; i < steps; ++i) {
    sweeper->MovePosition({-6 + 0.04f * i, 0.5f, 0});
    engine->Frame();
  }
  return Hash(*engine);
}
}  // namespace

TEST_F(Determinism, SameSceneSameStepsSameBits) {
  BuildBusyScene();
  uint64_t start = Hash(*engine);
  // Resetting first ends the old engine before the next is constructed; assigning alone would keep
  // both alive for a moment.
  engine.reset();
  engine = std::make_unique<Engine>(Options());
  AddGameSystems(*engine);
  MakeScene();
  uint64_t first = RunBusyScene(engine, 300);
  engine.reset();
  engine = std::make_unique<Engine>(Options());
  AddGameSystems(*engine);
  MakeScene();
  uint64_t second = RunBusyScene(engine, 300);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, start);  // the scene did move
}
