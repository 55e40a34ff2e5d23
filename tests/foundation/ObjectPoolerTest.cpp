/*
 * Exercises the object pooler through requests for copies of a prototype effect. A request reuses
 * an inactive copy from the template's pool, or makes a new one when none is free; being inactive
 * is what marks a copy as available. The first copy and those made ahead live under a persistent
 * holder, while copies made because the pool was busy belong to the active scene and die with it.
 * The tests follow copies through growth, timed return and scene unloading.
 */
#include <gtest/gtest.h>

#include "foundation/ObjectPooler.h"
#include "kit/TestEngine.h"
#include "platform/core/TemplateStore.h"

namespace {
// A pooled effect; counts its creations so the test can see copies being made.
class Effect : public Behaviour {
 public:
  static int created;
  void OnCreate() override { ++created; }
  static void Reflect(TypeBuilder<Effect>&) {}
};
int Effect::created = 0;
TEST_COMPONENT(Effect, "test.Effect");

class Pool : public EngineTest {
 protected:
  // An eighth of a second is exact in binary, so frame times add up without rounding and 2 seconds
  // are exactly 16 frames.
  EngineOptions Options() override { return EngineOptions{.frameTime = 0.125f}; }
  void SetUp() override {
    EngineTest::SetUp();
    level = MakeScene("Level");
    // The counter is static and outlives a test, so it starts again from zero here.
    Effect::created = 0;
    SceneObject* proto = engine->Templates().CreatePrototype("Dust");
    // A rotation other than the identity lets a test see that copies take the template's rotation
    // while their position comes from the request.
    proto->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
    fx = proto->AddComponent<Effect>();
  }
  static ObjectPooler* Pooler() { return ObjectPooler::Instance(); }
  static Transform* Holder() { return Pooler()->GetTransform()->Find("Object Pools"); }
  // Looks at the first pool only, which is the one for fx in the tests that use this; before any
  // pool exists it gives 0.
  static size_t PoolSize() { return Pooler()->pooledItems.empty() ? 0 : Pooler()->pooledItems[0]->list.size(); }
  Scene* level = nullptr;
  Effect* fx = nullptr;
};
}  // namespace

TEST_F(Pool, FirstRequestMakesAPoolOfOneUnderTheHolder) {
  Effect* e = ObjectPoolerExtensions::GetPooledAtPosition(fx, {1, 2, 3});
  ASSERT_NE(e, nullptr);
  ASSERT_NE(Holder(), nullptr);
  EXPECT_EQ(e->GetTransform()->Parent(), Holder());
  EXPECT_TRUE(e->GetObject()->ActiveInHierarchy());
  EXPECT_EQ(e->GetTransform()->Position(), Vector3(1, 2, 3));
  EXPECT_EQ(e->GetTransform()->Rotation(), Quaternion::Euler(0, 90, 0));
  EXPECT_NE(e, fx);
  EXPECT_EQ(PoolSize(), 1u);
  EXPECT_EQ(Pooler()->pooledItems[0]->Template.Get(), fx);
  // Only the copy has run its creation handling; the prototype itself did not add to the count.
  EXPECT_EQ(Effect::created, 1);
}

TEST_F(Pool, CreatePoolTopsUpByTheWholeCountOnlyWhenShort) {
  PooledObject<Component>* pool = Pooler()->CreatePool(fx, 3, Vector3::zero());
  EXPECT_EQ(pool->list.size(), 3u);
  for (auto& c : pool->list) EXPECT_FALSE(c->GetObject()->ActiveSelf());
  EXPECT_EQ(Pooler()->CreatePool(fx, 3, Vector3::zero()), pool);
  EXPECT_EQ(pool->list.size(), 3u);
  EXPECT_EQ(Pooler()->CreatePool(fx, 4, Vector3::zero())->list.size(), 7u);  // 3 < 4: adds 4
  // A count of 0 is met by any pool, so nothing is added.
  EXPECT_EQ(Pooler()->CreatePool(fx, 0, Vector3::zero())->list.size(), 7u);
  // A new template with no copies asked for still gets its (empty) pool.
  Effect* other = engine->Templates().CreatePrototype("Smoke")->AddComponent<Effect>();
  // A negative count behaves like none: the pool is registered but stays empty.
  EXPECT_TRUE(Pooler()->CreatePool(other, -2, Vector3::zero())->list.empty());
  EXPECT_EQ(Pooler()->pooledItems.size(), 2u);
}

