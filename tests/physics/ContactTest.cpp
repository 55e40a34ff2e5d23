#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit/PhysicsKit.h"

namespace {
using Contacts = PhysicsTest;
}  // namespace

TEST_F(Contacts, FastBodyReportsItsImpactSpeedOnceToBothParties) {
  SceneObject* wall = Box("Wall", {0, 0, 10}, {6, 6, 0.5f});
  auto* wallLog = wall->AddComponent<ContactLog>();
  SceneObject* ball = Ball("Ball", {0, 0, 0}, 0.25f, 1);
  auto* ballLog = ball->AddComponent<ContactLog>();
  Body(ball)->SetUseGravity(false);
  Body(ball)->SetVelocity({0, 0, 20});
  Step(60);
  ASSERT_EQ(ballLog->Count("begin"), 1);
  ASSERT_EQ(wallLog->Count("begin"), 1);
  const auto* hit = ballLog->First("begin");
  EXPECT_EQ(hit->other, "Wall");
  // Other minus own velocity: the wall rushes at the ball.
  EXPECT_NEAR(hit->relativeVelocity.z, -20, 0.5f);
  EXPECT_GE(hit->contacts, 1);
  EXPECT_LT(hit->normal.z, -0.9f);  // from the wall towards the ball
  EXPECT_NEAR(hit->point.z, 9.75f, 0.3f);
  const auto* seen = wallLog->First("begin");
  EXPECT_EQ(seen->other, "Ball");
  EXPECT_NEAR(seen->relativeVelocity.z, 20, 0.5f);
  EXPECT_GT(seen->normal.z, 0.9f);
  EXPECT_EQ(seen->id, hit->id);
  // The ball never got through.
  EXPECT_LT(ball->GetTransform()->Position().z, 10);
}

TEST_F(Contacts, ThrownItemDoesNotPassThroughThinTargets) {
  struct Case {
    const char* name;
    bool limb;
  };
  for (Case c : {Case{"wall", false}, Case{"limb", true}}) {
    SCOPED_TRACE(c.name);
    SceneObject* target = SceneObject::Create("Target");
    target->GetTransform()->SetPosition({0, 0, 6});
    if (c.limb) {
      // An upright forearm, 8 cm thick, hanging free.
      auto* cap = target->AddComponent<CapsuleCollider>();
      cap->SetRadius(0.04f);
      cap->SetHeight(0.6f);
      target->AddComponent<RigidBody>()->SetUseGravity(false);
    } else {
      target->AddComponent<BoxCollider>()->SetSize({3, 3, 0.05f});
    }
    auto* log = target->AddComponent<ContactLog>();
    SceneObject* item = Box("Item", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, 1);
    Body(item)->SetUseGravity(false);
    Body(item)->SetVelocity({0, 0, 30});
    float maxZ = 0;
    for (int i = 0; i < 30; ++i) {
      Step();
      maxZ = std::max(maxZ, item->GetTransform()->Position().z);
    }
    EXPECT_EQ(log->Count("begin"), 1);
    if (c.limb) {
      EXPECT_GT(Body(target)->Velocity().z, 1);  // the limb took the blow
    } else {
      EXPECT_LT(maxZ, 6);
    }
    engine->DestroyImmediate(item);
    engine->DestroyImmediate(target);
  }
}

TEST_F(Contacts, LastingContactBeginsOnceAndEndsWhenLifted) {
  Floor();
  SceneObject* box = Box("Box", {0, 0.6f, 0}, {1, 1, 1}, 1);
  auto* log = box->AddComponent<ContactLog>();
  // Rolling and sliding keep the solver busy; their contact must not flicker.
  SceneObject* ball = Ball("Ball", {0, 0.5f, 5}, 0.5f, 1);
  auto* ballLog = ball->AddComponent<ContactLog>();
  Body(ball)->SetVelocity({2, 0, 0});
  SceneObject* slider = Box("Slider", {0, 0.5f, -5}, {1, 1, 1}, 1);
  auto* sliderLog = slider->AddComponent<ContactLog>();
  Body(slider)->SetVelocity({3, 0, 0});
  Step(200);  // the box settles and sleeps
  for (ContactLog* l : {log, ballLog, sliderLog}) {
    EXPECT_EQ(l->Count("begin"), 1) << l->GetObject()->Name();
    EXPECT_EQ(l->Count("end"), 0) << l->GetObject()->Name();
  }
  EXPECT_GT(ball->GetTransform()->Position().x, 5);
  Body(box)->SetVelocity({0, 5, 0});
  Step(10);
  EXPECT_EQ(log->Count("end"), 1);
  EXPECT_EQ(log->entries.back().id, log->First("begin")->id);
}

TEST_F(Contacts, BothCollidersAndBothBodiesHear) {
  Floor();
  // A body whose collider sits on a child object: both the child and the body's object hear.
  SceneObject* root = SceneObject::Create("Root");
  root->GetTransform()->SetPosition({0, 1, 0});
  root->AddComponent<RigidBody>();
  auto* rootLog = root->AddComponent<ContactLog>();
  SceneObject* part = Box("Part", {0, 1, 0}, {1, 1, 1}, 0, root->GetTransform());
  auto* partLog = part->AddComponent<ContactLog>();
  Step(60);
  EXPECT_EQ(rootLog->Count("begin"), 1);
  EXPECT_EQ(partLog->Count("begin"), 1);
  EXPECT_EQ(rootLog->First("begin")->other, "Floor");
}

