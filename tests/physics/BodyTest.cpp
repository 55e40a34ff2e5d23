#include <gtest/gtest.h>

#include <cmath>

#include "kit/PhysicsKit.h"

namespace {
using Bodies = PhysicsTest;
const float kDt = 0.02f;
}  // namespace

TEST_F(Bodies, FreeFallFollowsHalfGTSquared) {
  SceneObject* ball = Ball("Ball", {0, 100, 0}, 0.5f, 1);
  const int steps = 50;  // one second
  Step(steps);
  float t = steps * kDt;
  float expected = 100 - 0.5f * 9.81f * t * t;
  // Semi-implicit Euler runs ahead of the exact curve by g*dt*t/2.
  EXPECT_NEAR(ball->GetTransform()->Position().y, expected, 9.81f * kDt * t * 0.5f + 1e-3f);
  EXPECT_NEAR(Body(ball)->Velocity().y, -9.81f * t, 1e-3f);
  EXPECT_FLOAT_EQ(ball->GetTransform()->Position().x, 0);
}

TEST_F(Bodies, GravityOffAndSettableGravity) {
  SceneObject* floating = Ball("Floating", {0, 10, 0}, 0.5f, 1);
  Body(floating)->SetUseGravity(false);
  SceneObject* sideways = Ball("Sideways", {10, 10, 0}, 0.5f, 1);
  Step(10);
  EXPECT_FLOAT_EQ(floating->GetTransform()->Position().y, 10);
  Physics::SetGravity({2, 0, 0});
  float x0 = sideways->GetTransform()->Position().x;
  Step(10);
  EXPECT_NEAR(Body(sideways)->Velocity().x, 2 * 10 * kDt, 1e-4f);
  EXPECT_GT(sideways->GetTransform()->Position().x, x0);
  EXPECT_FLOAT_EQ(floating->GetTransform()->Position().y, 10);
}

TEST_F(Bodies, ForceModesChangeVelocityAsPhysicsSays) {
  struct Case {
    ForceMode mode;
    float mass;
    Vector3 input;
    Vector3 expectedDelta;  // after one step
  };
  const Case cases[] = {
      {ForceMode::Impulse, 2, {6, 0, 0}, {3, 0, 0}},  // J / m
      {ForceMode::Impulse, 0.5f, {0, 0, 1}, {0, 0, 2}},
      {ForceMode::VelocityChange, 2, {6, 0, 0}, {6, 0, 0}},  // mass ignored
      {ForceMode::VelocityChange, 40, {0, -1, 0}, {0, -1, 0}},
      {ForceMode::Force, 2, {100, 0, 0}, {1, 0, 0}},        // F / m * dt
      {ForceMode::Acceleration, 5, {0, 50, 0}, {0, 1, 0}},  // a * dt
  };
  for (const Case& c : cases) {
    SceneObject* o = Ball("B", {0, 0, 0}, 0.5f, c.mass);
    RigidBody* rb = Body(o);
    rb->SetUseGravity(false);
    Step();
    rb->AddForce(c.input, c.mode);
    Step();
    Vector3 v = rb->Velocity();
    EXPECT_NEAR(v.x, c.expectedDelta.x, 1e-4f) << static_cast<int>(c.mode) << " mass " << c.mass;
    EXPECT_NEAR(v.y, c.expectedDelta.y, 1e-4f) << static_cast<int>(c.mode) << " mass " << c.mass;
    EXPECT_NEAR(v.z, c.expectedDelta.z, 1e-4f) << static_cast<int>(c.mode) << " mass " << c.mass;
    engine->DestroyImmediate(o);
  }
}

TEST_F(Bodies, ImpulseBeforeTheFirstStepCounts) {
  SceneObject* o = Ball("B", {0, 0, 0}, 0.5f, 4);
  Body(o)->SetUseGravity(false);
  Body(o)->AddForce({8, 0, 0}, ForceMode::Impulse);
  Step();
  EXPECT_NEAR(Body(o)->Velocity().x, 2, 1e-5f);
  EXPECT_NEAR(o->GetTransform()->Position().x, 2 * kDt, 1e-5f);
}

TEST_F(Bodies, ExplosionFallsOffLinearlyAndStopsAtTheRadius) {
  const float radius = 8, strength = 10;
  struct Case {
    Vector3 pos;
    float expectedSpeed;
  };
  const Case cases[] = {
      {{2, 0, 0}, strength * (1 - 2 / radius)},
      {{0, 0, -6}, strength * (1 - 6 / radius)},
      {{0, 4, 0}, strength * (1 - 4 / radius)},
      {{8.5f, 0, 0}, 0},
      {{0, 0, 20}, 0},
  };
  std::vector<RigidBody*> bodies;
  for (const Case& c : cases) {
    RigidBody* rb = Body(Ball("B", c.pos, 0.25f, 3));
    rb->SetUseGravity(false);
    bodies.push_back(rb);
  }
  Step();
  for (RigidBody* rb : bodies) rb->AddExplosionForce(strength, Vector3(), radius, 0, ForceMode::VelocityChange);
  for (size_t i = 0; i < bodies.size(); ++i) {
    Vector3 v = bodies[i]->Velocity();
    EXPECT_NEAR(v.Magnitude(), cases[i].expectedSpeed, 1e-4f) << i;
    if (cases[i].expectedSpeed > 0) {
      EXPECT_GT(Vector3::Dot(v.Normalized(), cases[i].pos.Normalized()), 0.9999f) << i;
    }
  }
  // Radius 0 pushes with the full strength at any distance.
  bodies[4]->AddExplosionForce(strength, Vector3(), 0, 0, ForceMode::VelocityChange);
  EXPECT_NEAR(bodies[4]->Velocity().Magnitude(), strength, 1e-4f);
}

