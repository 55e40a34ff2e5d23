// Handlers that destroy, add or move objects while the engine is walking a tree of objects
// through their lifecycle callbacks (activation, destruction, scene unload, teardown).
// Under the sanitizer build these cases used to read freed memory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/TestEngine.h"
#include "platform/core/Log.h"

namespace {
// What one probe went through; kept outside the probe so it can be read after it is freed.
struct Record {
  int created = 0, destroyed = 0, freed = 0;
  int callbacksAfterDestroy = 0;
};
std::vector<std::shared_ptr<Record>> g_records;

class Probe : public Behaviour {
 public:
  Probe() : _record(std::make_shared<Record>()) { g_records.push_back(_record); }
  ~Probe() override { _record->freed++; }
  std::function<void()> onCreate, onEnable, onDisable, onDestroy;

  void OnCreate() override {
    Check();
    _record->created++;
    if (onCreate) onCreate();
  }
  void OnEnable() override {
    Check();
    if (onEnable) onEnable();
  }
  void OnDisable() override {
    Check();
    if (onDisable) onDisable();
  }
  void OnDestroy() override {
    Check();
    _record->destroyed++;
    if (onDestroy) onDestroy();
  }

 private:
  void Check() { _record->callbacksAfterDestroy += _record->destroyed; }
  std::shared_ptr<Record> _record;
};

Probe* AddProbe(SceneObject* o) { return o->AddComponent<Probe>(); }
SceneObject* Child(const std::string& name, SceneObject* parent) {
  return SceneObject::Create(name, parent->GetTransform());
}
void Kill(SceneObject* o) { Engine::Current().DestroyImmediate(o); }

// Every probe that is gone was created and told of its destruction once, and heard nothing
// after that.
void ExpectCleanLedger() {
  for (size_t i = 0; i < g_records.size(); ++i) {
    const Record& r = *g_records[i];
    SCOPED_TRACE("probe " + std::to_string(i));
    EXPECT_EQ(r.callbacksAfterDestroy, 0);
    EXPECT_LE(r.destroyed, 1);
    if (r.freed) {
      EXPECT_EQ(r.destroyed, r.created);
    }
  }
}

class Destruction : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_records.clear();
  }
};
}  // namespace