TEST_F(Contacts, TriggerReportsEnterOncePerOverlap) {
  SceneObject* zone = Box("Zone", {0, 0, 5}, {2, 2, 2});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  SceneObject* walker = Box("Walker", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1);
  auto* walkerLog = walker->AddComponent<ContactLog>();
  Body(walker)->SetUseGravity(false);
  Body(walker)->SetVelocity({0, 0, 2});  // through the zone in about two seconds
  Step(250);
  EXPECT_EQ(zoneLog->Count("enter"), 1);
  EXPECT_EQ(zoneLog->Count("exit"), 1);
  EXPECT_EQ(walkerLog->Count("enter"), 1);
  EXPECT_EQ(walkerLog->First("enter")->other, "Zone");
  EXPECT_EQ(zoneLog->Count("begin"), 0);  // triggers never make contacts
  // Back through it: a second overlap, a second enter.
  Body(walker)->SetVelocity({0, 0, -2});
  Step(250);
  EXPECT_EQ(zoneLog->Count("enter"), 2);
  EXPECT_EQ(zoneLog->Count("exit"), 2);
  EXPECT_LT(walker->GetTransform()->Position().z, 3);  // nothing stopped it
}

TEST_F(Contacts, HandlersMayDestroyAndDeactivateDuringDelivery) {
  Floor();
  SceneObject* a = Box("A", {0, 0.6f, 0}, {1, 1, 1}, 1);
  SceneObject* b = Box("B", {3, 0.6f, 0}, {1, 1, 1}, 1);
  auto* floorLog = engine->Scenes().ActiveScene()->Roots()[0]->AddComponent<ContactLog>();
  auto* logA = a->AddComponent<ContactLog>();
  auto* logB = b->AddComponent<ContactLog>();
  // The first to land destroys the other and deactivates itself.
  logA->onBegin = [&](const Collision&) {
    engine->DestroyImmediate(b);
    a->SetActive(false);
  };
  logB->onBegin = [&](const Collision&) {
    engine->DestroyImmediate(a);
    b->SetActive(false);
  };
  Step(30);
  EXPECT_EQ(floorLog->Count("begin"), 1);
  EXPECT_EQ(floorLog->Count("end"), 1);  // the deactivated box left the world
  Step(5);
  EXPECT_EQ(floorLog->Count("end"), 1);
}

TEST_F(Contacts, DeactivatedObjectsLeaveAndTheirContactsEnd) {
  Floor();
  SceneObject* box = Box("Box", {0, 0.6f, 0}, {1, 1, 1}, 1);
  auto* log = box->AddComponent<ContactLog>();
  Step(30);
  ASSERT_EQ(log->Count("begin"), 1);
  box->SetActive(false);
  Step();
  EXPECT_EQ(log->Count("end"), 1);  // also to the leaving side, so its records stay true
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
  EXPECT_EQ(hit.transform->GetObject()->Name(), "Floor");
  box->SetActive(true);
  Step(30);
  EXPECT_EQ(log->Count("begin"), 2);
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
  EXPECT_EQ(hit.transform->GetObject()->Name(), "Box");
  // Destroyed: gone from the world for good.
  engine->Destroy(box);
  Step();
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
  EXPECT_EQ(hit.transform->GetObject()->Name(), "Floor");
}

TEST_F(Contacts, CollisionDetectionOffFallsThrough) {
  Floor();
  SceneObject* box = Box("Box", {0, 2, 0}, {1, 1, 1}, 1);
  Body(box)->SetDetectCollisions(false);
  Step(50);
  EXPECT_LT(box->GetTransform()->Position().y, -1);
  Body(box)->SetDetectCollisions(true);
  box->GetTransform()->SetPosition({0, 2, 0});
  Body(box)->SetVelocity({});
  Step(100);
  EXPECT_NEAR(box->GetTransform()->Position().y, 0.5f, 0.05f);
}

TEST_F(Contacts, IgnoredLayersPassThrough) {
  SceneObject* floor = Floor();
  floor->SetLayer(8);
  SceneObject* ghost = Box("Ghost", {0, 2, 0}, {1, 1, 1}, 1);
  ghost->SetLayer(9);
  SceneObject* solid = Box("Solid", {3, 2, 0}, {1, 1, 1}, 1);
  Physics::IgnoreLayerCollision(8, 9);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  Step(60);
  EXPECT_LT(ghost->GetTransform()->Position().y, -1);
  EXPECT_NEAR(solid->GetTransform()->Position().y, 0.5f, 0.05f);
  // The matrix from project settings is kept symmetric.
  std::array<uint32_t, 32> m;
  m.fill(0xFFFFFFFFu);
  m[3] &= ~(1u << 4);
  Physics::SetLayerCollisionMatrix(m);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(4, 3));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 9));
}

