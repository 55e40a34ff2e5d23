/*
 * Loads scenes, templates and project settings from a data folder through the engine, then
 * compares the built objects, or the errors, with what the files say. The earlier tests use the
 * data the fixture provides, while those about broken or hostile input write small folders of
 * their own and switch to them with UseData. A scene is read into objects, its template entries
 * become copies of a shared prototype, and references are then checked by pointer, so a link to
 * the wrong copy fails. The log and the Recorder's events build up over time, so tests that count
 * them clear them first.
 */
#include <gtest/gtest.h>

#include "DataKit.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TemplateStore.h"
#include "platform/core/Time.h"
#include "platform/data/ProjectSettings.h"

using tests::Probe;
using tests::Recorder;

namespace {
// Gives the first root of that name, or null if there is none. The scene keeps ownership, so the
// pointer is good only while the scene holds the object.
SceneObject* Root(Scene* s, const std::string& name) {
  for (auto& r : s->Roots())
    if (r->Name() == name) return r.get();
  return nullptr;
}
}  // namespace

TEST_F(DataTest, SceneWithCopiesOverridesReferencesAndHooksLoads) {
  Scene* s = engine->Scenes().LoadSceneNow("Main");
  // A failed load returns null and leaves its reason in the log. The emptiness check matters
  // because back() on an empty list is undefined.
  ASSERT_NE(s, nullptr) << (Log::Entries().empty() ? "" : Log::Entries().back().text);
  ASSERT_EQ(s->Roots().size(), 4u);
  SceneObject* hero = Root(s, "Hero");
  SceneObject* e1 = Root(s, "Enemy (1)");
  SceneObject* e2 = Root(s, "Enemy (2)");
  ASSERT_TRUE(hero && e1 && e2);

  // Plain values, transform and layer.
  Probe* p = hero->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->_speed, 2.5f);
  EXPECT_EQ(p->_count, 3);
  EXPECT_EQ(p->_label, "hi");
  EXPECT_EQ(p->_offset, Vector3(1, 0, 0));
  EXPECT_EQ(p->_tint, Color(1, 0, 0, 1));
  EXPECT_EQ(hero->Layer(), 8);
  EXPECT_EQ(hero->GetTransform()->LocalPosition(), Vector3(1, 2, 3));
  EXPECT_NEAR(hero->GetTransform()->LocalEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(hero->GetTransform()->LocalScale(), Vector3(2, 2, 2));
  EXPECT_FLOAT_EQ(p->_tuning.gain, 2.0f);
  EXPECT_EQ(p->_tuning.steps, (std::vector<int>{1, 2, 3}));
  ASSERT_TRUE(p->_mesh);
  EXPECT_EQ(p->_mesh->AssetPath(), "builtin:cube");

  // References within the file, into copies, and to the object's own components.
  EXPECT_EQ(p->_target.Get(), e2);
  SceneObject* e2head = e2->GetTransform()->Find("Head")->GetObject();
  EXPECT_EQ(p->_other.Get(), e2head->GetComponent<Probe>());
  EXPECT_EQ(p->_anchor.Get(), hero->GetTransform());
  EXPECT_EQ(p->_self.Get(), p);
  ASSERT_EQ(p->_list.size(), 2u);
  EXPECT_EQ(p->_list[0].Get(), e1->GetComponent<Probe>());
  // A null entry keeps its place: the list still has two elements, and the indexes of the others
  // do not shift.
  EXPECT_FALSE(p->_list[1]);

  // The override applies to its copy only; the copy's own references stay inside it.
  Probe* q1 = e1->GetComponent<Probe>();
  Probe* q2 = e2->GetComponent<Probe>();
  EXPECT_FLOAT_EQ(q1->_speed, 1.0f);
  EXPECT_FLOAT_EQ(q2->_speed, 9.0f);
  EXPECT_EQ(q2->_label, "enemy");
  // The two copies differ just where the second is overridden: its speed is 9 instead of the
  // template's 1, and its target is an object of the scene, which the template itself leaves
  // unset.
  EXPECT_FALSE(q1->_target);
  EXPECT_EQ(q2->_target.Get(), hero);
  EXPECT_EQ(q2->_other.Get(), e2head->GetComponent<Probe>());
  // A reference from a child up to the root of its template must land on the root of the same
  // copy, here e2, and not on the prototype's root.
  EXPECT_EQ(e2head->GetComponent<Probe>()->_target.Get(), e2);
  EXPECT_EQ(q1->_other->GetObject()->ParentObject(), e1);
  EXPECT_EQ(q2->_self.Get(), q2);
  EXPECT_EQ(e2->GetTransform()->LocalPosition(), Vector3(0, 0, 30));
  ASSERT_NE(e2->GetTransform()->Find("Extra"), nullptr);
  EXPECT_EQ(e1->GetTransform()->Find("Extra"), nullptr);

  // A template reference is the prototype, which the copies leave as it was.
  ASSERT_TRUE(q2->_fx);
  EXPECT_TRUE(q2->_fx->IsPrototype());
  SceneObject* proto = engine->Templates().FindByKey("templates/enemy.json");
  ASSERT_NE(proto, nullptr);
  // Had the overrides been written to the prototype instead of the copy, the speed here would be 9
  // and the target would be set, and later copies would inherit both.
  EXPECT_FLOAT_EQ(proto->GetComponent<Probe>()->_speed, 1.0f);
  EXPECT_FALSE(proto->GetComponent<Probe>()->_target);

  // Disabled component on an inactive object.
  Probe* off = Root(s, "Inactive")->GetComponent<Probe>();
  EXPECT_FALSE(Root(s, "Inactive")->ActiveSelf());
  EXPECT_FALSE(off->Enabled());

  // The hook calls the registered method on its target with the argument.
  p->_onHit.Invoke();
  // The target is bound to one instance: e2 is hit once with 7, while e1, built from the same
  // template, stays at 0.
  EXPECT_EQ(q2->hits, 1);
  EXPECT_FLOAT_EQ(q2->lastHit, 7.0f);
  EXPECT_EQ(q1->hits, 0);
}

