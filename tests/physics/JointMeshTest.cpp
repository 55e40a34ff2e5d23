#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "kit/PhysicsKit.h"
#include "platform/core/Log.h"
#include "platform/physics/Joint.h"
#include "platform/render/Mesh.h"

namespace {
using Joints = PhysicsTest;
using MeshColliders = PhysicsTest;

// Builds a grid of (rings + 1) rows by (segments + 1) columns from pole to pole. The last column
// repeats the first and each pole row falls on practically one point, so the mesh holds many
// repeated vertices: 40 rings and 60 segments give 41 * 61 = 2501.
std::shared_ptr<Mesh> SphereMesh(float radius, int rings, int segments) {
  auto m = std::make_shared<Mesh>();
  std::vector<Vector3> v;
  std::vector<int> tris;
  for (int r = 0; r <= rings; ++r) {
    float phi = Mathf::PI * r / rings;
    for (int s = 0; s <= segments; ++s) {
      float th = 2 * Mathf::PI * s / segments;
      v.push_back(Vector3(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)) * radius);
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // a is a grid corner and b the one a row further down; with 60 segments, r = 1 and s = 2
      // give a = 63 and b = 124. Next to the poles one of the two triangles has practically no
      // area.
      int a = r * (segments + 1) + s, b = a + segments + 1;
      tris.insert(tris.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  m->SetVertices(v);
  m->SetSubMeshCount(1);
  m->SetTriangles(tris, 0);
  return m;
}
}  // namespace

TEST_F(Joints, HingeKeepsThePendulumOnItsCircle) {
  SceneObject* bob = Box("Bob", {2, 5, 0}, {0.3f, 0.3f, 0.3f}, 1);
  auto* hinge = bob->AddComponent<HingeJoint>();
  hinge->SetAnchor({-2, 0, 0});  // the pivot at (0, 5, 0), in the bob's space
  hinge->SetAxis({0, 0, 1});
  float lowest = 5;
  for (int i = 0; i < 100; ++i) {
    Step();
    Vector3 p = bob->GetTransform()->Position();
    // The allowed error is one percent of the 2 m arm and is checked on each step, so the joint
    // may not stretch even at the fastest part of the swing.
    EXPECT_NEAR((p - Vector3(0, 5, 0)).Magnitude(), 2, 0.02f) << i;
    EXPECT_NEAR(p.z, 0, 1e-3f);
    lowest = std::min(lowest, p.y);
  }
  // The circle's lowest point is at 5 - 2 = 3, so this fails if the bob hangs still or stops
  // halfway.
  EXPECT_LT(lowest, 3.1f);  // it swung down through the bottom
}

// A joint added to bodies that already fall takes hold at once.
TEST_F(Joints, AJointAddedLaterHolds) {
  SceneObject* bob = Box("Bob", {2, 5, 0}, {0.3f, 0.3f, 0.3f}, 1);
  Step(2);
  const Vector3 pivot(0, 5, 0);
  // Measured after the fall has begun, since the bob is already a little off its starting place.
  // The joint has to keep this distance, not the original 2.
  const float radius = (bob->GetTransform()->Position() - pivot).Magnitude();
  auto* hinge = bob->AddComponent<HingeJoint>();
  // The pivot is converted with the bob's present pose, so the joint starts with no gap to close
  // and any later drift is the joint's own.
  hinge->SetAnchor(bob->GetTransform()->InverseTransformPoint(pivot));
  hinge->SetAxis({0, 0, 1});
  Step(50);
  EXPECT_EQ(engine->GetSystem<PhysicsWorld>().SteppedJointCount(), 1);
  EXPECT_NEAR((bob->GetTransform()->Position() - pivot).Magnitude(), radius, 0.02f);
}

TEST_F(Joints, HingeLimitsHold) {
  SceneObject* door = Box("Door", {0.5f, 0, 0}, {1, 2, 0.1f}, 1);
  auto* hinge = door->AddComponent<HingeJoint>();
  hinge->SetAnchor({-0.5f, 0, 0});
  hinge->SetAxis({0, 1, 0});
  hinge->SetUseLimits(true);
  hinge->SetLimits({-30, 30});
  Body(door)->SetUseGravity(false);
  Step();
  Body(door)->SetAngularVelocity({0, 6, 0});
  Step(60);
  // The solver may overshoot the 30 degree limit by 3. The lower bound below shows that the door
  // really swung, as a stuck hinge would pass this check alone. The absolute value keeps the test
  // independent of the angle's sign.
  EXPECT_LT(std::fabs(hinge->Angle()), 33);
  EXPECT_GT(std::fabs(hinge->Angle()), 20);
}

TEST_F(Joints, ConeTwistChainStaysJoinedWithinItsCone) {
  Floor(-20);
  // Three limbs hanging from a fixed point, the lowest pulled sideways.
  SceneObject* upper = Box("Upper", {0, 4.5f, 0}, {0.2f, 1, 0.2f}, 2);
  // The limbs touch end to end: Upper spans 5 to 4, Lower 4 to 3 and Hand 3 to 2.5, so each anchor
  // at a limb's top starts exactly on the end of the limb above.
  SceneObject* lower = Box("Lower", {0, 3.5f, 0}, {0.2f, 1, 0.2f}, 1.5f);
  SceneObject* hand = Box("Hand", {0, 2.75f, 0}, {0.2f, 0.5f, 0.2f}, 1);
  // With no connected body set, this joint pins the top of the chain to the fixed point (0, 5, 0).
  auto* root = upper->AddComponent<CharacterJoint>();
  root->SetAnchor({0, 0.5f, 0});
  root->SetAxis({0, -1, 0});
  auto* elbow = lower->AddComponent<CharacterJoint>();
  elbow->SetConnectedBody(Body(upper));
  elbow->SetAnchor({0, 0.5f, 0});
  elbow->SetAxis({0, -1, 0});
  elbow->SetSwingLimits(20, 20);
  auto* wrist = hand->AddComponent<CharacterJoint>();
  wrist->SetConnectedBody(Body(lower));
  wrist->SetAnchor({0, 0.25f, 0});
  wrist->SetAxis({0, -1, 0});
  Step();
  Body(hand)->AddForce({8, 0, 3}, ForceMode::Impulse);
  // Largest gaps at the root, elbow and wrist, and the largest elbow bend, over all 150 steps.
  float e0 = 0, e1 = 0, e2 = 0, ang = 0;
  for (int i = 0; i < 150; ++i) {
    Step();
    auto end = [](SceneObject* o, float up) { return o->GetTransform()->TransformPoint({0, up, 0}); };
    e0 = std::max(e0, (end(upper, 0.5f) - Vector3(0, 5, 0)).Magnitude());
    e1 = std::max(e1, (end(upper, -0.5f) - end(lower, 0.5f)).Magnitude());
    e2 = std::max(e2, (end(lower, -0.5f) - end(hand, 0.25f)).Magnitude());
    ang = std::max(ang, Vector3::Angle(upper->GetTransform()->Up(), lower->GetTransform()->Up()));
  }
  EXPECT_LT(e0, 0.05f);
  EXPECT_LT(e1, 0.05f);
  EXPECT_LT(e2, 0.05f);
  // The elbow swings up to its 20 degree cone and no farther than the solver's give.
  EXPECT_GT(ang, 15);
  EXPECT_LT(ang, 26);
}

TEST_F(MeshColliders, ConvexHullOfADenseMeshRestsAtItsRadius) {
  Floor();
  auto mesh = SphereMesh(0.5f, 40, 60);  // about 2,500 vertices, many repeated
  SceneObject* rock = SceneObject::Create("Rock");
  rock->GetTransform()->SetPosition({0, 2, 0});
  rock->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
  rock->AddComponent<RigidBody>();
  Step(150);
  EXPECT_NEAR(rock->GetTransform()->Position().y, 0.5f, 0.04f);
  RaycastHit hit;
  // The ray starts above wherever the rock is now, because it may have rolled while settling.
  ASSERT_TRUE(Physics::Raycast(rock->GetTransform()->Position() + Vector3(0, 5, 0), Vector3::down(), hit));
  EXPECT_EQ(hit.transform->GetObject()->Name(), "Rock");
}

TEST_F(MeshColliders, StaticTriangleMeshAndMissingMesh) {
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}});
  mesh->SetSubMeshCount(1);
  // Both triangles are wound so that their normals point up. They share the diagonal x = z, and
  // the ball dropped at x = 1, z = 1 lands right on that inner edge.
  mesh->SetTriangles({0, 2, 1, 0, 3, 2}, 0);
  SceneObject* ground = SceneObject::Create("Ground");
  auto* mc = ground->AddComponent<MeshCollider>();
  mc->SetConvex(false);
  mc->SetSharedMesh(mesh);
  SceneObject* empty = SceneObject::Create("Empty");
  empty->AddComponent<MeshCollider>();  // no mesh: no shape, no trouble
  SceneObject* ball = Ball("Ball", {1, 2, 1}, 0.25f, 1);
  Step(100);
  EXPECT_NEAR(ball->GetTransform()->Position().y, 0.25f, 0.03f);
  EXPECT_TRUE(Physics::OverlapSphere({0, 10, 0}, 1).empty());
  (void)empty;
}

