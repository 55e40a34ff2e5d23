/*
 * Checks how scenes registered as builder callbacks are loaded, unloaded and replaced. A builder
 * runs during a load, and the objects it creates join the scene being loaded, not the active one.
 * The asynchronous calls are only requests that engine->Frame() carries out, so the tests run a
 * frame before looking at the result, while LoadSceneNow has finished when it returns.
 */
#include <gtest/gtest.h>

#include "kit/TestEngine.h"

namespace {
class Marker : public Behaviour {};
using Scenes = EngineTest;

SceneBuilder OneObject(const std::string& name) {
  return [name](Scene&, std::string&) {
    SceneObject::Create(name)->AddComponent<Marker>();
    return true;
  };
}
}  // namespace

TEST_F(Scenes, AdditiveLoadCompletesInALaterFrameAndUnloadDestroys) {
  engine->Scenes().RegisterScene("Level", [](Scene& s, std::string&) {
    // Objects made while a scene loads go into that scene.
    EXPECT_EQ(s.Name(), "Level");
    return true;
  });
  engine->Scenes().RegisterScene("UI", OneObject("ui"));
  bool done = false;
  auto op = engine->Scenes().LoadSceneAsync("UI");
  op->completed.Subscribe([&] { done = true; });
  EXPECT_FALSE(done);
  EXPECT_EQ(engine->Scenes().SceneCount(), 0);
  engine->Frame();
  EXPECT_TRUE(done);
  ASSERT_NE(engine->Scenes().GetSceneByName("UI"), nullptr);
  // The Ref turns false once its marker is destroyed, which shows that the unload below destroys
  // objects and does not just forget the scene.
  Ref<Marker> m(engine->FindFirstActive<Marker>());
  EXPECT_TRUE(m);
  engine->Scenes().UnloadSceneAsync("UI");
  engine->Frame();
  EXPECT_FALSE(m);
  EXPECT_EQ(engine->Scenes().GetSceneByName("UI"), nullptr);
}

TEST_F(Scenes, NonAdditiveLoadByIndexKeepsPersistentObjects) {
  engine->Scenes().RegisterScene("A", OneObject("a"));
  engine->Scenes().RegisterScene("B", OneObject("b"));
  engine->Scenes().LoadSceneNow("A");
  SceneObject* keep = SceneObject::Create("keep");
  keep->SetPersistent();
  Ref<SceneObject> k(keep);
  // Index 1 is B, the second scene registered. Replacing A leaves a count of 1, and keep survives
  // although it was made while A was loaded.
  engine->Scenes().LoadScene(1);
  engine->Frame();
  EXPECT_EQ(engine->Scenes().SceneCount(), 1);
  EXPECT_EQ(engine->Scenes().ActiveScene()->Name(), "B");
  EXPECT_TRUE(k);
}

TEST_F(Scenes, UnloadThenLoadOfTheSameNameInOneFrameReloads) {
  int builds = 0;
  engine->Scenes().RegisterScene("L", [&](Scene&, std::string&) {
    ++builds;
    return true;
  });
  engine->Scenes().LoadSceneNow("L");
  engine->Scenes().UnloadSceneAsync("L");
  // L still counts as loaded when this request is made, so a load that skipped scenes already
  // present would leave builds at 1.
  engine->Scenes().LoadSceneAsync("L");
  engine->Frame();
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(engine->Scenes().SceneCount(), 1);
}

TEST_F(Scenes, ObjectsMadeByABuilderGoIntoTheSceneBeingLoaded) {
  engine->Scenes().RegisterScene("A", OneObject("a"));
  engine->Scenes().RegisterScene("B", OneObject("b"));
  Scene* a = engine->Scenes().LoadSceneNow("A");
  Scene* b = engine->Scenes().LoadSceneNow("B");
  ASSERT_EQ(engine->Scenes().ActiveScene(), a);
  ASSERT_EQ(b->Roots().size(), 1u);
  EXPECT_EQ(b->Roots()[0]->Name(), "b");
  EXPECT_EQ(a->Roots().size(), 1u);
  // Outside a load, new objects go to the active scene again.
  EXPECT_EQ(SceneObject::Create("later")->GetScene(), a);
}