TEST_F(Pool, BusyPoolsGrowWithCopiesInTheActiveScene) {
  Pooler()->CreatePool(fx, 2, Vector3::zero());
  Effect* a = ObjectPoolerExtensions::GetPooledAtPosition(fx, {1, 0, 0});
  Effect* b = ObjectPoolerExtensions::GetPooledAtPosition(fx, {2, 0, 0});
  EXPECT_NE(a, b);
  EXPECT_EQ(b->GetTransform()->Parent(), Holder());
  // Both copies made ahead are active, so this third request has to create one. It joins the same
  // pool list but has no parent and sits in the level.
  Effect* c = ObjectPoolerExtensions::GetPooledAtPosition(fx, {3, 0, 0});
  EXPECT_EQ(c->GetTransform()->Parent(), nullptr);
  EXPECT_EQ(c->GetObject()->GetScene(), level);
  EXPECT_TRUE(c->GetObject()->ActiveInHierarchy());
  EXPECT_EQ(PoolSize(), 3u);
  // Deactivated by someone else, a copy is free again.
  a->GetObject()->SetActive(false);
  EXPECT_EQ(ObjectPoolerExtensions::GetPooledAtPosition(fx, {4, 0, 0}), a);
  EXPECT_EQ(a->GetTransform()->Position(), Vector3(4, 0, 0));
}

TEST_F(Pool, ShowTimeDeactivatesTheCopyWhichIsThenHandedOutAgain) {
  engine->Frame();
  Effect* e = ObjectPoolerExtensions::GetPooledAtPosition(fx, {0, 0, 0}, 2);
  // 15 frames are 1.875 s, just short of the show time; the next one reaches 2 s.
  engine->Frames(15);
  EXPECT_TRUE(e->GetObject()->ActiveSelf());
  engine->Frame();  // 2 s after the request
  EXPECT_FALSE(e->GetObject()->ActiveSelf());
  EXPECT_EQ(ObjectPoolerExtensions::GetPooledAtPosition(fx, {5, 0, 0}), e);
  EXPECT_EQ(PoolSize(), 1u);
  // Without a show time the copy stays out.
  engine->Frames(40);
  EXPECT_TRUE(e->GetObject()->ActiveSelf());
}

TEST_F(Pool, CopiesDestroyedWithTheirSceneAreSkipped) {
  Effect* held = ObjectPoolerExtensions::GetPooledAtPosition(fx, {});
  // The first copy is still active, so this one is made on demand in the level and goes when the
  // scenes are unloaded.
  Effect* onDemand = ObjectPoolerExtensions::GetPooledAtPosition(fx, {});
  Ref<Effect> gone(onDemand);
  engine->Scenes().UnloadAllNow();
  EXPECT_FALSE(gone);
  // The pooler and its pre-made copy are persistent and survive.
  ASSERT_NE(Pooler(), nullptr);
  MakeScene("Level2");
  // Frees the surviving copy, so the next request must pass over the destroyed entry and return
  // this one.
  held->GetObject()->SetActive(false);
  EXPECT_EQ(ObjectPoolerExtensions::GetPooledAtPosition(fx, {}), held);
  Effect* fresh = ObjectPoolerExtensions::GetPooledAtPosition(fx, {});
  EXPECT_NE(fresh, nullptr);
  EXPECT_NE(fresh, held);
  // The three entries are the held copy, the destroyed one and the fresh one.
  EXPECT_EQ(PoolSize(), 3u);  // the destroyed entry stays in the list
}
