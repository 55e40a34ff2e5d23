#include <gtest/gtest.h>

#include <vector>

#include "foundation/ObjectPooler.h"
#include "grab/CollisionCounter.h"
#include "grab/SlowableObject.h"
#include "grab/TakeableObject.h"
#include "kit/ItemKit.h"
#include "platform/core/Engine.h"
#include "platform/core/TemplateStore.h"
#include "platform/render/ParticleEffect.h"

using namespace itemkit;

namespace {
class Items : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene("Level");
    StaticBox("Floor", {0, -0.5f, 0}, {40, 1, 40});
  }
  // Counts the item's uses.
  void Watch(TakeableObject* item) {
    item->Disabling.Subscribe([this](TakeableObject* used) { disabled.push_back(used); });
  }
  std::vector<TakeableObject*> disabled;
};
}  // namespace

TEST_F(Items, ActivationSpeedIsHalfTheThrowForceInclusive) {
  struct Case {
    float throwForce;
    Vector3 velocity;
    bool enough;
  } cases[] = {
      {20, {0, 0, 10}, true},  {20, {0, 0, 9.99f}, false}, {20, {6, 8, 0}, true},
      {20, {0, -15, 0}, true}, {0, {0, 0, 0}, true},       {4, {0, 0.5f, 0}, false},
  };
  TakeableObject* item = Item<TakeableObject>("Crate", {0, 3, 0}, {1, 1, 1}, 1, 0);
  for (const Case& c : cases) {
    item->SetThrowForce(c.throwForce);
    EXPECT_EQ(item->IsEnoughVelocityToActivate(c.velocity), c.enough)
        << "force " << c.throwForce << " speed " << c.velocity.Magnitude();
  }
}

// A throw is a change of velocity: every mass leaves at exactly direction * throw force, with
// no round trip through the mass that rounds it off in the last bit.
TEST_F(Items, EveryMassLeavesAtExactlyItsThrowSpeed) {
  const Vector3 direction = Vector3(1, 2, 7).Normalized();
  const float masses[] = {1, 1.2f, 1.5f, 3, 10, 0.3f};
  for (float mass : masses) {
    SCOPED_TRACE(mass);
    TakeableObject* item = Item<TakeableObject>("Crate", {0, 3, 0}, {1, 1, 1}, mass, 23.7f, false, false);
    engine->Frame();
    BodyOf(item)->SetVelocity({5, -4, 3});
    item->Throw(direction);
    const Vector3 expected = direction * 23.7f;
    EXPECT_EQ(BodyOf(item)->Velocity().x, expected.x);
    EXPECT_EQ(BodyOf(item)->Velocity().y, expected.y);
    EXPECT_EQ(BodyOf(item)->Velocity().z, expected.z);
    engine->DestroyImmediate(item->GetObject());
  }
}

// The whole flight: taken (gravity off), thrown at the wall, straight and level until the
// hit, then gravity again and one use reported.
TEST_F(Items, ThrownItemFliesStraightUntilAHardHitThenFalls) {
  StaticBox("Wall", {0, 2, 8}, {6, 6, 0.5f});
  TakeableObject* item = Item<TakeableObject>("Ball", {0, 2, 0}, {0.25f, 0, 0}, 2, 20, true);
  Watch(item);
  engine->Frame();

  item->Take();
  EXPECT_FALSE(BodyOf(item)->UseGravity());
  EXPECT_TRUE(item->WasTaken());
  EXPECT_FALSE(item->InFlight());
  item->Throw({0, 0, 1});
  EXPECT_TRUE(item->InFlight());
  Transform* t = item->GetTransform();
  const float y0 = t->Position().y;
  int frames = 0;
  while (disabled.empty() && frames < 120) {
    engine->Frame();
    ++frames;
    if (!disabled.empty()) break;
    ASSERT_NEAR(t->Position().y, y0, 1e-3) << "frame " << frames;
    ASSERT_NEAR(t->Position().x, 0, 1e-3);
    ASSERT_NEAR(BodyOf(item)->Velocity().z, 20, 1e-2);
  }
  ASSERT_EQ(disabled.size(), 1u) << "no hit after " << frames << " frames";
  EXPECT_EQ(disabled[0], item);
  EXPECT_GT(t->Position().z, 7.0f);
  EXPECT_TRUE(BodyOf(item)->UseGravity());
  EXPECT_FALSE(item->InFlight()) << "the hit ends the flight: it can be taken again";

  float yAtHit = t->Position().y;
  engine->Frames(30);
  EXPECT_LT(t->Position().y, yAtHit - 0.5f);
  // Falling from there is slower than the activation speed: still one use.
  engine->Frames(90);
  EXPECT_EQ(disabled.size(), 1u);

  // Put back where it lay by the level (a second chance) while on its way: takeable again.
  TakeableObject* other = Item<TakeableObject>("Other", {10, 5, 0}, {1, 1, 1}, 1, 20, false, false);
  engine->Frame();
  other->Take();
  other->Throw({0, 1, 0});
  ASSERT_TRUE(other->InFlight());
  other->ResetTaken();
  EXPECT_FALSE(other->InFlight());
}

