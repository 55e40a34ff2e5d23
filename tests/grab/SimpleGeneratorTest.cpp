/*
 * Checks how many items a generator makes, where it puts them and which templates it draws. The
 * generator works in its first frame and hangs the copies under its own object, so each test makes
 * one, runs a frame and looks at its children.
 */
#include "grab/SimpleGenerator.h"
#include "kit/FieldConfig.h"
#include "kit/TestEngine.h"
#include "platform/core/Log.h"
#include "platform/core/TemplateStore.h"

namespace {
class SimpleGeneratorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
    for (const char* name : {"Crate", "Barrel"}) {
      SceneObject* proto = engine->Templates().CreatePrototype(name);
      proto->AddComponent<TakeableObject>();
      templates.push_back(proto);
    }
  }
  SimpleGenerator* Make(float count, Vector3 at) {
    SceneObject* o = SceneObject::Create("Generator");
    // Kept off until the fields are set, so the generator becomes active with its templates and
    // count in place.
    o->SetActive(false);
    o->GetTransform()->SetPosition(at);
    auto* gen = o->AddComponent<SimpleGenerator>();
    cfg::Set(gen, "_templates", cfg::List({cfg::TemplateOf(templates[0]), cfg::TemplateOf(templates[1])}));
    cfg::Set(gen, "_count", cfg::Num(count));
    o->SetActive(true);
    return gen;
  }
  std::vector<SceneObject*> templates;
};
}  // namespace

TEST_F(SimpleGeneratorTest, MakesTheCountRoundedUpWithinThreeUnits) {
  struct Case {
    float count;
    int made;
  };
  Vector3 at{5, 1, -2};
  // Fractions round up, so 2.5 makes 3 and 0.1 makes 1, while zero and negative counts make
  // nothing.
  for (Case c : {Case{3, 3}, Case{2.5f, 3}, Case{0.1f, 1}, Case{0, 0}, Case{-2, 0}, Case{40, 40}}) {
    SCOPED_TRACE(c.count);
    SimpleGenerator* gen = Make(c.count, at);
    Transform* t = gen->GetTransform();
    EXPECT_EQ(t->ChildCount(), 0);  // before its first frame
    engine->Frame();
    ASSERT_EQ(t->ChildCount(), c.made);
    for (int i = 0; i < t->ChildCount(); ++i) {
      SceneObject* item = t->GetChild(i)->GetObject();
      EXPECT_NE(item->GetComponent<TakeableObject>(), nullptr);
      // Measured from the generator, which stands away from the origin so that items scattered
      // around the origin would show up. The small extra allows for float rounding.
      EXPECT_LE((item->GetTransform()->Position() - at).Magnitude(), 3.0f + 1e-4f);
      EXPECT_TRUE(item->ActiveInHierarchy());
    }
    gen->GetObject()->SetActive(false);
  }
}

TEST_F(SimpleGeneratorTest, DrawsEachTemplateAndATurnPerItem) {
  // An even draw from two templates gives about 30 crates in 60, with a spread of about 4, so the
  // limits of 10 and 50 leave chance plenty of room.
  SimpleGenerator* gen = Make(60, {0, 0, 0});
  engine->Frame();
  Transform* t = gen->GetTransform();
  int crates = 0;
  bool turned = false;
  for (int i = 0; i < t->ChildCount(); ++i) {
    SceneObject* item = t->GetChild(i)->GetObject();
    if (item->Name().find("Crate") == 0) ++crates;
    // The first item is the reference, and one other turned more than a degree from it is enough.
    if (Quaternion::Angle(item->GetTransform()->Rotation(), t->GetChild(0)->Rotation()) > 1) turned = true;
  }
  EXPECT_GT(crates, 10);
  EXPECT_LT(crates, 50);
  EXPECT_TRUE(turned);
}

// A count beyond what a level can hold (a slip of the keyboard) made the level's first frame
// copy items for minutes; it makes the most a level may have and says why.
TEST_F(SimpleGeneratorTest, AnAbsurdCountMakesTheMostItemsAndSaysSo) {
  Log::Clear();
  // 2e9 still fits a 32-bit int, so it is the limit that is tested here and not an overflow.
  SimpleGenerator* gen = Make(2e9f, {0, 0, 0});
  engine->Frame();
  EXPECT_EQ(gen->GetTransform()->ChildCount(), SimpleGenerator::MaxCount);
  bool said = false;
  for (const Log::Entry& e : Log::Entries())
    said |= e.text.find("Generator: _count: 2e+09 is more than") != std::string::npos;
  EXPECT_TRUE(said);
}
