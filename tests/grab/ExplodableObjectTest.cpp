#include <gtest/gtest.h>

#include <vector>

#include "grab/CollisionCounter.h"
#include "grab/ExplodableObject.h"
#include "kit/ItemKit.h"

using namespace itemkit;

namespace {
// Static scenery that records the explosions reaching its collider.
class ExplosionProbe : public Behaviour, public IExplodable {
 public:
  struct Hit {
    float force;
    Vector3 position;
    float radius;
  };
  std::vector<Hit> hits;
  void AddExplosionForce(float force, Vector3 position, float radius) override {
    hits.push_back({force, position, radius});
  }
  static void Reflect(TypeBuilder<ExplosionProbe>&) {}
};
TEST_COMPONENT(ExplosionProbe, "test.ExplosionProbe");

class Explosions : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene("Level");
  }
  ExplodableObject* Barrel(Vector3 centre, float radius, float force) {
    auto* b = Item<ExplodableObject>("Barrel", centre, {1, 1, 1}, 2, 20);
    b->SetRadius(radius);
    b->SetForce(force);
    b->Disabling.Subscribe([this](TakeableObject*) { ++uses; });
    return b;
  }
  int uses = 0;
};
}  // namespace

// Resting across two supports, the barrel touches two things: the throw handles both
// contacts, so it explodes twice, both times where it lay, and ends switched off.
TEST_F(Explosions, ThrowWhileTouchingTwoThingsExplodesTwice) {
  StaticBox("SupportL", {-0.6f, -0.5f, 0}, {0.8f, 1, 1});
  StaticBox("SupportR", {0.6f, -0.5f, 0}, {0.8f, 1, 1});
  SceneObject* wall = StaticBox("Wall", {0, 0.5f, 2}, {2, 1, 0.2f});
  auto* probe = wall->AddComponent<ExplosionProbe>();
  ExplodableObject* barrel = Barrel({0, 0.495f, 0}, 3, 250);
  engine->Frames(10);
  ASSERT_EQ(barrel->GetCollisionCounter()->Collisions().size(), 2u);
  Vector3 centre = barrel->GetCollider()->GetBounds().center;

  barrel->Take();
  barrel->Throw({0, 1, 0});
  EXPECT_FALSE(barrel->GetObject()->ActiveSelf());
  EXPECT_EQ(uses, 2);
  ASSERT_EQ(probe->hits.size(), 2u);
  for (const auto& h : probe->hits) {
    EXPECT_EQ(h.force, 250);
    EXPECT_EQ(h.radius, 3);
    EXPECT_EQ(h.position, centre);
  }
}

// Bodies within the radius that can take an explosion fly away from the centre, nearer ones
// faster; one outside the radius and one that cannot take it stay where they are.
TEST_F(Explosions, PushesWhatIsWithinItsRadiusAndNothingElse) {
  StaticBox("Floor", {0, -0.5f, 0}, {40, 1, 40});
  ExplodableObject* barrel = Barrel({0, 0.495f, 0}, 4, 400);
  auto target = [](const char* name, Vector3 at) {
    return Item<TakeableObject>(name, at, {0.25f, 0, 0}, 1, 50, true, false);
  };
  TakeableObject* near = target("Near", {2, 0.5f, 0});
  TakeableObject* far = target("Far", {0, 0.5f, -3.5f});
  TakeableObject* outside = target("Outside", {-4.6f, 0.5f, 0});
  SceneObject* inert = Body("Inert", {0, 0.5f, 2}, {0.25f, 0, 0}, 1, true, false);
  engine->Frames(10);
  Vector3 centre = barrel->GetCollider()->GetBounds().center;

  barrel->Throw({0, 1, 0});
  engine->Frames(3);
  EXPECT_FALSE(barrel->GetObject()->ActiveSelf());
  float nearSpeed = 0;
  for (TakeableObject* t : {near, far}) {
    Vector3 v = BodyOf(t)->Velocity();
    Vector3 away = (t->GetTransform()->Position() - centre).Normalized();
    EXPECT_GT(v.Magnitude(), 0.5f) << t->GetObject()->Name();
    EXPECT_GT(Vector3::Dot(v.Normalized(), away), 0.95f) << t->GetObject()->Name();
    if (t == near) nearSpeed = v.Magnitude();
  }
  EXPECT_GT(nearSpeed, BodyOf(far)->Velocity().Magnitude());
  EXPECT_EQ(BodyOf(outside)->Velocity(), Vector3::zero());
  EXPECT_EQ(inert->GetComponent<RigidBody>()->Velocity(), Vector3::zero());
}
