#include <gtest/gtest.h>

#include "enemies/DestroyKit.h"
#include "enemies/ExplodableHandler.h"
#include "enemies/RagdollEntity.h"
#include "platform/animation/Animator.h"

using namespace destroykit;
using namespace itemkit;

namespace {
// A target for hooks configured on the ragdoll.
class HookCounter : public Behaviour {
 public:
  int calls = 0;
  void Hit() { ++calls; }
  static void Reflect(TypeBuilder<HookCounter>& t) { t.Method("Hit", &HookCounter::Hit); }
};
TEST_COMPONENT(HookCounter, "test.HookCounter");

class Ragdolls : public EngineTest {
 protected:
  EngineOptions Options() override { return EngineOptions{.frameTime = 0.02f}; }
  void SetUp() override {
    EngineTest::SetUp();
    level = MakeScene("Level");
    Physics::SetGravity(Vector3::zero());
    root = SceneObject::Create("Ragdoll");
    animator = root->AddComponent<Animator>();
    ragdoll = root->AddComponent<RagdollEntity>();
    ragdoll->SetAnimator(animator);
    hook = root->AddComponent<HookCounter>();
    ragdoll->OnRagdollActivated().AddCall(hook, "Hit");
  }
  // A limb: a body with a small sphere, under the ragdoll's object, apart from the others.
  RigidBody* Limb(const std::string& name, Vector3 local, float mass) {
    SceneObject* o = SceneObject::Create(name, root->GetTransform());
    o->GetTransform()->SetLocalPosition(local);
    o->AddComponent<SphereCollider>()->SetRadius(0.2f);
    RigidBody* b = o->AddComponent<RigidBody>();
    b->SetMass(mass);
    return b;
  }
  Scene* level = nullptr;
  SceneObject* root = nullptr;
  Animator* animator = nullptr;
  RagdollEntity* ragdoll = nullptr;
  HookCounter* hook = nullptr;
};
}  // namespace

TEST_F(Ragdolls, StartsOffAndSwitchesLimbsWithTheStateMachine) {
  RigidBody* a = Limb("A", {-1, 0, 0}, 1);
  RigidBody* b = Limb("B", {1, 0, 0}, 4);
  engine->Frame();
  auto expectState = [&](bool on) {
    EXPECT_EQ(ragdoll->IsEnabled(), on);
    EXPECT_EQ(animator->Enabled(), !on);
    for (RigidBody* body : {a, b}) {
      EXPECT_EQ(body->IsKinematic(), !on);
      EXPECT_EQ(body->DetectCollisions(), on);
      EXPECT_EQ(body->GetObject()->GetComponent<Collider>()->Enabled(), on);
    }
  };
  expectState(false);
  EXPECT_EQ(ragdoll->Rigidbodies().size(), 2u);
  EXPECT_EQ(ragdoll->Colliders().size(), 2u);
  EXPECT_EQ(hook->calls, 0);

  ragdoll->ToggleRagdoll(true);
  expectState(true);
  ragdoll->ToggleRagdoll(true);
  EXPECT_EQ(hook->calls, 2);
  ragdoll->ToggleRagdoll(false);
  expectState(false);
  EXPECT_EQ(hook->calls, 2);
  // Whatever switches the state machine off makes the ragdoll read as on.
  animator->SetEnabled(false);
  EXPECT_TRUE(ragdoll->IsEnabled());
}

// A push of (0, 0, 10) gives limbs of masses 1 and 4 10 and 2.5 along z, and breaks only
// the destroyable piece nearest to the hit.
TEST_F(Ragdolls, PushAddsVelocityOverMassAndBreaksTheNearestPiece) {
  RigidBody* light = Limb("Light", {-1, 0, 0}, 1);
  RigidBody* heavy = Limb("Heavy", {1, 0, 0}, 4);
  DestroyableEntity* nearPiece = Block("Helmet", {-1, 1, 0}, 0.3f, 1, light->GetTransform());
  DestroyableEntity* farPiece = Block("Shield", {1, 1, 0}, 0.3f, 1, heavy->GetTransform());
  engine->Frame();
  ragdoll->ToggleRagdoll(true);
  ragdoll->Push({-1.2f, 1, 0}, {0, 0, 10});
  engine->Frame();
  EXPECT_NEAR((light->Velocity() - Vector3(0, 0, 10)).Magnitude(), 0, 1e-3f);
  EXPECT_NEAR((heavy->Velocity() - Vector3(0, 0, 2.5f)).Magnitude(), 0, 1e-3f);
  EXPECT_TRUE(nearPiece->Destroyed());
  EXPECT_FALSE(farPiece->Destroyed());
}

