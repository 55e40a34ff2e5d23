/*
 * Checks list helpers, component helpers and the MinMaxFloat range in a small engine scene. Random
 * picks are judged by what they contain and how many different orders turn up, since the tests set
 * no seed. Some distance, position and child helpers return lazy sequences, so tests change the
 * scene or the list between walks, or during one, and expect the change to show. The last test
 * follows a range through reflection and through the copying of a prototype.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/ComponentExtensions.h"
#include "foundation/ListExtensions.h"
#include "foundation/MinMaxFloat.h"
#include "kit/TestEngine.h"
#include "platform/core/TemplateStore.h"

namespace {
class Item : public Behaviour {};
class Other : public Behaviour {};
class Ranged : public Behaviour {
 public:
  MinMaxFloat range;
  // Lists the range for reflection under the name "range"; the prototype copy in the last test is
  // expected to arrive with these values.
  static void Reflect(TypeBuilder<Ranged>& t) { t.Field("range", &Ranged::range); }
};
TEST_COMPONENT(Ranged, "test.Ranged");

class Collections : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
  }
  Item* At(Vector3 p, const char* name = "item") {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(p);
    return o->AddComponent<Item>();
  }
};
}  // namespace

TEST_F(Collections, RandomPicksAreDistinctAndCoverEveryOrder) {
  std::vector<int> five{1, 2, 3, 4, 5};
  std::vector<int> three = ListExtensions::GetRandomElements(five, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(std::set<int>(three.begin(), three.end()).size(), 3u);
  for (int v : three) EXPECT_NE(std::find(five.begin(), five.end(), v), five.end());

  std::set<std::vector<int>> orders;
  std::set<int> singles;
  for (int i = 0; i < 200; ++i) {
    // Asking for 8 of 5 gives all five once, not repeats or a failure, so the sorted result must
    // equal the source.
    std::vector<int> all = ListExtensions::GetRandomElements(five, 8);
    std::vector<int> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, five);
    orders.insert(all);
    orders.insert(ListExtensions::Shuffle(five));
    // With 200 uniform draws, the chance that a given value never turns up is 0.8 to the power
    // 200, so the check on singles does not fail by luck.
    singles.insert(ListExtensions::GetRandomElement(five));
  }
  EXPECT_GT(orders.size(), 50u);  // 120 orders exist; a fixed or biased order would show few
  EXPECT_EQ(singles, std::set<int>(five.begin(), five.end()));
  EXPECT_TRUE(ListExtensions::GetRandomElements(five, 0).empty());
  // With nothing to pick, the result is the element type's zero value: null for pointers, 0 for
  // int. For int lists a caller cannot tell this from a real 0.
  EXPECT_EQ(ListExtensions::GetRandomElement(std::vector<Item*>{}), nullptr);
  EXPECT_EQ(ListExtensions::GetRandomElement(std::vector<int>{}), 0);
}

TEST_F(Collections, ClosestAndDistanceOrdersKeepTiesInListOrder) {
  Item* a = At({3, 0, 0}, "a");
  Item* b = At({-1, 0, 0}, "b");
  Item* c = At({0, 1, 0}, "c");  // as near as b
  Item* d = At({0, 0, 2}, "d");
  // Distances from the origin are a 3, b 1, c 1, d 2. The null entry stands in the middle so that
  // the helpers must step over it before reaching c and d.
  std::vector<Item*> items{a, b, nullptr, c, d};
  EXPECT_EQ(ListExtensions::GetClosest(items, Vector3::zero()), b);
  EXPECT_EQ(ListExtensions::GetClosest(std::vector<Item*>{}, Vector3::zero()), nullptr);
  // The same tie with the list turned round: c comes first now, so c wins.
  EXPECT_EQ(ListExtensions::GetClosest(std::vector<Item*>{c, b}, Vector3::zero()), c);

  auto nearest = ListExtensions::GetClosest(items, Vector3::zero(), 3);
  EXPECT_EQ(nearest.ToList(), (std::vector<Item*>{b, c, d}));
  auto ordered = ListExtensions::OrderByDistance(items, Vector3::zero());
  // Null entries are kept by the full ordering but sorted behind the real items, while the limited
  // query above leaves them out.
  EXPECT_EQ(ordered.ToList(), (std::vector<Item*>{b, c, d, a, nullptr}));
  // Lazy: distances are taken again at every enumeration.
  a->GetTransform()->SetPosition({0.5f, 0, 0});
  // With a now at 0.5, the unchanged sequence yields a, b, c; d at distance 2 falls out of the
  // first three.
  std::vector<Item*> seen;
  for (Item* i : nearest) seen.push_back(i);
  EXPECT_EQ(seen, (std::vector<Item*>{a, b, c}));
  EXPECT_EQ(ordered.ToList().front(), a);
}

TEST_F(Collections, RangeLeavesOutInactiveAndFarItems) {
  Item* near = At({1, 0, 0});
  Item* edge = At({2, 0, 0});
  Item* far = At({100, 0, 0});
  Item* off = At({0.5f, 0, 0});
  off->GetObject()->SetActive(false);
  std::vector<Item*> items{far, near, off, edge};
  // Without a radius even the item at 100 counts, but the inactive one is dropped although it is
  // the nearest. The result keeps list order, not distance order.
  EXPECT_EQ(ListExtensions::GetAllInRange(items, Vector3::zero()), (std::vector<Item*>{far, near, edge}));
  EXPECT_EQ(ListExtensions::GetAllInRange(items, Vector3::zero(), 2), (std::vector<Item*>{near}));  // strictly inside

  // Both switches must tolerate a null entry and still reach the item after it.
  std::vector<Item*> withHole{near, nullptr, far};
  ListExtensions::DisableAll(withHole);
  EXPECT_FALSE(near->GetObject()->ActiveSelf());
  EXPECT_FALSE(far->GetObject()->ActiveSelf());
  ListExtensions::EnableAll(withHole);
  EXPECT_TRUE(near->GetObject()->ActiveSelf());
}

TEST_F(Collections, ComponentLookupAndLiveWalks) {
  Item* item = At({1, 2, 3});
  Other* found = nullptr;
  EXPECT_FALSE(ComponentExtensions::TryToGetComponent(item, found));
  Other* other = item->GetObject()->AddComponent<Other>();
  EXPECT_TRUE(ComponentExtensions::TryToGetComponent(item, found));
  EXPECT_EQ(found, other);

  std::vector<Item*> list{item};
  // The sequence has to refer to the list itself. The push_back in the loop may move the vector's
  // storage, so a walk that held vector iterators would break. The size check keeps the list from
  // growing without end.
  auto positions = ComponentExtensions::GetPositions(list);
  std::vector<Vector3> seen;
  for (Vector3 p : positions) {
    seen.push_back(p);
    // Items added while walking are walked too: the count is read at every step.
    if (list.size() == 1) list.push_back(At({4, 5, 6}));
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], Vector3(4, 5, 6));

  Transform* parent = item->GetTransform();
  SceneObject::Create("c0", parent);
  SceneObject::Create("c1", parent);
  std::vector<std::string> names;
  for (Transform* child : ComponentExtensions::GetChilds(item)) {
    names.push_back(child->GetObject()->Name());
    // Adds one child after the first name only; unguarded, the live walk would never finish.
    if (names.size() == 1) SceneObject::Create("c2", parent);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"c0", "c1", "c2"}));
}

TEST_F(Collections, MinMaxFloatArithmetic) {
  MinMaxFloat r(10, 20);
  EXPECT_EQ(r.Lerp(0.5f), 15);
  // Lerp limits its factor to 0..1, so 2 gives the maximum and -1 the minimum. InverseLerp limits
  // its result likewise: 12.5 gives (12.5 - 10) / (20 - 10) = 0.25, and 25 gives 1 instead of 1.5.
  EXPECT_EQ(r.Lerp(2), 20);
  EXPECT_EQ(r.Lerp(-1), 10);
  EXPECT_EQ(r.InverseLerp(25), 1);
  EXPECT_EQ(r.InverseLerp(12.5f), 0.25f);
  EXPECT_EQ(r.Clamp(5), 10);
  EXPECT_EQ(r.Clamp(30), 20);
  EXPECT_EQ(r.Clamp(11), 11);
  // An empty range gives 0 instead of dividing by its zero width.
  EXPECT_EQ(MinMaxFloat(5, 5).InverseLerp(7), 0);
  // No order is enforced: Clamp tests the minimum first.
  EXPECT_EQ(MinMaxFloat(20, 10).Clamp(15), 20);
  // Draws must stay within 10..20 and also reach the lowest and highest tenth, which a generator
  // stuck near the middle would miss.
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 1000; ++i) {
    float v = r.GetRandomBetween();
    ASSERT_GE(v, 10);
    ASSERT_LE(v, 20);
    sawLow = sawLow || v < 11;
    sawHigh = sawHigh || v > 19;
  }
  EXPECT_TRUE(sawLow && sawHigh);
}

TEST_F(Collections, MinMaxFloatIsAConfiguredRecordThatCopiesCarry) {
  const TypeInfo& info = RecordInfoOf<MinMaxFloat>();
  ASSERT_EQ(info.fields.size(), 2u);
  // Field names and order are pinned because configuration addresses the limits by these names.
  EXPECT_EQ(info.fields[0]->name, "_min");
  EXPECT_EQ(info.fields[1]->name, "_max");
  SceneObject* proto = engine->Templates().CreatePrototype("Ranged");
  proto->AddComponent<Ranged>()->range = MinMaxFloat(-30, 45);
  Ranged* copy = engine->Instantiate(proto)->GetComponent<Ranged>();
  EXPECT_EQ(copy->range.Min(), -30);
  EXPECT_EQ(copy->range.Max(), 45);
}