TEST_F(Contacts, CollidersAddedAndRemovedAtRunTime) {
  Floor();
  SceneObject* body = SceneObject::Create("Body");
  body->GetTransform()->SetPosition({0, 3, 0});
  RigidBody* rb = body->AddComponent<RigidBody>();
  Step(10);
  EXPECT_LT(body->GetTransform()->Position().y, 3);  // falls with no shape at all
  body->GetTransform()->SetPosition({0, 3, 0});
  rb->SetVelocity({});
  auto* box = body->AddComponent<BoxCollider>();
  EXPECT_EQ(box->AttachedRigidbody(), rb);
  Step(100);
  EXPECT_NEAR(body->GetTransform()->Position().y, 0.5f, 0.05f);
  // A second collider on a child widens the body.
  SceneObject* wing = Box("Wing", {2, 0.5f, 0}, {1, 1, 1}, 0, body->GetTransform());
  EXPECT_EQ(wing->GetComponent<BoxCollider>()->AttachedRigidbody(), rb);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({2, 5, 0}, Vector3::down(), hit));
  EXPECT_EQ(hit.collider, wing->GetComponent<BoxCollider>());
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_EQ(hit.transform, body->GetTransform());
  // Without the body, the colliders stay where they are, static.
  engine->Destroy(rb);
  Step();
  EXPECT_EQ(box->AttachedRigidbody(), nullptr);
  ASSERT_TRUE(Physics::Raycast({2, 5, 0}, Vector3::down(), hit));
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.transform, wing->GetTransform());
  box->SetEnabled(false);
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
  EXPECT_EQ(hit.transform->GetObject()->Name(), "Floor");
}

TEST_F(Contacts, UnsweptBodiesBornInsideEachOtherPartWithoutGainingSpeed) {
  // Two pieces born deep inside each other on the floor, as those of a hollow object are:
  // pushed apart, they never fly off, and they come to rest side by side.
  Floor();
  RigidBody* a = Body(Box("A", {0, 0.5f, 0}, {1, 1, 1}, 1));
  RigidBody* b = Body(Box("B", {0.3f, 0.5f, 0}, {1, 1, 1}, 1));
  for (RigidBody* r : {a, b}) r->SetContinuousCollision(false);
  float fastest = 0;
  for (int i = 0; i < 300; ++i) {
    Step();
    for (RigidBody* r : {a, b}) fastest = std::max(fastest, r->Velocity().Magnitude());
  }
  EXPECT_LT(fastest, 3.0f);
  EXPECT_GT(std::fabs(b->GetTransform()->Position().x - a->GetTransform()->Position().x), 0.95f);
  EXPECT_LT(a->Velocity().Magnitude() + b->Velocity().Magnitude(), 0.1f);
}

// Capsules on boxes (their contacts are worked out in closed form): standing, lying along a
// face, lying on a turned box, and pushed deep into one, each ends on the box's surface
// without sinking into it or turning over; a standing one comes to rest (a lying one may
// roll: nothing brakes rolling).
TEST_F(Contacts, CapsulesRestOnBoxesAtTheirSurface) {
  struct Case {
    const char* name;
    int direction;       // the capsule's axis
    Vector3 start;       // its centre
    float boxTurn;       // degrees about y of the box under it
    float restHeight;    // of its centre at rest
  } cases[] = {
      {"standing", 1, {0, 1.2f, 0}, 0, 0.9f},
      {"lying", 0, {0, 0.6f, 0}, 0, 0.3f},
      {"lying on a turned box", 2, {0.5f, 0.6f, 0.2f}, 30, 0.3f},
      {"pushed into the box", 0, {0, -0.1f, 0}, 0, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeScene(c.name);
    SceneObject* floor = Box("Floor", {0, -0.5f, 0}, {6, 1, 6});
    floor->GetTransform()->SetRotation(Quaternion::Euler(0, c.boxTurn, 0));
    SceneObject* o = SceneObject::Create("Capsule");
    o->GetTransform()->SetPosition(c.start);
    auto* cap = o->AddComponent<CapsuleCollider>();
    cap->SetRadius(0.3f);
    cap->SetHeight(1.8f);
    cap->SetDirection(c.direction);
    o->AddComponent<RigidBody>()->SetMass(10);
    Step(150);
    Vector3 p = o->GetTransform()->Position();
    EXPECT_NEAR(p.y, c.restHeight, 0.02f);
    if (c.direction == 1) {
      EXPECT_LT(Body(o)->Velocity().Magnitude(), 0.05f);
      EXPECT_LT(Body(o)->AngularVelocity().Magnitude(), 0.05f);
    }
    // Lying ones stay lying, standing ones standing.
    const Vector3 local = c.direction == 0 ? Vector3::right() : c.direction == 1 ? Vector3::up() : Vector3::forward();
    Vector3 axis = o->GetTransform()->Rotation() * local;
    EXPECT_NEAR(std::fabs(axis.y), c.direction == 1 ? 1.0f : 0.0f, 0.05f);
  }
}