TEST_F(DataTest, LoadRunsCallbacksInHierarchyOrderAfterTheWholeFileIsBuilt) {
  Recorder::Events().clear();
  // Another scene is active: the loaded objects still go into the scene being loaded.
  MakeScene("Other");
  // The call only queues the load. No callback may run before the next Frame(), which both builds
  // the scene and starts its components.
  engine->Scenes().LoadSceneAsync("Order");
  EXPECT_TRUE(Recorder::Events().empty());
  engine->Frame();
  Scene* s = engine->Scenes().GetSceneByName("Order");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Roots().size(), 4u);
  EXPECT_TRUE(engine->Scenes().GetSceneByName("Other")->Roots().empty());
  std::vector<std::string> expected = {
      "First:Create peer=Last", "First:Enable", "Copy:Create", "Copy:Enable", "Child:Create",
      "Child:Enable",           "Last:Create",  "First:Start", "Copy:Start",  "Child:Start"};
  // Create and Enable run as a pair for one object before the next object's turn, and the Start
  // calls follow once those are done. "peer=Last" in the first event shows that First can already
  // reach Last, whose own Create comes later. Last is created but neither enabled nor started.
  EXPECT_EQ(Recorder::Events(), expected);
  engine->Frame();
  // A second frame adds no events, so Start is not repeated.
  EXPECT_EQ(Recorder::Events().size(), expected.size());
}

TEST_F(DataTest, TemplatesAreBuiltOnceAndResourcesResolveThroughTheResourceFile) {
  std::string error;
  SceneObject* a = LevelData::LoadTemplate("templates/enemy.json", error);
  // The extra "./" must not make a second key: both spellings give the same prototype, as the
  // pointer comparison below shows.
  SceneObject* b = LevelData::LoadTemplate("templates/./enemy.json", error);
  ASSERT_NE(a, nullptr) << error;
  EXPECT_EQ(a, b);
  EXPECT_TRUE(a->IsPrototype());
  // A prototype is built but not brought to life, so its components have not had their create
  // callback. Only copies of it get that.
  EXPECT_FALSE(a->GetComponent<Probe>()->WasCreated());

  auto enemies = engine->Templates().LoadAll("Enemies");
  ASSERT_EQ(enemies.size(), 2u);
  // Loading by resource name and loading by path share one store, so the entry is the very object
  // built above. Dust is likewise one object, whether reached through "Enemies" or "Fx".
  EXPECT_EQ(enemies[0], a);
  EXPECT_EQ(enemies[1]->Name(), "Dust");
  EXPECT_EQ(engine->Templates().LoadAll("Fx"), std::vector<SceneObject*>{enemies[1]});
  EXPECT_TRUE(engine->Templates().LoadAll("Nothing").empty());

  // A copy made at run time is a live object with its references inside the copy.
  SceneObject* copy = engine->Instantiate(a);
  Probe* cp = copy->GetComponent<Probe>();
  EXPECT_TRUE(cp->WasCreated());
  EXPECT_EQ(cp->_other->GetObject()->ParentObject(), copy);
}

