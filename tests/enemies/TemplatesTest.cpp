#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "enemies/DestroyKit.h"
#include "enemies/EnemyMaterial.h"
#include "enemies/ExplodableHandler.h"
#include "enemies/RagdollEntity.h"
#include "grab/TakeableObject.h"
#include "platform/animation/Animator.h"
#include "platform/core/Time.h"
#include "platform/data/LevelData.h"
#include "platform/physics/Joint.h"
#include "platform/render/Material.h"

using namespace destroykit;
using namespace itemkit;

namespace {
class Templates : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AssetStore::SetDataRoot("data");
    LevelData::Install(*engine);
    level = MakeScene("Level");
    StaticBox("Floor", {0, -0.5f, 0}, {60, 1, 60});
  }
  SceneObject* Spawn(const std::string& path, Vector3 at) {
    std::string error;
    SceneObject* proto = LevelData::LoadTemplate(path, error);
    EXPECT_NE(proto, nullptr) << error;
    return proto ? engine->Instantiate(proto, at, Quaternion::identity()) : nullptr;
  }
  Scene* level = nullptr;
};

float Lowest(const std::vector<Ref<RigidBody>>& bodies) {
  float y = 1e9f;
  for (auto& b : bodies) y = std::min(y, b->GetTransform()->Position().y);
  return y;
}
}  // namespace

// The ragdoll: about ten limbs, each a body with a collider and a joint to its parent limb,
// masses within a small ratio and some angular damping. Off it stands still under its state
// machine; on it falls in one piece, turns grey and comes to rest on the floor.
TEST_F(Templates, RagdollFallsInOnePieceAndRests) {
  SceneObject* o = Spawn("templates/ragdoll.json", {0, 0, 0});
  ASSERT_NE(o, nullptr);
  auto* ragdoll = o->GetComponent<RagdollEntity>();
  ASSERT_NE(ragdoll, nullptr);
  engine->Frames(30);
  const auto& limbs = ragdoll->Rigidbodies();
  ASSERT_GE(limbs.size(), 10u);
  EXPECT_EQ(ragdoll->Colliders().size(), limbs.size());
  float lightest = 1e9f, heaviest = 0;
  int joints = 0;
  for (auto& b : limbs) {
    lightest = std::min(lightest, b->Mass());
    heaviest = std::max(heaviest, b->Mass());
    EXPECT_GE(b->AngularDrag(), 1) << b->GetObject()->Name();
    EXPECT_TRUE(b->IsKinematic());
    EXPECT_NE(b->GetObject()->GetComponent<ExplodableHandler>(), nullptr);
    if (Joint* j = b->GetObject()->GetComponent<Joint>()) {
      ++joints;
      EXPECT_EQ(j->ConnectedBody(), b->GetObject()->ParentObject()->GetComponent<RigidBody>());
    }
  }
  EXPECT_EQ(joints, static_cast<int>(limbs.size()) - 1);
  EXPECT_LE(heaviest / lightest, 4);
  EXPECT_GT(Lowest(limbs), -0.05f);

  // Distances between every limb and its parent limb, to see that the joints hold.
  auto gaps = [&] {
    std::vector<float> d;
    for (auto& b : limbs)
      if (auto* parent = b->GetObject()->ParentObject()->GetComponent<RigidBody>())
        d.push_back(Vector3::Distance(b->GetTransform()->Position(), parent->GetTransform()->Position()));
    return d;
  };
  std::vector<float> before = gaps();
  ragdoll->ToggleRagdoll(true);
  EXPECT_FALSE(o->GetComponent<Animator>()->Enabled());
  auto* look = o->GetComponent<EnemyMaterial>();
  ASSERT_NE(look, nullptr);
  Renderer* hipsMesh = o->GetTransform()->Find("Hips/Mesh")->GetObject()->GetComponent<Renderer>();
  ASSERT_NE(hipsMesh->SharedMaterial(), nullptr);
  EXPECT_EQ(hipsMesh->SharedMaterial()->name, "EnemyFallen");
  // With a white flash that has faded by the time it lies still; the head keeps its visor.
  EXPECT_GT(hipsMesh->FlashAmount(Time::TimeSinceStart()), 0.5f);
  Renderer* headMesh = o->GetTransform()->Find("Hips/Spine/Head/Mesh")->GetObject()->GetComponent<Renderer>();
  // The head keeps its skin and goggles: the figure reads as a body with a head either way.
  ASSERT_EQ(headMesh->SharedMaterials().size(), 2u);
  EXPECT_EQ(headMesh->SharedMaterials()[0]->name, "EnemySkin");
  EXPECT_EQ(headMesh->SharedMaterials()[1]->name, "EnemyVisor");

  limbs[0]->AddForce({0, 0, 3}, ForceMode::VelocityChange);
  engine->Frames(180);
  EXPECT_EQ(hipsMesh->FlashAmount(Time::TimeSinceStart()), 0);
  std::vector<float> after = gaps();
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 0.05f) << "joint " << i;
  EXPECT_GT(Lowest(limbs), -0.1f);
  float top = -1e9f;
  for (auto& b : limbs) {
    top = std::max(top, b->GetTransform()->Position().y);
    EXPECT_LT(b->Velocity().Magnitude(), 0.5f) << b->GetObject()->Name();
  }
  EXPECT_LT(top, 0.8f) << "it should be lying down";
}