// A slowable item behaves as a plain one: a throw while it lies on something uses it at
// once, and it can be used again after the next take and throw.
TEST_F(Items, ThrowWhileTouchingCountsAsAHitEveryTime) {
  SlowableObject* item = Item<SlowableObject>("Ice", {0, 0.49f, 0}, {1, 1, 1}, 1, 20);
  Watch(item);
  engine->Frames(10);
  ASSERT_TRUE(disabled.empty()) << "settling is too slow to count";
  ASSERT_EQ(item->GetCollisionCounter()->Collisions().size(), 1u);

  item->Take();
  item->Throw({0, 0, 0});
  EXPECT_EQ(disabled.size(), 1u);
  EXPECT_FALSE(item->InFlight()) << "thrown against what it lies on: no flight";
  EXPECT_TRUE(BodyOf(item)->UseGravity());
  EXPECT_TRUE(item->GetObject()->ActiveSelf());

  engine->Frames(5);
  item->Take();
  item->Throw({0, 0, 0});
  EXPECT_EQ(disabled.size(), 2u);
}

TEST_F(Items, EveryContactOfAnItemWithoutThrowForceCounts) {
  TakeableObject* item = Item<TakeableObject>("Crate", {0, 0.6f, 0}, {1, 1, 1}, 1, 0);
  Watch(item);
  engine->Frames(20);
  EXPECT_EQ(disabled.size(), 1u);
  EXPECT_FALSE(item->WasTaken());
}

namespace {
class DestroyFx : public Items {
 protected:
  void SetUp() override {
    Items::SetUp();
    SceneObject* proto = engine->Templates().CreatePrototype("Dust");
    fx = proto->AddComponent<ParticleEffect>();
    fx->SetDuration(5);
  }
  int ActiveEffects() { return static_cast<int>(engine->FindAllActive<ParticleEffect>().size()); }
  ParticleEffect* fx = nullptr;
};
}  // namespace

// Uses of one item 0.33 s, 0.83 s and 1.03 s after its first: only the last shows a second
// effect. The effect sits where the item is, scaled by its largest axis.
TEST_F(DestroyFx, AppearsAtMostOncePerWallClockSecond) {
  TakeableObject* item = Item<TakeableObject>("Crate", {1, 0.49f, 2}, {1, 1, 1}, 1, 20);
  item->GetTransform()->SetLocalScale({2, 1, 3});
  item->SetDestroyFx(fx, 0.5f);
  Watch(item);
  engine->Frames(10);
  ASSERT_EQ(ObjectPooler::Instance()->pooledItems.size(), 1u);
  EXPECT_EQ(ObjectPooler::Instance()->pooledItems[0]->list.size(), 3u);
  EXPECT_EQ(ActiveEffects(), 0);

  item->Throw({0, 0, 0});
  ASSERT_EQ(ActiveEffects(), 1);
  ParticleEffect* shown = engine->FindFirstActive<ParticleEffect>();
  EXPECT_EQ(shown->GetTransform()->LocalScale(), Vector3(1.5f, 1.5f, 1.5f));
  EXPECT_EQ(shown->GetTransform()->Position(), item->GetTransform()->Position());

  struct Step {
    int frames;  // at 60 per second of the wall clock
    int effects;
  } steps[] = {{20, 1}, {30, 1}, {12, 2}, {30, 2}, {30, 3}};
  for (const Step& s : steps) {
    engine->Frames(s.frames);
    item->Throw({0, 0, 0});
    EXPECT_EQ(ActiveEffects(), s.effects) << "after " << s.frames << " more frames";
  }
  EXPECT_EQ(disabled.size(), 6u);
}

// A pooled effect is switched off after its duration and handed out again.
TEST_F(DestroyFx, IsSwitchedOffAfterItsDuration) {
  fx->SetDuration(0.5f);
  TakeableObject* item = Item<TakeableObject>("Crate", {0, 0.49f, 0}, {1, 1, 1}, 1, 20);
  item->SetDestroyFx(fx);
  engine->Frames(10);
  item->Throw({0, 0, 0});
  EXPECT_EQ(ActiveEffects(), 1);
  engine->Frames(40);
  EXPECT_EQ(ActiveEffects(), 0);
  engine->Frames(30);
  item->Throw({0, 0, 0});
  EXPECT_EQ(ActiveEffects(), 1);
  EXPECT_EQ(ObjectPooler::Instance()->pooledItems[0]->list.size(), 3u);
}