TEST_F(DataTest, BuildListAndProjectSettingsComeFromTheDataFolder) {
  EXPECT_EQ(engine->Scenes().BuildList(), (std::vector<std::string>{"Main", "Order"}));
  // The index counts from 0 in the build list, so 1 is "Order". The frame that follows lets the
  // change take effect before the active scene is read.
  engine->Scenes().LoadScene(1);
  engine->Frame();
  ASSERT_NE(engine->Scenes().ActiveScene(), nullptr);
  EXPECT_EQ(engine->Scenes().ActiveScene()->Name(), "Order");

  const ProjectSettings& ps = ProjectSettings::Current();
  EXPECT_EQ(ps.layerNames[8], "Item");
  EXPECT_EQ(ps.LayerIndex("Enemy"), 9);
  // The pair is tested in both orders because the matrix must be symmetric. Layer 9 also ignores
  // itself while 8 does not, so the result is not that of a matrix switched off as a whole.
  EXPECT_FALSE(ps.Collides(8, 9));
  EXPECT_FALSE(ps.Collides(9, 8));
  EXPECT_FALSE(ps.Collides(9, 9));
  EXPECT_TRUE(ps.Collides(8, 8));
  EXPECT_TRUE(ps.Collides(0, 9));
  // Bit n of a layer's mask stands for layer n: 1u << 8 is 256, and that bit is clear because 9
  // and 8 do not collide.
  EXPECT_EQ(ps.CollisionMask(9) & (1u << 8), 0u);
  EXPECT_FALSE(ps.queriesHitTriggers);
  EXPECT_FLOAT_EQ(ps.fixedStep, 0.01f);
  EXPECT_FALSE(ps.closedFormContacts);
  // The step has to reach the clock too, not just the settings object.
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.01f);
}

// One bad key drops the whole file: the remaining settings are defaults as well. The defaults
// differ from the values the fixture's own project file gives, such as a step of 0.02 against
// 0.01, so settings left over from it would fail here.
TEST_F(DataTest, ProjectSettingsFallBackToDefaults) {
  struct Case {
    const char* project;  // null: no file
    const char* logged;
  };
  const Case cases[] = {
      {nullptr, nullptr},
      {R"({"fixedStep": -1})", "project.json: -: fixedStep: expected a number of seconds from 0.001 to 1"},
      {R"({"layers": ["A", "A"]})", "project.json: -: layers[1]: layer name A is used twice"},
      {R"({"collisionMatrix": ["1"]})", "project.json: -: collisionMatrix: expected 32 rows"},
      {R"({"gravity": 1})", "project.json: -: gravity: unknown key"},
      {R"({"closedFormContacts": 0})", "project.json: -: closedFormContacts: expected true or false"},
      {"{",
       "project.json: -: -: line 1, column 2: syntax error while parsing object key - unexpected end of input; "
       "expected string literal"},
  };
  for (const Case& c : cases) {
    auto dir = TempFolder("project");
    if (c.project) std::ofstream(dir / "project.json") << c.project;
    // Cleared before the switch, because problems in the project file may be logged while UseData
    // runs and must still be there to find.
    Log::Clear();
    UseData(dir.string());
    const ProjectSettings& ps = ProjectSettings::Current();
    EXPECT_EQ(ps.layerNames, ProjectSettings::DefaultLayerNames()) << c.project;
    EXPECT_TRUE(ps.Collides(8, 9));
    EXPECT_TRUE(ps.queriesHitTriggers);
    EXPECT_FLOAT_EQ(ps.fixedStep, 0.02f);
    EXPECT_TRUE(ps.closedFormContacts);
    // A folder without a project file is a normal case and logs no error.
    if (c.logged)
      EXPECT_TRUE(Log::Contains(c.logged)) << c.project << "\n"
                                           << (Log::Entries().empty() ? "" : Log::Entries()[0].text);
    else
      EXPECT_EQ(Log::ErrorCount(), 0);
  }
}