TEST_F(Bodies, ExplosionAsForceScalesWithMassAndStep) {
  RigidBody* rb = Body(Ball("B", {0, 0, 4}, 0.25f, 2));
  rb->SetUseGravity(false);
  Step();
  rb->AddExplosionForce(100, Vector3(), 8, 0, ForceMode::Force);  // half strength at 4 of 8
  Step();
  EXPECT_NEAR(rb->Velocity().z, 50 / 2.0f * kDt, 1e-4f);
}

TEST_F(Bodies, LockedAxesStayLockedUnderHits) {
  Floor();
  SceneObject* locked = Box("Locked", {0, 0.5f, 0}, {1, 1, 1}, 1);
  RigidBody* rb = Body(locked);
  rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezePositionZ |
                     RigidbodyConstraints::FreezeRotation);
  Step(5);
  Vector3 start = locked->GetTransform()->Position();
  Quaternion rot = locked->GetTransform()->Rotation();
  // A heavy ball flies in from above at an angle and strikes off-centre.
  SceneObject* hammer = Ball("Hammer", {-3, 2.0f, 0.3f}, 0.4f, 5);
  Body(hammer)->SetVelocity({12, -4, 1});
  rb->SetVelocity({0, 5, 5});  // the locked parts of a direct set are dropped
  rb->SetAngularVelocity({3, 3, 3});
  bool touched = false;
  for (int i = 0; i < 60; ++i) {
    Step();
    Vector3 p = locked->GetTransform()->Position();
    EXPECT_NEAR(p.y, start.y, 1e-6f);
    EXPECT_NEAR(p.z, start.z, 1e-6f);
    touched = touched || p.x > start.x + 0.5f;
  }
  EXPECT_TRUE(touched);  // the free axis did move
  EXPECT_EQ(rb->Velocity().y, 0);
  EXPECT_EQ(rb->Velocity().z, 0);
  EXPECT_TRUE(locked->GetTransform()->Rotation() == rot);
  EXPECT_EQ(rb->AngularVelocity().SqrMagnitude(), 0);
}

TEST_F(Bodies, KinematicMovePushesAndDynamicMoveStillCollides) {
  Floor();
  // A kinematic paddle swept through a resting box pushes it along.
  SceneObject* box = Box("Box", {2, 0.5f, 0}, {1, 1, 1}, 1);
  SceneObject* paddle = Box("Paddle", {0, 0.5f, 0}, {0.5f, 1, 2}, 1);
  Body(paddle)->SetIsKinematic(true);
  Step(10);
  for (int i = 0; i < 40; ++i) {
    Body(paddle)->MovePosition({0.1f * (i + 1), 0.5f, 0});
    Step();
  }
  EXPECT_NEAR(paddle->GetTransform()->Position().x, 4, 1e-4f);
  EXPECT_GT(box->GetTransform()->Position().x, 4.5f);

  // A dynamic body driven towards a point behind a wall stops at the wall.
  Box("Wall", {0, 1, 10}, {4, 2, 0.2f});
  SceneObject* held = Box("Held", {0, 1, 8}, {0.5f, 0.5f, 0.5f}, 1);
  Body(held)->SetUseGravity(false);
  for (int i = 0; i < 30; ++i) {
    Body(held)->MovePosition({0, 1, 12});
    Step();
  }
  EXPECT_LT(held->GetTransform()->Position().z, 10 - 0.1f - 0.2f);
  // The move does not leave momentum behind.
  Step(5);
  EXPECT_LT(Body(held)->Velocity().Magnitude(), 0.5f);
}

TEST_F(Bodies, MoveReachesTargetInOneStep) {
  SceneObject* o = Box("Held", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, 1);
  Body(o)->SetUseGravity(false);
  Step();
  Body(o)->MovePosition({1, 5, 2});
  Body(o)->MoveRotation(Quaternion::Euler(0, 30, 0));
  Step();
  Vector3 p = o->GetTransform()->Position();
  EXPECT_NEAR(p.x, 1, 1e-4f);
  EXPECT_NEAR(p.z, 2, 1e-4f);
  EXPECT_LT(Quaternion::Angle(o->GetTransform()->Rotation(), Quaternion::Euler(0, 30, 0)), 0.1f);
  EXPECT_LT(Body(o)->Velocity().Magnitude(), 1e-5f);
}

