/*
 * Pins down how a singleton component is found, created, kept and finally refused. The first read
 * of Instance either adopts an active instance already placed in a scene or creates an object
 * named after the type; both end up in the persistent scene and so outlive scene changes.
 * Destroying an instance of a type makes later reads of that type give null until a new engine
 * starts.
 */
#include <gtest/gtest.h>

#include "foundation/Singleton.h"
#include "kit/TestEngine.h"

namespace Services::Analytics {
class SingletonProbe : public Singleton<SingletonProbe> {
 public:
  void OnCreate() override { created = true; }
  bool created = false;
  static void Reflect(TypeBuilder<SingletonProbe>&) {}
};
// Not registered: the name comes from the C++ type.
class UnregisteredProbe : public Singleton<UnregisteredProbe> {};
}  // namespace Services::Analytics
TEST_COMPONENT(Services::Analytics::SingletonProbe, "Services.Analytics.SingletonProbe");

class PoolerProbe : public Singleton<PoolerProbe> {
 public:
  static void Reflect(TypeBuilder<PoolerProbe>&) {}
};
TEST_COMPONENT(PoolerProbe, "PoolerProbe");

namespace {
using SingletonTest = EngineTest;

// The second read must return the same object, not create another. A failed ASSERT leaves only
// this helper, so the calling test carries on with the next type.
template <class T>
void ExpectCreatedOnDemand(Engine& engine, const std::string& expectedName) {
  SCOPED_TRACE(expectedName);
  T* t = T::Instance();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetObject()->Name(), expectedName);
  EXPECT_EQ(t->GetObject()->GetScene(), engine.Scenes().PersistentScene());
  EXPECT_EQ(T::Instance(), t);
}
}  // namespace

TEST_F(SingletonTest, CreatedOnDemandOnAPersistentObjectNamedAfterTheType) {
  engine->Scenes().RegisterScene("A", [](Scene&, std::string&) { return true; });
  engine->Scenes().RegisterScene("B", [](Scene&, std::string&) { return true; });
  engine->Scenes().LoadSceneNow("A");
  ExpectCreatedOnDemand<PoolerProbe>(*engine, "PoolerProbe");
  ExpectCreatedOnDemand<Services::Analytics::SingletonProbe>(*engine, "Services.Analytics.SingletonProbe");
  // Without registration the name still has dots in place of the C++ scope marks, the same form as
  // the registered probe's.
  ExpectCreatedOnDemand<Services::Analytics::UnregisteredProbe>(*engine, "Services.Analytics.UnregisteredProbe");
  // Creation handling ran inside the first read.
  EXPECT_TRUE(Services::Analytics::SingletonProbe::Instance()->created);

  Ref<PoolerProbe> pooler(PoolerProbe::Instance());
  // The load takes effect during the next frame, which also removes A; the singleton created while
  // A was loaded must remain.
  engine->Scenes().LoadScene(engine->Scenes().BuildIndexOf("B"));
  engine->Frame();
  EXPECT_EQ(engine->Scenes().GetSceneByName("A"), nullptr);
  EXPECT_TRUE(pooler);
  EXPECT_EQ(PoolerProbe::Instance(), pooler.Get());
}

TEST_F(SingletonTest, AFoundInstanceBecomesPersistentOnlyWhenFirstRead) {
  Ref<PoolerProbe> inactive, placed;
  // The inactive probe is created first, so a search that ignored activity could return it instead
  // of the placed one.
  engine->Scenes().RegisterScene("Level", [&](Scene&, std::string&) {
    SceneObject* off = SceneObject::Create("off");
    off->SetActive(false);
    inactive.Reset(off->AddComponent<PoolerProbe>());
    placed.Reset(SceneObject::Create("placed")->AddComponent<PoolerProbe>());
    return true;
  });
  Scene* level = engine->Scenes().LoadSceneNow("Level");
  // Running frames alone does not move the probe; it still belongs to the level until Instance is
  // read.
  engine->Frames(2);
  EXPECT_EQ(placed->GetObject()->GetScene(), level);

  EXPECT_EQ(PoolerProbe::Instance(), placed.Get());
  EXPECT_EQ(placed->GetObject()->GetScene(), engine->Scenes().PersistentScene());
  EXPECT_EQ(placed->GetObject()->Name(), "placed");
  // The placed probe has left the level by now and survives the unload. The inactive one was never
  // adopted and is destroyed with its scene.
  engine->Scenes().UnloadSceneAsync("Level");
  engine->Frame();
  EXPECT_TRUE(placed);
  EXPECT_FALSE(inactive);
}

TEST_F(SingletonTest, InstanceGivesNoneOnceAnyInstanceIsDestroyed) {
  PoolerProbe* first = PoolerProbe::Instance();
  ASSERT_NE(first, nullptr);
  // A second instance, never asked for, goes away with its scene.
  engine->Scenes().RegisterScene("Extra", [](Scene&, std::string&) {
    SceneObject::Create("extra")->AddComponent<PoolerProbe>();
    return true;
  });
  engine->Scenes().LoadSceneNow("Extra");
  engine->Scenes().UnloadSceneAsync("Extra");
  engine->Frame();
  Ref<PoolerProbe> alive(first);
  EXPECT_TRUE(alive);
  // The first instance is still alive, yet Instance gives null, because the loss of the extra one
  // counts for the whole type.
  EXPECT_EQ(PoolerProbe::Instance(), nullptr);
  // Other types are unaffected, and a new run starts afresh.
  EXPECT_NE(Services::Analytics::SingletonProbe::Instance(), nullptr);
  // The old engine is destroyed before the new one is built; a single assignment would construct
  // the second while the first still existed.
  engine.reset();
  engine = std::make_unique<Engine>();
  EXPECT_NE(PoolerProbe::Instance(), nullptr);
}