TEST_F(DataTest, BrokenSceneLoadsNothingAndSaysWhy) {
  auto dir = TempFolder("broken_scene");
  // An output stream does not create folders, so without this the file would silently not be
  // written and the load would fail for another reason.
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "Bad.json")
      << R"({"objects": [{"name": "A", "components": [{"type": "Tests.Probe", "_speed": "fast"}]}, {"name": "B"}]})";
  UseData(dir.string());
  Log::Clear();
  EXPECT_EQ(engine->Scenes().LoadSceneNow("Bad"), nullptr);
  // Object B is valid, yet the scene is not registered with the part that could be built.
  EXPECT_EQ(engine->Scenes().GetSceneByName("Bad"), nullptr);
  EXPECT_TRUE(Log::Contains("scenes/Bad.json: A: Tests.Probe._speed: expected a number"));
  EXPECT_EQ(engine->Scenes().LoadSceneNow("Missing"), nullptr);
  EXPECT_TRUE(Log::Contains("scene Missing: scenes/Missing.json: file not found"));
}

// The second copy of a broken template gives the last line of the failed load: that line
// carries the template's first problem, so the cause is not only on earlier lines. Later copies
// in the same file are that one cause: counted on its line, not a line each.
TEST_F(DataTest, BrokenTemplateCopiedTwiceNamesItsFirstProblemLast) {
  auto dir = TempFolder("broken_template");
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "templates");
  std::ofstream(dir / "templates" / "wall.json")
      << R"({"name": "Wall", "components": [{"type": "Tests.Probe", "_speed": "fast"}]})";
  std::ofstream(dir / "scenes" / "Twice.json") << R"({"objects": [{"name": "W1", "template": "templates/wall.json"},
                         {"name": "W2", "template": "templates/wall.json"},
                         {"name": "W3", "template": "templates/wall.json"},
                         {"name": "W4", "template": "templates/wall.json"}]})";
  UseData(dir.string());
  Log::Clear();
  EXPECT_EQ(engine->Scenes().LoadSceneNow("Twice"), nullptr);
  ASSERT_FALSE(Log::Entries().empty());
  EXPECT_NE(Log::Entries().back().text.find("scenes/Twice.json: W2: template: template templates/wall.json has "
                                            "problems, the first: templates/wall.json: Wall: Tests.Probe._speed: "
                                            "expected a number (2 more copies in this file)"),
            std::string::npos)
      << Log::Entries().back().text;
  EXPECT_FALSE(Log::Contains("W3"));
  // W1 meets the template's own problem, which is logged once. W2 adds the line that quotes it,
  // and W3 and W4 are the "2 more copies" counted there, which makes two errors for four uses.
  EXPECT_EQ(Log::ErrorCount(), 2) << "the template's own problem and one line for its copies";
}

TEST_F(DataTest, PathsThatLeaveTheDataFolderAreRefused) {
  auto dir = TempFolder("escape");
  auto outside = TempFolder("escape_outside");
  // The target exists and is a valid template, so a null result comes from the refusal and not
  // from a missing or broken file.
  std::ofstream(outside / "t.json") << R"({"name": "Outside"})";
  std::filesystem::create_directories(dir / "templates");
  // Both links have harmless names inside the folder, so the text of the path gives nothing away.
  // They are refused only once resolved, hence the different message.
  std::filesystem::create_symlink(outside / "t.json", dir / "templates" / "link.json");
  std::filesystem::create_directory_symlink(outside, dir / "out");
  UseData(dir.string());
  struct Case {
    std::string path, error;
  };
  const Case cases[] = {
      {"../escape_outside/t.json", "../escape_outside/t.json: a path may not leave the data folder"},
      {"templates/../../escape_outside/t.json",
       "templates/../../escape_outside/t.json: a path may not leave the data folder"},
      {(outside / "t.json").string(),
       (outside / "t.json").string() + ": absolute paths are not allowed, paths are relative to the data folder"},
      {"templates/link.json", "templates/link.json: the path leads out of the data folder"},
      {"out/t.json", "out/t.json: the path leads out of the data folder"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(LevelData::LoadTemplate(c.path, error), nullptr) << c.path;
    EXPECT_EQ(error, c.error);
    // Emptied so that the mesh check cannot pass on the message left by the template load.
    error.clear();
    EXPECT_EQ(AssetStore::Load<Mesh>(c.path, error), nullptr) << c.path;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  Scene scratch;
  // The name is first turned into a path by adding "scenes/" and ".json". Read as text, that path
  // climbs no higher than the data folder itself, and it is refused all the same.
  EXPECT_FALSE(LevelData::LoadScene("../escape_outside/t", scratch, error));
  EXPECT_EQ(error, "scene ../escape_outside/t: scenes/../escape_outside/t.json: a path may not leave the data folder");
}