TEST_F(Bodies, TransformWrittenByGameCodeTeleportsTheBody) {
  SceneObject* o = Ball("B", {0, 10, 0}, 0.5f, 1);
  Step(5);
  float vy = Body(o)->Velocity().y;
  o->GetTransform()->SetPosition({5, 20, 0});
  Step();
  EXPECT_NEAR(o->GetTransform()->Position().x, 5, 1e-5f);
  EXPECT_NEAR(o->GetTransform()->Position().y, 20 + (vy - 9.81f * kDt) * kDt, 1e-4f);
  EXPECT_NEAR(Body(o)->Position().y, o->GetTransform()->Position().y, 1e-5f);
}

TEST_F(Bodies, SleepsAtRestAndWakesOnPush) {
  Floor();
  RigidBody* rb = Body(Box("Box", {0, 0.5f, 0}, {1, 1, 1}, 1));
  engine->RunUntil([&] { return rb->IsSleeping(); }, 400);
  ASSERT_TRUE(rb->IsSleeping());
  // No force is no push: a body that game code nudges by nothing each step stays asleep.
  rb->AddForce(Vector3::zero());
  rb->AddForceAtPosition(Vector3::zero(), {0, 1, 0});
  rb->AddTorque(Vector3::zero());
  Step();
  EXPECT_TRUE(rb->IsSleeping());
  rb->AddForce({0, 0, 3}, ForceMode::VelocityChange);
  EXPECT_FALSE(rb->IsSleeping());
  Step();
  EXPECT_GT(rb->GetTransform()->Position().z, 0.01f);
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  rb->WakeUp();
  EXPECT_FALSE(rb->IsSleeping());
}

TEST_F(Bodies, CentreOfMassFollowsTheColliders) {
  SceneObject* o = SceneObject::Create("Body");
  o->GetTransform()->SetPosition({1, 2, 3});
  auto* a = o->AddComponent<BoxCollider>();
  a->SetCenter({0, 1, 0});
  RigidBody* rb = o->AddComponent<RigidBody>();
  rb->SetUseGravity(false);
  engine->GetSystem<PhysicsWorld>().Sync();
  EXPECT_TRUE(rb->CenterOfMass() == Vector3(0, 1, 0));
  EXPECT_TRUE(rb->WorldCenterOfMass() == Vector3(1, 3, 3));
  // A second, equal box on a child: the centre moves half way.
  SceneObject* child = Box("Child", {3, 3, 3}, {1, 1, 1}, 0, o->GetTransform());
  (void)child;
  engine->GetSystem<PhysicsWorld>().Sync();
  EXPECT_TRUE(rb->WorldCenterOfMass() == Vector3(2, 3, 3));
  // Spinning about the centre of mass keeps it in place and turns the object around it.
  rb->SetAngularVelocity({0, Mathf::PI / 2 / (10 * kDt), 0});
  Step(10);
  EXPECT_LT((rb->WorldCenterOfMass() - Vector3(2, 3, 3)).Magnitude(), 1e-3f);
  EXPECT_LT((o->GetTransform()->Position() - Vector3(2, 2, 4)).Magnitude(), 0.05f);
}

TEST_F(Bodies, FallenBelowTheKillHeightSleepsWhereItIs) {
  // No floor: the box falls past the kill height and is stopped just below it; one above
  // it, held up by nothing but its own lack of gravity, goes on as before.
  Physics::SetKillHeight(-5);
  RigidBody* falls = Body(Box("Falls", {0, 0, 0}, {1, 1, 1}, 1));
  RigidBody* floats = Body(Box("Floats", {4, 0, 0}, {1, 1, 1}, 1));
  floats->SetUseGravity(false);
  floats->SetVelocity({0, -1, 0});
  Step(150);
  EXPECT_TRUE(falls->IsSleeping());
  EXPECT_LT(falls->GetTransform()->Position().y, -5);
  EXPECT_GT(falls->GetTransform()->Position().y, -6);
  EXPECT_FLOAT_EQ(falls->Velocity().SqrMagnitude(), 0);
  EXPECT_FALSE(floats->IsSleeping());
  EXPECT_NEAR(floats->GetTransform()->Position().y, -3, 1e-3f);
}

TEST_F(Bodies, RollingFrictionBringsARollingBallToRest) {
  // Two balls sent rolling along the floor: without rolling friction one rolls on for ever,
  // with it the other slows, stops and falls asleep.
  Floor();
  RigidBody* free = Body(Ball("Free", {0, 0.25f, 0}, 0.25f, 1));
  RigidBody* braked = Body(Ball("Braked", {0, 0.25f, 5}, 0.25f, 1));
  braked->SetRollingFriction(0.02f);
  Step();
  for (RigidBody* rb : {free, braked}) {
    rb->SetVelocity({2, 0, 0});
    rb->SetAngularVelocity({0, 0, -8});  // rolling, not sliding
  }
  Step(500);  // ten seconds
  EXPECT_GT(free->Velocity().Magnitude(), 1.0f);
  EXPECT_TRUE(braked->IsSleeping());
  EXPECT_LT(braked->GetTransform()->Position().x, 20);
  EXPECT_NEAR(braked->GetTransform()->Position().y, 0.25f, 0.02f);
}