// A fallen enemy lies still and asleep within a few seconds, as any body at rest does, so
// that a level's dead cost nothing; a hit wakes it again.
TEST_F(Templates, FallenRagdollsFallAsleepAndAHitWakesThem) {
  for (const char* path : {"templates/ragdoll.json", "templates/ragdoll_armoured.json"}) {
    SCOPED_TRACE(path);
    SceneObject* o = Spawn(path, {0, 0, 0});
    ASSERT_NE(o, nullptr);
    auto* ragdoll = o->GetComponent<RagdollEntity>();
    engine->Frames(5);
    ragdoll->ToggleRagdoll(true);
    ragdoll->Rigidbodies()[0]->AddForce({0, 0, 3}, ForceMode::VelocityChange);
    auto allAsleep = [&] {
      for (auto& b : ragdoll->Rigidbodies())
        if (!b->IsSleeping()) return false;
      return true;
    };
    float waited = 0;
    while (!allAsleep() && waited < 10) {
      engine->Frame();
      waited += Time::DeltaTime();
    }
    EXPECT_TRUE(allAsleep()) << "still awake after " << waited << " s";
    for (auto& b : ragdoll->Rigidbodies()) EXPECT_GT(b->GetTransform()->Position().y, -0.05f) << b->GetObject()->Name();
    ragdoll->Rigidbodies()[0]->AddForce({0, 2, 0}, ForceMode::VelocityChange);
    engine->Frame();
    EXPECT_FALSE(allAsleep());
    engine->Destroy(o);
    engine->Frame();
  }
}

// A crate thrown at the middle of the wall shatters it and, through its connections, both
// neighbours; the glass pane's lower half takes the upper half with it, not the reverse.
TEST_F(Templates, ScenerySharesItsShatteringAlongItsConnections) {
  SceneObject* wall = Spawn("templates/scenery/destroyable_wall.json", {0, 0, 8});
  SceneObject* glass = Spawn("templates/scenery/glass_pane.json", {10, 0, 8});
  SceneObject* crate = Spawn("templates/scenery/destroyable_crate.json", {-10, 0, 8});
  SceneObject* item = Spawn("templates/items/crate.json", {0, 1, 0});
  ASSERT_TRUE(wall && glass && crate && item);
  engine->Frame();
  auto entity = [](SceneObject* root, const char* child) {
    return root->GetTransform()->Find(child)->GetObject()->GetComponent<DestroyableEntity>();
  };
  auto* thrown = item->GetComponent<TakeableObject>();
  thrown->Take();
  thrown->Throw({0, 0, 1});
  ASSERT_TRUE(engine->RunUntil([&] { return entity(wall, "Middle")->Destroyed(); }, 60));
  EXPECT_TRUE(entity(wall, "Left")->Destroyed());
  EXPECT_TRUE(entity(wall, "Right")->Destroyed());
  engine->Frames(2);
  EXPECT_GE(Pieces(level, "Middle").size(), 2u);

  entity(glass, "Upper")->TryToDestroy({0, 0, 1});
  EXPECT_FALSE(entity(glass, "Lower")->Destroyed());
  entity(glass, "Lower")->TryToDestroy({0, 0, 1});
  EXPECT_TRUE(entity(glass, "Lower")->Destroyed());

  // The pre-cut crate hands out the pieces it prepared when it started.
  crate->GetComponent<DestroyableEntity>()->TryToDestroy({0, 2, 0});
  engine->Frames(2);
  EXPECT_FALSE(crate->ActiveSelf());
  EXPECT_GE(Pieces(level, "DestroyableCrate").size(), 2u);
}

// The boss is the armoured figure, larger and in its own colours from the moment it is made,
// so it is told from the armoured enemies beside it before it comes close; it falls grey like
// every enemy, and its visor and armour keep their own materials throughout.
TEST_F(Templates, TheBossStandsInItsOwnColoursAndFallsLikeTheRest) {
  struct Kind {
    const char* path;
    const char* standing;
  };
  for (const Kind& k :
       {Kind{"templates/enemy_armoured.json", "EnemyArmoured"}, Kind{"templates/enemy_boss.json", "EnemyBoss"}}) {
    SCOPED_TRACE(k.path);
    SceneObject* o = Spawn(k.path, {0, 0, 0});
    ASSERT_NE(o, nullptr);
    auto* look = o->GetComponentInChildren<EnemyMaterial>();
    ASSERT_NE(look, nullptr);
    Transform* model = look->GetTransform();
    Renderer* hips = model->Find("Hips/Mesh")->GetObject()->GetComponent<Renderer>();
    Renderer* head = model->Find("Hips/Spine/Head/Mesh")->GetObject()->GetComponent<Renderer>();
    Renderer* helmet = model->Find("Hips/Spine/Head/Helmet")->GetObject()->GetComponent<Renderer>();
    ASSERT_TRUE(hips && head && helmet);
    // Before its first frame: a wave's enemy is drawn in the frame that makes it.
    EXPECT_EQ(hips->SharedMaterial()->name, k.standing);
    ASSERT_EQ(head->SharedMaterials().size(), 2u);
    EXPECT_EQ(head->SharedMaterials()[0]->name, "EnemySkin");
    EXPECT_EQ(head->SharedMaterials()[1]->name, "EnemyVisor");
    const std::string armour = helmet->SharedMaterial()->name;
    engine->Frames(2);
    look->ApplyRagdollMaterial();
    EXPECT_EQ(hips->SharedMaterial()->name, "EnemyFallen");
    EXPECT_EQ(head->SharedMaterials()[1]->name, "EnemyVisor");
    EXPECT_EQ(helmet->SharedMaterial()->name, armour);
    engine->Destroy(o);
  }
}
