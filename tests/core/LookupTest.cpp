/*
 * Compares the engine's remembered lookup answers with a fresh walk over the object tree after
 * many kinds of change. Each case builds the same small world in a new engine, asks the lookups
 * once so that answers are kept, applies one change, then asks again. Walk supplies the expected
 * objects and their order, and Marker::All lets CanFind be checked on markers the walk leaves out
 * as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kit/TestEngine.h"
#include "platform/core/Registry.h"
#include "platform/core/TemplateStore.h"

// The engine keeps the answers of FindFirstActive and FindAllActive until the object tree
// changes. Every kind of change must show in the next answer, in the order a fresh walk gives.
namespace {
// Not derived from Component, so a lookup by this type has to cast across to Marker's second base,
// whose address can differ from the marker's own.
class Tagged {
 public:
  virtual ~Tagged() = default;
};
class Marker : public Behaviour, public Tagged {
 public:
  Marker() { All().push_back(this); }
  // The constructor registered this marker, so the search finds it; erasing at end() would be
  // undefined.
  ~Marker() override { All().erase(std::find(All().begin(), All().end(), this)); }
  static void Reflect(TypeBuilder<Marker>&) {}
  // Every marker that exists, found or not.
  static std::vector<Marker*>& All() {
    static std::vector<Marker*> all;
    return all;
  }
};
// Gives the tree a component that lookups for markers must pass over.
class Other : public Behaviour {
 public:
  static void Reflect(TypeBuilder<Other>&) {}
};
TEST_COMPONENT(Marker, "Tests.LookupMarker");
TEST_COMPONENT(Other, "Tests.LookupOther");
using Lookups = EngineTest;

// What a walk over the tree finds now, with nothing kept.
template <class T>
std::vector<T*> Walk(Engine& e) {
  std::vector<T*> out;
  e.ForEachActiveComponent([&](Component* c) {
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    // Returning true keeps the walk going to the end.
    return true;
  });
  return out;
}

// Two scenes; a root with a marked child and grandchild, a second marked root, a persistent one.
struct World {
  // A case may destroy some of these objects, so the pointers are good for applying the change,
  // not for use after it.
  SceneObject *a, *a1, *a2, *b, *kept, *inOther;
  Scene *first, *second;
};

World Build(Engine& e) {
  World w{};
  w.first = e.Scenes().CreateScene("First");
  w.second = e.Scenes().CreateScene("Second");
  // New root objects go to the active scene, so the switches in this function decide which scene
  // each one lands in.
  e.Scenes().SetActiveScene(w.first);
  w.a = SceneObject::Create("a");
  w.a1 = SceneObject::Create("a1", w.a->GetTransform());
  w.a2 = SceneObject::Create("a2", w.a1->GetTransform());
  w.b = SceneObject::Create("b");
  w.kept = SceneObject::Create("kept");
  w.kept->SetPersistent();
  // The root a gets no marker, so a case can add one there and put it ahead of those on its
  // descendants.
  for (SceneObject* o : {w.a1, w.a2, w.b, w.kept}) o->AddComponent<Marker>();
  w.a->AddComponent<Other>();
  e.Scenes().SetActiveScene(w.second);
  w.inOther = SceneObject::Create("inOther");
  w.inOther->AddComponent<Marker>();
  // The first scene is made active again, so cases that create objects add them there.
  e.Scenes().SetActiveScene(w.first);
  return w;
}
}  // namespace

TEST_F(Lookups, EveryChangeToTheTreeShowsInTheNextAnswer) {
  struct Case {
    const char* change;
    std::function<void(Engine&, World&)> apply;
  };
  const std::vector<Case> cases = {
      {"nothing", [](Engine&, World&) {}},
      {"a parent switched off", [](Engine&, World& w) { w.a->SetActive(false); }},
      {"a parent switched off and on again",
       [](Engine& e, World& w) {
         w.a->SetActive(false);
         // Makes the engine keep an answer while the parent is off, which switching it on must
         // then replace. Without this call the answer kept before the change would happen to be
         // right again.
         e.FindAllActive<Marker>();
         w.a->SetActive(true);
       }},
      {"a component added", [](Engine&, World& w) { w.a->AddComponent<Marker>(); }},
      {"a component destroyed at the frame's end",
       [](Engine& e, World& w) {
         e.Destroy(w.b->GetComponent<Marker>());
         // Destroy is deferred, so the component goes only with this frame.
         e.Frame();
       }},
      {"an object destroyed at once", [](Engine& e, World& w) { e.DestroyImmediate(w.a1); }},
      {"an object destroyed at the frame's end",
       [](Engine& e, World& w) {
         e.Destroy(w.b);
         e.Frame();
       }},
      {"a child moved under a later root",
       [](Engine&, World& w) { w.a2->GetTransform()->SetParent(w.b->GetTransform()); }},
      {"a child made a root", [](Engine&, World& w) { w.a2->GetTransform()->SetParent(nullptr); }},
      {"roots reordered", [](Engine&, World& w) { w.b->GetTransform()->SetSiblingIndex(0); }},
      {"a new root", [](Engine&, World&) { SceneObject::Create("new")->AddComponent<Marker>(); }},
      {"a new child first among its siblings",
       [](Engine&, World& w) {
         SceneObject* c = SceneObject::Create("new", w.a->GetTransform());
         c->AddComponent<Marker>();
         // The new child was created last but now comes before a1, so the answer must follow
         // sibling order and not creation order.
         c->GetTransform()->SetSiblingIndex(0);
       }},
      {"a copy made", [](Engine& e, World& w) { e.Instantiate(w.a); }},
      {"a new scene with an object",
       [](Engine& e, World&) {
         e.Scenes().SetActiveScene(e.Scenes().CreateScene("Third"));
         SceneObject::Create("late")->AddComponent<Marker>();
       }},
      {"a scene unloaded",
       [](Engine& e, World&) {
         e.Scenes().UnloadSceneAsync("First");
         e.Frame();
       }},
      {"an object made persistent", [](Engine&, World& w) { w.b->SetPersistent(); }},
      {"a template made and copied",
       [](Engine& e, World&) {
         SceneObject* proto = e.Templates().CreatePrototype("proto");
         // The marker inside the template exists but must not be found, while the one in its copy
         // must be.
         SceneObject::Create("inner", proto->GetTransform())->AddComponent<Marker>();
         e.Instantiate(proto);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // The old engine is gone before the new one is built; assigning directly would have both alive
    // for a moment.
    engine.reset();
    engine = std::make_unique<Engine>();
    AddTestSystems(*engine);
    World w = Build(*engine);
    // Asked once before the change, so an answer is kept.
    ASSERT_EQ(engine->FindAllActive<Marker>(), Walk<Marker>(*engine));
    // Answers are kept for both types and both forms of lookup, so the change has to displace each
    // of them.
    engine->FindFirstActive<Marker>();
    engine->FindFirstActive<Tagged>();
    engine->FindAllActive<Tagged>();
    c.apply(*engine, w);
    // Taken after the change, this walk is the reference for the checks that follow.
    const std::vector<Marker*> now = Walk<Marker>(*engine);
    EXPECT_EQ(engine->FindAllActive<Marker>(), now);
    EXPECT_EQ(engine->FindFirstActive<Marker>(), now.empty() ? nullptr : now.front());
    // Through another base the answers are the same objects.
    const std::vector<Tagged*> tagged = Walk<Tagged>(*engine);
    EXPECT_EQ(engine->FindAllActive<Tagged>(), tagged);
    EXPECT_EQ(engine->FindFirstActive<Tagged>(), tagged.empty() ? nullptr : tagged.front());
    // CanFind says of every marker whether the walk finds it.
    for (Marker* m : Marker::All())
      EXPECT_EQ(engine->CanFind(m), std::find(now.begin(), now.end(), m) != now.end()) << m->GetObject()->Path();
    // Stops here on a mismatch, since the loop below indexes both lists by the same number.
    ASSERT_EQ(tagged.size(), now.size());
    // The cast moves the pointer to the Tagged part, so the comparison is between the same
    // objects.
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(tagged[i], static_cast<Tagged*>(now[i]));
  }
}

// A new run starts with nothing kept from the last one.
TEST_F(Lookups, ANewEngineKeepsNothingOfTheLast) {
  MakeScene();
  SceneObject::Create("m")->AddComponent<Marker>();
  // Confirms that the first engine really had something to find; otherwise the empty answers at
  // the end would prove nothing.
  ASSERT_EQ(engine->FindAllActive<Marker>().size(), 1u);
  ASSERT_NE(engine->FindFirstActive<Marker>(), nullptr);
  engine.reset();
  engine = std::make_unique<Engine>();
  AddTestSystems(*engine);
  MakeScene();
  // The old markers died with their engine, so an answer carried over would point at destroyed
  // objects.
  EXPECT_TRUE(engine->FindAllActive<Marker>().empty());
  EXPECT_EQ(engine->FindFirstActive<Marker>(), nullptr);
}