// A mesh with a point that is not finite gets no collider, with one line naming the mesh and the
// object: Bullet would take the NaN into its tree and every body that touches it.
TEST_F(MeshColliders, AMeshWithAPointThatIsNotFiniteGetsNoCollider) {
  for (bool convex : {false, true}) {
    SCOPED_TRACE(convex ? "convex" : "triangles");
    Log::Clear();
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, std::numeric_limits<float>::quiet_NaN(), 5}});
    mesh->SetSubMeshCount(1);
    mesh->SetTriangles({0, 2, 1, 0, 3, 2}, 0);
    mesh->SetAssetPath("meshes/torn.obj");
    SceneObject* ground = SceneObject::Create("Ground");
    auto* mc = ground->AddComponent<MeshCollider>();
    mc->SetConvex(convex);
    mc->SetSharedMesh(mesh);
    Step();
    EXPECT_FALSE(Physics::Raycast(Vector3(1, 5, 1), Vector3::down(), 10.0f));
    EXPECT_TRUE(Log::Contains("meshes/torn.obj: vertex 3 is not a finite point; 'Ground' gets no mesh collider"));
    engine->DestroyImmediate(ground);
  }
}

// A live enemy's ragdoll: kinematic bones that an animation turns, their colliders off. Bullet
// steps none of it until the ragdoll falls; then it starts from the animated pose, joined.
TEST_F(Joints, AnimatedKinematicRagdollIsLeftOutUntilItFalls) {
  Floor();
  SceneObject* hips = Box("Hips", {0, 1, 0}, {0.3f, 0.2f, 0.2f}, 3);
  SceneObject* leg = Box("Leg", {0, 0.65f, 0}, {0.12f, 0.5f, 0.12f}, 2, hips->GetTransform());
  auto* knee = leg->AddComponent<CharacterJoint>();
  knee->SetConnectedBody(Body(hips));
  knee->SetAnchor({0, 0.25f, 0});
  knee->SetAxis({0, -1, 0});
  knee->SetSwingLimits(60, 60);
  // Switches both bones together: alive means kinematic, with collision detection and colliders
  // off; otherwise all three are reversed.
  auto live = [&](bool alive) {
    for (SceneObject* o : {hips, leg}) {
      Body(o)->SetIsKinematic(alive);
      Body(o)->SetDetectCollisions(!alive);
      o->GetComponent<BoxCollider>()->SetEnabled(!alive);
    }
  };
  live(true);
  PhysicsWorld& world = engine->GetSystem<PhysicsWorld>();
  // The pose of the last animated frame: i = 4 gives 8 * 5 = 40 degrees.
  Quaternion swing = Quaternion::Euler(40, 0, 0);
  for (int i = 0; i < 5; ++i) {
    hips->GetTransform()->SetPosition({0.1f * static_cast<float>(i), 1, 0});
    leg->GetTransform()->SetLocalRotation(Quaternion::Euler(8.0f * static_cast<float>(i + 1), 0, 0));
    Step();
    EXPECT_EQ(world.SteppedBodyCount(), 0) << i;
    EXPECT_EQ(world.SteppedJointCount(), 0) << i;
    // Left out of the world, a body still reads where its object is.
    EXPECT_LT((Body(leg)->Position() - leg->GetTransform()->Position()).Magnitude(), 1e-5f) << i;
  }
  EXPECT_LT(Quaternion::Angle(leg->GetTransform()->LocalRotation(), swing), 0.01f);
  // Moved through its body while left out, it lands where it was sent, its bones with it.
  Vector3 legInHips = hips->GetTransform()->InverseTransformPoint(leg->GetTransform()->Position());
  Body(hips)->MovePosition({0.6f, 1.1f, 0});
  Step();
  EXPECT_EQ(world.SteppedBodyCount(), 0);
  EXPECT_LT((hips->GetTransform()->Position() - Vector3(0.6f, 1.1f, 0)).Magnitude(), 1e-5f);
  EXPECT_LT((leg->GetTransform()->Position() - hips->GetTransform()->TransformPoint(legInHips)).Magnitude(), 1e-5f);
  Vector3 legAt = leg->GetTransform()->Position();
  // Taken while still animated, to compare with after the fall. The leg turned about its own
  // centre, so its anchor moved from (0, -0.1, 0) in the hips' space to about 17 cm away, far more
  // than the tolerances below. A joint still using the original pose would therefore be noticed.
  Vector3 kneeInHips = hips->GetTransform()->InverseTransformPoint(leg->GetTransform()->TransformPoint(knee->Anchor()));

  live(false);
  Step();
  EXPECT_EQ(world.SteppedBodyCount(), 2);
  EXPECT_EQ(world.SteppedJointCount(), 1);
  // The joint holds the pose the animation left, not the one the bones were made in.
  EXPECT_LT((leg->GetTransform()->Position() - legAt).Magnitude(), 0.05f);
  Step(100);
  EXPECT_LT(hips->GetTransform()->Position().y, 0.5f);  // fell
  Vector3 kneeOnLeg = leg->GetTransform()->TransformPoint(knee->Anchor());
  // Both points are computed from the current transforms, so this holds however far the ragdoll
  // has fallen or turned.
  EXPECT_LT((kneeOnLeg - hips->GetTransform()->TransformPoint(kneeInHips)).Magnitude(), 0.03f);

  live(true);  // back on its feet: out again
  Step();
  EXPECT_EQ(world.SteppedBodyCount(), 0);
  EXPECT_EQ(world.SteppedJointCount(), 0);
}