TEST_F(Destruction, ImmediateDestroysFromCallbacksWaitForTheWalkInProgress) {
  struct Case {
    const char* name;
    // Builds the objects, names those that must be gone afterwards, then sets it off.
    std::function<void(Engine&, std::vector<Ref<SceneObject>>& gone)> run;
  };
  const Case cases[] = {
      {"a root destroys a later root while its scene unloads",
       [](Engine& e, std::vector<Ref<SceneObject>>& gone) {
         e.Scenes().SetActiveScene(e.Scenes().CreateScene("Level"));
         SceneObject* a = SceneObject::Create("a");
         SceneObject* b = SceneObject::Create("b");
         AddProbe(b);
         AddProbe(a)->onDestroy = [b] { Kill(b); };
         gone = {a, b};
         e.Scenes().UnloadSceneAsync("Level");
       }},
      {"a child being destroyed destroys itself and its parent",
       [](Engine& e, std::vector<Ref<SceneObject>>& gone) {
         SceneObject* p = SceneObject::Create("p");
         SceneObject* a = Child("a", p);
         AddProbe(Child("b", p));
         AddProbe(a)->onDestroy = [a, p] {
           Kill(a);
           Kill(p);
         };
         AddProbe(a);
         gone = {p, a};
         e.Destroy(a);
       }},
      {"a component being destroyed destroys its object",
       [](Engine& e, std::vector<Ref<SceneObject>>& gone) {
         SceneObject* p = SceneObject::Create("p");
         Probe* first = AddProbe(p);
         AddProbe(p);
         first->onDestroy = [p] { Kill(p); };
         gone = {p};
         e.Destroy(first);
       }},
      {"a child disabled by deactivation destroys the parent",
       [](Engine&, std::vector<Ref<SceneObject>>& gone) {
         SceneObject* p = SceneObject::Create("p");
         SceneObject* a = Child("a", p);
         AddProbe(a)->onDisable = [p] { Kill(p); };
         AddProbe(a);
         AddProbe(Child("b", p));
         gone = {p};
         p->SetActive(false);
       }},
      {"a child enabled by activation destroys the parent",
       [](Engine&, std::vector<Ref<SceneObject>>& gone) {
         SceneObject* p = SceneObject::Create("p");
         p->SetActive(false);
         SceneObject* a = Child("a", p);
         AddProbe(a)->onEnable = [p] { Kill(p); };
         AddProbe(a);
         AddProbe(Child("b", p));
         gone = {p};
         p->SetActive(true);
       }},
      {"a component added to an active object destroys the object's parent",
       [](Engine&, std::vector<Ref<SceneObject>>& gone) {
         SceneObject* p = SceneObject::Create("p");
         SceneObject* a = Child("a", p);
         AddProbe(Child("b", p));
         auto killer = std::make_unique<Probe>();
         killer->onCreate = [p] { Kill(p); };
         gone = {p};
         a->AttachComponent(std::move(killer));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.reset();
    engine = std::make_unique<Engine>();
    g_records.clear();
    MakeScene();
    std::vector<Ref<SceneObject>> gone;
    c.run(*engine, gone);
    engine->Frames(2);
    for (const Ref<SceneObject>& r : gone) EXPECT_FALSE(r) << "still alive";
    ExpectCleanLedger();
  }
}

TEST_F(Destruction, HandlersThatAddOrMoveObjectsDuringADestroy) {
  MakeScene();
  // Children added to a parent being destroyed, with earlier children still to come.
  SceneObject* p = SceneObject::Create("p");
  SceneObject* first = Child("first", p);
  AddProbe(Child("second", p));
  AddProbe(first)->onDestroy = [p] {
    for (int i = 0; i < 8; ++i) AddProbe(Child("late", p));
  };
  // Components added to the object being destroyed.
  SceneObject* q = SceneObject::Create("q");
  AddProbe(q)->onDestroy = [q] {
    for (int i = 0; i < 8; ++i) AddProbe(q);
  };
  // A later sibling moved out of the tree being destroyed: refused, it goes with the tree.
  SceneObject* r = SceneObject::Create("r");
  SceneObject* leaver = Child("leaver", r);
  AddProbe(leaver);
  AddProbe(Child("mover", r))->onDisable = [leaver] { leaver->GetTransform()->SetParent(nullptr); };
  // A behaviour re-enabled by a neighbour after it was told of its destruction.
  SceneObject* s = SceneObject::Create("s");
  Probe* disabled = AddProbe(s);
  disabled->SetEnabled(false);
  AddProbe(s)->onDisable = [disabled] { disabled->SetEnabled(true); };

  Ref<SceneObject> lp(p), lq(q), lr(r), ll(leaver), ls(s);
  Log::Clear();
  for (SceneObject* o : {p, q, r, s}) engine->Destroy(o);
  engine->Frames(2);
  for (const Ref<SceneObject>* o : {&lp, &lq, &lr, &ll, &ls}) EXPECT_FALSE(*o);
  EXPECT_TRUE(Log::Contains("cannot move r/leaver"));
  EXPECT_EQ(engine->Scenes().ActiveScene()->Roots().size(), 0u);
  // Seven probes built here, eight late children and eight late components: all told and freed.
  EXPECT_EQ(g_records.size(), 23u);
  for (auto& rec : g_records) EXPECT_EQ(rec->freed, 1);
  ExpectCleanLedger();
}

TEST_F(Destruction, TeardownTellsEveryObjectIncludingThoseItsHandlersMake) {
  MakeScene();
  SceneObject* a = SceneObject::Create("a");
  SceneObject* b = SceneObject::Create("b");
  a->SetPersistent();
  b->SetPersistent();
  Ref<SceneObject> rb(b);
  AddProbe(a)->onDestroy = [rb] { Kill(rb.Get()); };
  AddProbe(b)->onDestroy = [a] { Kill(a); };
  // Made by destroy handlers after the scenes or the persistent set were emptied.
  AddProbe(SceneObject::Create("level item"))->onDestroy = [] { AddProbe(SceneObject::Create("effect")); };
  AddProbe(b)->onDestroy = [] {
    SceneObject* o = SceneObject::Create("keeper");
    o->SetPersistent();
    AddProbe(o);
  };
  engine->Frame();
  engine.reset();
  EXPECT_EQ(g_records.size(), 6u);
  for (auto& rec : g_records) EXPECT_EQ(rec->freed, 1);
  ExpectCleanLedger();
}

namespace {
struct LaterSystem : EngineSystem {
  int Order() const override { return 1; }
};
struct EarlierSystem : EngineSystem {
  bool* sawLater = nullptr;
  int Order() const override { return 0; }
  ~EarlierSystem() override {
    if (sawLater) *sawLater = Engine::Current().FindSystem<LaterSystem>() != nullptr;
  }
};
}  // namespace

TEST_F(Destruction, SystemsGoneAreNotFoundByThoseDestroyedAfterThem) {
  bool sawLater = true;
  engine->AddSystem<EarlierSystem>().sawLater = &sawLater;
  engine->AddSystem<LaterSystem>();
  engine.reset();
  EXPECT_FALSE(sawLater);
}
