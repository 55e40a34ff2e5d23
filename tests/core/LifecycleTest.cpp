/*
 * Checks the engine's object lifecycle: when a behaviour's callbacks run and in what order, how
 * activation, destruction and copying affect it, and which misuses end the run. The recording
 * behaviours append their tag and callback name to the shared g_calls; a test clears that list,
 * acts or steps engine->Frame(), then compares the recorded sequence. The fixture tests work on
 * the engine that EngineTest holds, while the plain ones build an Engine of their own. Faults that
 * end the process run inside death tests, so the test program itself survives them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/TestEngine.h"
#include "platform/core/Assert.h"
#include "platform/core/Random.h"
#include "platform/core/Registry.h"
#include "platform/core/RunScoped.h"
#include "platform/core/TemplateStore.h"

namespace {
// Outlives a single test, so entries from an earlier one stay until something clears it.
std::vector<std::string> g_calls;

class Probe : public Behaviour {
 public:
  // Set after AddComponent returns, so on an active object create and enable are still recorded as
  // "p" and only later callbacks carry the new tag.
  std::string tag = "p";
  void OnCreate() override { g_calls.push_back(tag + ":create"); }
  void OnEnable() override { g_calls.push_back(tag + ":enable"); }
  void Start() override { g_calls.push_back(tag + ":start"); }
  void Update() override { g_calls.push_back(tag + ":update"); }
  void PostUpdate() override { g_calls.push_back(tag + ":post"); }
  void OnDisable() override { g_calls.push_back(tag + ":disable"); }
  void OnDestroy() override { g_calls.push_back(tag + ":destroy"); }
};

// Holds a plain value, an object reference and a component reference, so a copy can be checked for
// each kind.
class Configured : public Behaviour {
 public:
  float speed = 1;
  Ref<SceneObject> target;
  Ref<Configured> peer;
  static void Reflect(TypeBuilder<Configured>& t) {
    t.Field("speed", &Configured::speed).Field("target", &Configured::target).Field("peer", &Configured::peer);
  }
};
TEST_COMPONENT(Configured, "Test.Configured");

// Has only some of the per-frame callbacks; can add another behaviour from its Update.
class Partial : public Behaviour {
 public:
  std::string tag = "q";
  bool spawn = false;
  bool post = false;
  void Update() override {
    g_calls.push_back(tag + ":update");
    if (!spawn) return;
    // Cleared before the add, so one request gives one new behaviour; the new one begins with
    // spawn false and adds nothing itself.
    spawn = false;
    GetObject()->AddComponent<Partial>()->tag = tag + "+";
  }
};
class PostOnly : public Behaviour {
 public:
  void PostUpdate() override { g_calls.push_back("post-only"); }
};
// Takes a place in the order of addition but records nothing.
class Silent : public Behaviour {};

using Lifecycle = EngineTest;
}  // namespace

TEST_F(Lifecycle, AddToActiveObjectCreatesAndEnablesAtOnceStartsBeforeFirstUpdate) {
  MakeScene();
  g_calls.clear();
  SceneObject* o = SceneObject::Create("A");
  o->AddComponent<Probe>();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p:create", "p:enable"}));
  engine->Frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p:create", "p:enable", "p:start", "p:update", "p:post"}));
}

TEST_F(Lifecycle, EachCallbackRunsInOrderOfAdditionOnTheBehavioursThatHaveIt) {
  MakeScene();
  SceneObject* o = SceneObject::Create("A");
  auto* a = o->AddComponent<Partial>();
  a->tag = "a";
  o->AddComponent<Silent>();
  o->AddComponent<PostOnly>();
  o->AddComponent<Probe>()->tag = "c";
  // Clears first and returns a copy, so each result holds the calls of one frame only. The first
  // use also drops the create and enable entries left by the setup.
  auto frame = [&] {
    g_calls.clear();
    engine->Frame();
    return g_calls;
  };
  using Calls = std::vector<std::string>;
  // Callbacks run in passes over the whole set: c:start comes before a:update although a was added
  // first, and both updates come before any post-update.
  EXPECT_EQ(frame(), (Calls{"c:start", "a:update", "c:update", "post-only", "c:post"}));
  EXPECT_EQ(frame(), (Calls{"a:update", "c:update", "post-only", "c:post"}));

  // Added during the pass: started in the next frame, then updated after those before it.
  a->spawn = true;
  EXPECT_EQ(frame(), (Calls{"a:update", "c:update", "post-only", "c:post"}));
  // The new behaviour sits on the same object as a, yet runs after c, because order follows
  // addition and not the owning object.
  EXPECT_EQ(frame(), (Calls{"a:update", "c:update", "a+:update", "post-only", "c:post"}));

  // Disabled and enabled again, it keeps its place; many gone behaviours change no order.
  a->SetEnabled(false);
  std::vector<SceneObject*> crowd;
  for (int i = 0; i < 200; ++i) {
    crowd.push_back(SceneObject::Create("crowd"));
    crowd.back()->AddComponent<Silent>();
    crowd.back()->AddComponent<PostOnly>();
  }
  engine->Frame();
  for (SceneObject* c : crowd) engine->Destroy(c);
  // The crowd is only marked for destruction, so it still runs in this frame: 200 post-only calls,
  // plus c:update, a+:update, post-only and c:post. The disabled a adds nothing.
  EXPECT_EQ(frame().size(), 4u + 200u);
  a->SetEnabled(true);
  EXPECT_EQ(frame(), (Calls{"a:update", "c:update", "a+:update", "post-only", "c:post"}));

  // Disabled before their start, past runs of others that stay disabled: the ones enabled
  // again start in the next frame and then run in their places.
  std::vector<Probe*> idle;
  for (int i = 0; i < 130; ++i) {
    // Creation and enabling happen inside AddComponent, but the disable below comes before any
    // frame, so Start stays pending.
    idle.push_back(SceneObject::Create("idle")->AddComponent<Probe>());
    idle.back()->tag = "i" + std::to_string(i);
    idle.back()->SetEnabled(false);
  }
  EXPECT_EQ(frame(), (Calls{"a:update", "c:update", "a+:update", "post-only", "c:post"}));
  // Enabled in reverse order on purpose: the expected calls have i70 before i129, so the place
  // comes from addition, not from the moment of enabling.
  idle[129]->SetEnabled(true);
  idle[70]->SetEnabled(true);
  EXPECT_EQ(frame(), (Calls{"i70:start", "i129:start", "a:update", "c:update", "a+:update", "i70:update", "i129:update",
                            "post-only", "c:post", "i70:post", "i129:post"}));
}

TEST_F(Lifecycle, InactiveParentDefersCreationAndDeactivationDisables) {
  MakeScene();
  g_calls.clear();
  SceneObject* parent = SceneObject::Create("P");
  parent->SetActive(false);
  // The child is active itself; only its parent holds it back, so neither adding the component nor
  // a passing frame creates it.
  SceneObject* child = SceneObject::Create("C", parent->GetTransform());
  auto* p = child->AddComponent<Probe>();
  EXPECT_TRUE(g_calls.empty());
  engine->Frame();
  EXPECT_TRUE(g_calls.empty());
  // Switching the parent on creates and enables at once, without waiting for a frame.
  parent->SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p:create", "p:enable"}));
  EXPECT_TRUE(p->IsActiveAndEnabled());
  // No frame runs between this call and the check, so the disable must come from SetActive itself.
  parent->SetActive(false);
  EXPECT_EQ(g_calls.back(), "p:disable");
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_TRUE(child->ActiveSelf());
}

TEST_F(Lifecycle, DestroyIsDeferredAndRefsReadNoneAfterwards) {
  MakeScene();
  SceneObject* o = SceneObject::Create("A");
  Ref<Probe> ref(o->AddComponent<Probe>());
  Ref<SceneObject> oref(o);
  g_calls.clear();
  engine->Destroy(o);
  // Destroy only marks the object; references stay valid until the frame has run.
  EXPECT_TRUE(ref);
  engine->Frame();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(oref);
  // Tells a reference whose object is gone from one that was never set; both read as empty.
  EXPECT_TRUE(oref.WasDestroyed());
  EXPECT_EQ(g_calls.back(), "p:destroy");
}

TEST_F(Lifecycle, LookupsFindActiveComponentsAcrossScenesAndPersistentSet) {
  MakeScene("A");
  SceneObject* a = SceneObject::Create("a");
  a->AddComponent<Probe>()->tag = "a";
  SceneObject* hidden = SceneObject::Create("hidden");
  hidden->AddComponent<Probe>();
  hidden->SetActive(false);
  SceneObject* keep = SceneObject::Create("keep");
  keep->AddComponent<Probe>()->tag = "keep";
  keep->SetPersistent();
  EXPECT_EQ(engine->FindFirstActive<Probe>()->tag, "a");
  // The two are "a" and "keep"; "hidden" is left out because its object is inactive.
  EXPECT_EQ(engine->FindAllActive<Probe>().size(), 2u);
  EXPECT_EQ(engine->FindAllActive<Behaviour>().size(), 2u);  // by base type too
  EXPECT_EQ(keep->GetScene(), engine->Scenes().PersistentScene());
}

TEST_F(Lifecycle, TransformHierarchyWorldPoseAndChangedFlag) {
  MakeScene();
  SceneObject* p = SceneObject::Create("P");
  p->GetTransform()->SetPosition({10, 0, 0});
  p->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
  SceneObject* c = SceneObject::Create("C", p->GetTransform());
  c->GetTransform()->SetLocalPosition({0, 0, 1});
  // The parent's 90 degree yaw turns the child's local +Z into world +X, so (0, 0, 1) under a
  // parent at (10, 0, 0) lands at (11, 0, 0).
  Vector3 w = c->GetTransform()->Position();
  EXPECT_NEAR(w.x, 11, 1e-4);
  EXPECT_NEAR(w.z, 0, 1e-4);
  c->GetTransform()->SetHasChanged(false);
  // Moving the parent must flag the child too, since its world position changes while its local
  // one does not.
  p->GetTransform()->SetPosition({0, 0, 0});
  EXPECT_TRUE(c->GetTransform()->HasChanged());
  // With true the world position is kept: the child stays at x = 1. Keeping its local position (0,
  // 0, 1) instead would give x = 0.
  c->GetTransform()->SetParent(nullptr, true);
  EXPECT_NEAR(c->GetTransform()->Position().x, 1, 1e-4);
  EXPECT_EQ(p->GetTransform()->ChildCount(), 0);
}

TEST_F(Lifecycle, InstantiateCopiesFieldsAndRemapsInnerReferences) {
  MakeScene();
  SceneObject* proto = engine->Templates().CreatePrototype("T");
  SceneObject* inner = SceneObject::Create("Inner", proto->GetTransform());
  auto* cfg = proto->AddComponent<Configured>();
  auto* innerCfg = inner->AddComponent<Configured>();
  cfg->speed = 7;
  cfg->target = inner;
  cfg->peer = innerCfg;
  EXPECT_FALSE(cfg->WasCreated());  // prototypes never run
  EXPECT_EQ(engine->FindFirstActive<Configured>(), nullptr);
  SceneObject* copy = engine->Instantiate(proto, {1, 2, 3}, Quaternion::identity());
  auto* cc = copy->GetComponent<Configured>();
  ASSERT_NE(cc, nullptr);
  EXPECT_TRUE(cc->WasCreated());
  EXPECT_EQ(cc->speed, 7);
  // The reference must lead to the copy's own child. One copied as it stood would still point into
  // the prototype.
  EXPECT_EQ(cc->target.Get(), copy->GetTransform()->GetChild(0)->GetObject());
  EXPECT_EQ(cc->peer.Get(), copy->GetTransform()->GetChild(0)->GetObject()->GetComponent<Configured>());
  EXPECT_NEAR(copy->GetTransform()->Position().y, 2, 1e-6);
}

TEST_F(Lifecycle, EventsByIdentityInOrderAndSnapshot) {
  // Removes itself while the event is being invoked. Both listeners share one method, so an
  // unsubscribe has to match the object as well.
  struct Listener {
    std::vector<int>* out;
    Event<int>* ev;
    void On(int v) {
      out->push_back(v);
      ev->Unsubscribe(this, &Listener::On);
    }
  };
  std::vector<int> out;
  Event<int> ev;
  Listener a{&out, &ev}, b{&out, &ev};
  ev.Subscribe(&a, &Listener::On);
  ev.Subscribe(&b, &Listener::On);
  ev.Subscribe([&](int v) { out.push_back(v * 10); });
  // Calls all three although a and b unsubscribe on the way, giving 1, 1, 10. The second invoke
  // reaches only the lambda, giving 20.
  ev.Invoke(1);
  ev.Invoke(2);
  EXPECT_EQ(out, (std::vector<int>{1, 1, 10, 20}));
}

TEST(RunScopedState, ResetsWithEveryNewEngine) {
  // Static, so the same object lives through both engines; the 9 written under the first must not
  // reach the second.
  static RunScoped<int> counter(5);
  {
    Engine e;
    EXPECT_EQ(counter.Get(), 5);
    counter = 9;
    EXPECT_EQ(counter.Get(), 9);
  }
  Engine e2;
  EXPECT_EQ(counter.Get(), 5);
}

TEST(RandomGen, SeededRunsRepeatAndGuidsAreVersion4) {
  std::vector<float> a, b;
  {
    Engine e(EngineOptions{.seed = 42});
    for (int i = 0; i < 5; ++i) a.push_back(Random::Range(0.0f, 1.0f));
  }
  {
    Engine e(EngineOptions{.seed = 42});
    // Drawn before anything else uses the generator, as in the first run; a draw ahead of these
    // would shift the sequence and break the comparison.
    for (int i = 0; i < 5; ++i) b.push_back(Random::Range(0.0f, 1.0f));
    std::string g = Random::NewGuid();
    EXPECT_EQ(g.size(), 36u);
    // In the 8-4-4-4-12 text form, index 14 holds the version digit and index 19 the variant,
    // which is 8, 9, a or b.
    EXPECT_EQ(g[14], '4');
    EXPECT_TRUE(g[19] == '8' || g[19] == '9' || g[19] == 'a' || g[19] == 'b');
    for (int i = 0; i < 1000; ++i) {
      // The integer range excludes its upper end, so only 3, 4 and 5 may come out, while the float
      // check allows 2.0 itself.
      int v = Random::Range(3, 6);
      EXPECT_GE(v, 3);
      EXPECT_LT(v, 6);
      float f = Random::Range(-2.0f, 2.0f);
      EXPECT_GE(f, -2.0f);
      EXPECT_LE(f, 2.0f);
    }
  }
  EXPECT_EQ(a, b);
}

namespace {
// Never added in the fault test below, but added in the Systems test, where its absence is checked
// first.
struct NeverAdded : EngineSystem {};
}  // namespace

// Faults that leave nothing to go on with end the run with a line that names what went wrong,
// instead of following a null pointer. A reference that data left out ends it with exit
// status 1, not a crash.
TEST(FatalFaults, UnaddedSystemAndEmptyRefsAreNamed) {
  // This style runs the test program afresh for each death test instead of continuing from a plain
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Engine e;
        e.GetSystem<NeverAdded>();
      },
      "engine system .*NeverAdded is used but was never added");
  EXPECT_EXIT(
      {
        Engine e;
        Ref<Transform> never;
        never->SetPosition({1, 2, 3});
      },
      ::testing::ExitedWithCode(1), "error: a Ref<Transform> was followed but it was never set");
  // The reference was set once, so the message differs from the one for a reference never set.
  // DestroyImmediate makes the object go without a frame.
  EXPECT_EXIT(
      {
        Engine e;
        SceneObject* o = SceneObject::Create("Gone");
        Ref<SceneObject> ref(o);
        e.DestroyImmediate(o);
        (*ref).SetActive(false);
      },
      ::testing::ExitedWithCode(1), "error: a Ref<SceneObject> was followed but its object has been destroyed");
}

// The builds that run the tests check invariants: a broken one ends the run naming itself.
TEST(FatalFaults, ABrokenInvariantIsNamedWithItsPlace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int handles = 2;
  // The pattern accepts any line number, so the code may move, but it fixes the file name and the
  // text of the condition; renaming either breaks the match.
  EXPECT_DEATH(GAME_ASSERT(handles == 3, "one handle per body"),
               "LifecycleTest.cpp:[0-9]+: broken invariant \\(handles == 3\\): one handle per body");
  GAME_ASSERT(handles == 2, "a kept invariant costs nothing more");
}

// Order the engine relies on and a caller can break: ended at once, not later as a lifecycle
// run at the wrong time.
TEST(FatalFaults, ConstructionEndedWithoutABeginningIsNamed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first EndConstruction closes the only open construction, so the second finds the count at
  // zero.
  EXPECT_DEATH(
      {
        Engine e;
        e.BeginConstruction();
        e.EndConstruction({});
        e.EndConstruction({});
      },
      "broken invariant \\(m.constructing > 0\\): each EndConstruction closes a BeginConstruction");
}

TEST(Systems, AddedOnceFoundByTypeAndAbsentUntilAdded) {
  Engine e;
  // FindSystem answers null for an absent system, where GetSystem ends the run.
  EXPECT_EQ(e.FindSystem<NeverAdded>(), nullptr);
  NeverAdded& first = e.AddSystem<NeverAdded>();
  // Adding the same type again hands back the existing system instead of making a second.
  EXPECT_EQ(&e.AddSystem<NeverAdded>(), &first);
  EXPECT_EQ(&e.GetSystem<NeverAdded>(), &first);
}