// The explosion switches an Off ragdoll on and gives every limb the same acceleration; a
// piece on a limb body breaks even outside the radius. Through a limb's handler an
// explosion does nothing while the ragdoll is off.
TEST_F(Ragdolls, ExplosionSwitchesOnAndPushesEveryLimbAlike) {
  RigidBody* light = Limb("Light", {-1, 0, 0}, 1);
  RigidBody* heavy = Limb("Heavy", {1, 0, 0}, 4);
  // A body far outside the radius whose object carries a destroyable piece; the piece's
  // mesh and slicer sit on a child.
  SceneObject* far = SceneObject::Create("Far", root->GetTransform());
  far->GetTransform()->SetLocalPosition({0, 0, 30});
  far->AddComponent<SphereCollider>()->SetRadius(0.2f);
  RigidBody* farBody = far->AddComponent<RigidBody>();
  DestroyableEntity* strap = far->AddComponent<DestroyableEntity>();
  strap->SetMeshRenderer(Block("Strap", {0, 0.5f, 30}, 0.3f, 1, far->GetTransform())->GetMeshRenderer());
  auto* handler = light->GetObject()->AddComponent<ExplodableHandler>();
  handler->SetRagdoll(ragdoll);
  engine->Frame();

  handler->AddExplosionForce(100, {0, -1, 0}, 5);
  EXPECT_FALSE(ragdoll->IsEnabled());
  EXPECT_EQ(hook->calls, 0);

  ragdoll->AddExplosionForce(100, {0, -1, 0}, 5);
  EXPECT_TRUE(ragdoll->IsEnabled());
  EXPECT_EQ(hook->calls, 1);
  engine->Frame();
  Vector3 vl = light->Velocity(), vh = heavy->Velocity();
  EXPECT_GT(vl.Magnitude(), 0.5f);
  EXPECT_NEAR(vl.Magnitude(), vh.Magnitude(), 1e-3f);
  EXPECT_GT(Vector3::Dot(vl.Normalized(), Vector3(-1, 1, 0).Normalized()), 0.99f);
  EXPECT_EQ(farBody->Velocity(), Vector3::zero());
  EXPECT_TRUE(strap->Destroyed());
  EXPECT_FALSE(Pieces(level, "Strap").empty());

  handler->AddExplosionForce(100, {0, -1, 0}, 5);
  engine->Frame();
  EXPECT_GT(light->Velocity().Magnitude(), vl.Magnitude() * 1.5f);
}

// While on, every step adds the force (carrier displacement in that step) × mlp to every
// limb; the displacement is tracked while off too, so switching on never sees a backlog.
TEST_F(Ragdolls, DragAlongFollowsTheCarriersMotionPerStep) {
  RigidBody* limb = Limb("Limb", {0, 0, 0}, 2);
  ragdoll->SetMlp(50);
  engine->Frame();
  Transform* carrier = root->GetTransform();
  carrier->Translate({1, 0, 0});  // while off: no force, and no backlog later
  engine->Frame();
  ragdoll->ToggleRagdoll(true);
  EXPECT_EQ(limb->Velocity(), Vector3::zero());

  const float dt = 0.02f, perUnit = 50 / 2.0f * dt;  // velocity per unit of displacement
  float expected = 0;
  for (float d : {0.1f, 0.1f, -0.05f, 0.0f, 0.3f}) {
    carrier->Translate({d, 0, 0});
    engine->Frame();
    expected += d * perUnit;
    EXPECT_NEAR(limb->Velocity().x, expected, 1e-4f) << "after a step of " << d;
  }

  ragdoll->SetMlp(0);
  carrier->Translate({0.5f, 0, 0});
  engine->Frame();
  EXPECT_NEAR(limb->Velocity().x, expected, 1e-4f);
}
