/*
 * Checks what rays, ray lists, sphere overlaps and collider bounds report for small scenes of
 * boxes and balls whose faces lie at distances easy to work out by hand. The tests build a scene
 * through the fixture's helpers and then query the static Physics calls; HitName reduces a cast to
 * the name it hit, so that rows of cases stay short. The last fixture makes its project settings
 * current before the base class adds the systems, and its test depends on that order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/PhysicsKit.h"
#include "platform/data/ProjectSettings.h"

namespace {
using Queries = PhysicsTest;

// Gives an empty string on a miss, so a missed ray is compared like any other name. The name comes
// from hit.transform, which for a child collider of a body is the body's object and not the
// collider's own.
std::string HitName(Vector3 origin, Vector3 dir, float max = Physics::Infinity,
                    int mask = Physics::DefaultRaycastLayers,
                    QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
  RaycastHit hit;
  if (!Physics::Raycast(origin, dir, hit, max, mask, q)) return "";
  return hit.transform->GetObject()->Name();
}
}  // namespace

TEST_F(Queries, RayReportsTheNearestHit) {
  Box("Far", {0, 0, 20}, {2, 2, 2});
  SceneObject* nearBox = Box("Near", {0, 0, 10}, {2, 2, 2}, 3);
  Body(nearBox)->SetUseGravity(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.transform->GetObject()->Name(), "Near");
  // Near is 2 deep and centred at z 10, so its front face is at 9; the normal points back along
  // the ray.
  EXPECT_NEAR(hit.distance, 9, 1e-3f);
  EXPECT_NEAR(hit.point.z, 9, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
  EXPECT_EQ(hit.collider, nearBox->GetComponent<BoxCollider>());
  EXPECT_EQ(hit.rigidbody, Body(nearBox));
  // Unnormalised directions and short rays.
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 7}), "Near");
  // Half a unit short of that face.
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 1}, 8.5f), "");
  // Starts past Near, which ends at z 11, so only Far lies ahead.
  EXPECT_EQ(HitName({0, 0, 15}, {0, 0, 1}), "Far");
  EXPECT_EQ(HitName({0, 0, 0}, {0, 1, 0}), "");
  // A far, thin target at an angle still gets an exact point.
  Box("Distant", {300, 0, 0}, {1, 50, 50});
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
  // 300 less half the width of 1.
  EXPECT_NEAR(hit.distance, 299.5f, 1e-2f);

  // Far was created first, yet Near must lead: the order is by distance, not creation. Distant
  // stays out, since its box begins at x 299.5.
  std::vector<RaycastHit> all = Physics::RaycastAll({0, 0, -5}, {0, 0, 1});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].transform->GetObject()->Name(), "Near");
  EXPECT_EQ(all[1].transform->GetObject()->Name(), "Far");
}

TEST_F(Queries, MasksAndTriggerSettingsChooseWhatARaySees) {
  // Four walls stand one behind the other along z, so the name returned tells which is the first
  // the filters let through: layer 2 at 5, layer 9 at 10, the trigger at 15, the plain wall at 20.
  Box("Wall", {0, 0, 20}, {4, 4, 1});
  SceneObject* ignored = Box("OnLayer2", {0, 0, 5}, {4, 4, 1});
  ignored->SetLayer(2);
  SceneObject* nine = Box("OnLayer9", {0, 0, 10}, {4, 4, 1});
  nine->SetLayer(9);
  SceneObject* trigger = Box("Trigger", {0, 0, 15}, {4, 4, 1});
  trigger->GetComponent<BoxCollider>()->SetIsTrigger(true);
  const int all = Physics::AllLayers;
  struct Case {
    int mask;
    QueryTriggerInteraction q;
    bool globalHitsTriggers;
    Vector3 origin;
    const char* expected;
  };
  // The default mask leaves out layer 2, which is why the first row passes the wall at 5. With bit
  // 9 cleared too, the trigger is next and the answer turns on triggers alone: UseGlobal follows
  // the global flag, while Ignore and Collide override it. Nothing is on layer 3, so the last row
  // misses.
  const Case cases[] = {
      {Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, true, {0, 0, 0}, "OnLayer9"},
      {all, QueryTriggerInteraction::UseGlobal, true, {0, 0, 0}, "OnLayer2"},
      {~(1 << 9) & Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, true, {0, 0, 0}, "Trigger"},
      {~(1 << 9) & Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, false, {0, 0, 0}, "Wall"},
      {~(1 << 9) & Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore, true, {0, 0, 0}, "Wall"},
      {~(1 << 9) & Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide, false, {0, 0, 0}, "Trigger"},
      {1 << 9, QueryTriggerInteraction::UseGlobal, true, {0, 0, 0}, "OnLayer9"},
      {1 << 3, QueryTriggerInteraction::UseGlobal, true, {0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    Physics::SetQueriesHitTriggers(c.globalHitsTriggers);
    EXPECT_EQ(HitName(c.origin, {0, 0, 1}, Physics::Infinity, c.mask, c.q), c.expected)
        << "mask " << c.mask << " q " << static_cast<int>(c.q) << " global " << c.globalHitsTriggers;
  }
}

TEST_F(Queries, LayerIsReadAtTheTimeOfTheCastPerCollider) {
  // An item whose own object steps onto layer 2 for a cast; its child keeps its layer.
  SceneObject* item = Box("Item", {0, 0, 5}, {1, 1, 1}, 1);
  Body(item)->SetUseGravity(false);
  SceneObject* handle = Box("Handle", {0, 0, 6}, {0.5f, 0.5f, 0.5f}, 0, item->GetTransform());
  Box("Behind", {0, 0, 12}, {4, 4, 1});
  Step();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, item->GetComponent<BoxCollider>());
  // No Step runs between the layer changes and the casts, so a layer remembered from the last step
  // would still return the item's own box.
  item->SetLayer(2);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, handle->GetComponent<BoxCollider>());
  EXPECT_EQ(hit.transform, item->GetTransform());  // the body's object
  handle->SetLayer(2);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.transform->GetObject()->Name(), "Behind");
}

TEST_F(Queries, OverlapSphereFindsCollidersTouchingOrInside) {
  // With radius 3.2 the near faces decide: Edge begins at z 2.9 and is in, Outside begins at y 3.7
  // and is out. Part is a child of Body but is judged by its own box, so it does not come along
  // with its parent.
  SceneObject* inside = Ball("Inside", {1, 0, 0}, 0.5f);
  SceneObject* touching = Box("Edge", {0, 0, 3.4f}, {1, 1, 1});  // near face 0.5 inside the sphere
  Box("Outside", {0, 4.2f, 0}, {1, 1, 1});
  SceneObject* body = Box("Body", {-2, 0, 0}, {1, 1, 1}, 1);
  Body(body)->SetUseGravity(false);
  SceneObject* part = Box("Part", {-6, 0, 0}, {1, 1, 1}, 0, body->GetTransform());  // outside
  (void)part;
  SceneObject* trigger = Ball("Zone", {0, -2, 0}, 0.5f);
  trigger->GetComponent<SphereCollider>()->SetIsTrigger(true);
  SceneObject* hidden = Ball("Hidden", {0, 0, -1}, 0.5f);
  hidden->SetLayer(5);
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->GetObject()->Name());
    return out;
  };
  using V = std::vector<std::string>;
  // The lists are compared in order, which here is the order of creation. The default arguments
  // let in the trigger and layer 5; the next call shuts out both.
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 3.2f)), (V{"Inside", "Edge", "Body", "Zone", "Hidden"}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 3.2f, ~(1 << 5), QueryTriggerInteraction::Ignore)),
            (V{"Inside", "Edge", "Body"}));
  // This sphere lies wholly within the ball and reaches no surface, so colliders count as solid.
  EXPECT_EQ(names(Physics::OverlapSphere({1, 0, 0}, 0.1f)), (V{"Inside"}));
  EXPECT_TRUE(Physics::OverlapSphere({0, 50, 0}, 1).empty());
  (void)inside;
  (void)touching;
}

TEST_F(Queries, BoundsAreTheWorldBoxOfTheCollider) {
  SceneObject* o = SceneObject::Create("Scaled");
  o->GetTransform()->SetPosition({1, 2, 3});
  o->GetTransform()->SetLocalScale({2, 1, 1});
  o->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
  auto* box = o->AddComponent<BoxCollider>();
  box->SetSize({1, 2, 4});
  box->SetCenter({0, 1, 0});
  Bounds b = box->GetBounds();
  // Scale turns the size (1, 2, 4) into (2, 2, 4), and the quarter turn about y swaps x and z to
  // give (4, 2, 2). The centre offset lies along the turn axis, so it only lifts y from 2 to 3.
  EXPECT_TRUE(b.center == Vector3(1, 3, 3));
  EXPECT_TRUE(b.size() == Vector3(4, 2, 2));
  box->SetEnabled(false);
  EXPECT_TRUE(box->GetBounds().size() == Vector3());
}

// The world takes the project's settings when it is added.
class SeededQueries : public Queries {
 protected:
  void AddSystems(Engine& e) override {
    ProjectSettings settings;
    settings.SetCollides(8, 9, false);
    settings.queriesHitTriggers = false;
    ProjectSettings::SetCurrent(settings);
    Queries::AddSystems(e);
  }
};

TEST_F(SeededQueries, ProjectSettingsSeedTheWorld) {
  SceneObject* zone = Box("Zone", {0, 0, 5}, {2, 2, 2});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  // Set as (8, 9) and asked as (9, 8): the pair has no order.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  Physics::SetQueriesHitTriggers(true);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}
