// The pieces as physical objects: their collider and body, how they wait when cut in
// advance, and how they fall once handed out.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "SliceKit.h"
#include "kit/PhysicsKit.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "slicing/PieceFade.h"

namespace {

class PiecePhysicsTest : public PhysicsTest {
 protected:
  EngineOptions Options() override {
    EngineOptions o = PhysicsTest::Options();
    o.seed = 11;
    return o;
  }
  MeshDestroy* MakeSlicer(std::shared_ptr<Mesh> mesh, int cascades, bool preCut, Vector3 position) {
    auto* o = SceneObject::Create("Pot");
    o->GetTransform()->SetPosition(position);
    o->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    o->AddComponent<MeshRenderer>();
    auto* d = o->AddComponent<MeshDestroy>();
    d->SetCascades(cascades);
    d->SetPreCut(preCut);
    return d;
  }
  static float LowestPoint(SceneObject* o) {
    Transform* t = o->GetTransform();
    float lowest = 1e9f;
    for (Vector3 v : o->GetComponent<MeshFilter>()->SharedMesh()->Vertices())
      lowest = std::min(lowest, t->TransformPoint(v).y);
    return lowest;
  }
  PhysicsWorld& World() { return engine->GetSystem<PhysicsWorld>(); }
};

}  // namespace

TEST_F(PiecePhysicsTest, EveryPieceHasAConvexHullOfItsMeshAndAnAwakeBody) {
  // A dense sphere: every piece has far more distinct corners than a hull may keep.
  MeshDestroy* d = MakeSlicer(slicekit::Icosphere(3), 3, false, {0, 5, 0});
  auto pieces = d->CutMesh();
  ASSERT_GE(pieces.size(), 4u);
  EXPECT_EQ(World().BodyCount(), static_cast<int>(pieces.size()));
  for (auto& p : pieces) {
    SceneObject* o = p.GetObject();
    auto* body = o->GetComponent<RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(p.RigidBody(), body);
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_TRUE(body->UseGravity());
    auto* collider = o->GetComponent<MeshCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->Convex());
    const auto& mesh = o->GetComponent<MeshFilter>()->SharedMesh();
    EXPECT_EQ(collider->SharedMesh(), mesh);
    EXPECT_EQ(collider->AttachedRigidbody(), body);

    std::set<std::tuple<float, float, float>> corners;
    for (Vector3 v : mesh->Vertices()) corners.insert({v.x, v.y, v.z});
    ASSERT_GT(corners.size(), 64u);
    const auto hull = collider->HullPoints();
    EXPECT_GE(hull.size(), 4u);
    EXPECT_LE(hull.size(), 64u);
    for (Vector3 h : hull) EXPECT_TRUE(corners.count({h.x, h.y, h.z})) << "hull points are the piece's own corners";
  }
}

// Cut on the spot or in advance; each case in a fresh engine.
class PiecesFall : public PiecePhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PiecesFall, OntoTheFloorAndComeToRest) {
  const bool preCut = GetParam();
  Floor();
  MeshDestroy* d = MakeSlicer(slicekit::Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), 3, preCut, {0, 3, 0});
  engine->Frame();  // the slicer starts
  if (preCut) {
    // Waiting pieces are out of the world: they neither fall nor touch anything.
    engine->Frames(30);
    EXPECT_EQ(World().BodyCount(), 0);
    for (auto& part : MeshDestroyProbe::Precut(*d))
      if (SceneObject* o = part.GetObject()) {
        EXPECT_FALSE(o->ActiveSelf());
        EXPECT_TRUE(part.RigidBody()->IsKinematic());
        EXPECT_TRUE(o->GetTransform()->Position() == Vector3::zero());
      }
  }
  auto pieces = d->CutMesh();
  ASSERT_GE(pieces.size(), 4u);
  // Kept, so that every piece can be looked at once all have come to rest.
  for (auto& p : pieces) p.GetObject()->GetComponent<PieceFade>()->SetRest(-1);
  auto allAsleep = [&] {
    for (auto& p : pieces)
      if (!p.RigidBody()->IsSleeping()) return false;
    return true;
  };
  EXPECT_TRUE(engine->RunUntil(allAsleep, 1500));
  float lowest = 1e9f;
  for (auto& p : pieces) {
    // On the floor or on another piece, never through it.
    const float own = LowestPoint(p.GetObject());
    EXPECT_GT(own, -0.05f);
    EXPECT_LT(own, 0.9f);
    lowest = std::min(lowest, own);
  }
  EXPECT_NEAR(lowest, 0, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Slicer, PiecesFall, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "PreCut" : "OnTheSpot"; });

// Pieces lie still, then fade out on copies of their materials and leave; a negative rest
// keeps them. Those still fading or waiting cost Bullet nothing once they fade.
TEST_F(PiecePhysicsTest, PiecesAtRestFadeAndLeave) {
  Floor();
  auto shared = std::make_shared<Material>();
  auto makePiece = [&](float x, float rest) {
    SceneObject* o = SceneObject::Create("Piece");
    o->GetTransform()->SetPosition({x, 0.3f, 0});
    o->AddComponent<MeshRenderer>()->SetSharedMaterials({shared});
    o->AddComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
    o->AddComponent<RigidBody>();
    auto* fade = o->AddComponent<PieceFade>();
    fade->SetRest(rest);
    fade->SetFade(0.5f);
    return Ref<SceneObject>(o);
  };
  Ref<SceneObject> goes = makePiece(0, 1), stays = makePiece(2, -1);
  // Falling and bouncing is not lying still.
  engine->Frames(20);
  ASSERT_TRUE(goes);
  EXPECT_FALSE(goes->GetComponent<PieceFade>()->Fading());
  ASSERT_TRUE(engine->RunUntil([&] { return goes->GetComponent<PieceFade>()->Fading(); }, 600));
  engine->Frames(10);
  EXPECT_EQ(World().SteppedBodyCount(), 1);  // the one that stays
  ASSERT_TRUE(goes);
  const auto& own = goes->GetComponent<Renderer>()->SharedMaterials();
  ASSERT_EQ(own.size(), 1u);
  EXPECT_NE(own[0], shared);
  EXPECT_LT(own[0]->color.a, 1.0f);
  EXPECT_GT(own[0]->color.a, 0.0f);
  EXPECT_EQ(shared->color.a, 1.0f);
  engine->Frames(30);
  EXPECT_FALSE(goes);
  ASSERT_TRUE(stays);
  engine->Frames(600);
  EXPECT_TRUE(stays);
  EXPECT_TRUE(stays->GetComponent<RigidBody>()->IsSleeping());
}

// A piece that fell out of the world is gone at once; any other body only sleeps there.
TEST_F(PiecePhysicsTest, PiecesBelowTheKillHeightAreGone) {
  auto make = [&](const char* name, float x, bool piece) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition({x, Physics::KillHeight() + 2, 0});
    o->AddComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
    o->AddComponent<RigidBody>();
    if (piece) o->AddComponent<PieceFade>()->SetRest(-1);
    return Ref<SceneObject>(o);
  };
  Ref<SceneObject> piece = make("Piece", 0, true), crate = make("Crate", 2, false);
  engine->Frames(20);
  ASSERT_TRUE(piece);  // above the kill height it falls as any piece
  ASSERT_TRUE(engine->RunUntil([&] { return !piece; }, 200));
  ASSERT_TRUE(crate);
  EXPECT_TRUE(crate->GetComponent<RigidBody>()->IsSleeping());
  EXPECT_LT(crate->GetTransform()->Position().y, Physics::KillHeight());
}

// Curved pieces, of a ball or a ring, rock on the floor on their curve; they come to rest
// all the same, and one still rocking keeps none of its siblings awake for long.
TEST_F(PiecePhysicsTest, CurvedPiecesComeToRest) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
  };
  const Case cases[] = {{"ball", slicekit::Icosphere(2, {0.3f, 0.3f, 0.3f})},
                        {"ring", slicekit::Ring(0.3f, 0.35f, 0.3f, 24)},
                        {"small ball", slicekit::Icosphere(2, {0.15f, 0.15f, 0.15f})}};
  Floor();
  std::vector<RigidBody*> bodies;
  float x = 0;
  for (const Case& c : cases) {
    for (int k = 0; k < 2; ++k, x += 3) {
      MeshDestroy* d = MakeSlicer(c.mesh, 3, false, {x, 1, 0});
      engine->Frame();
      for (auto& p : d->CutMesh()) {
        p.GetObject()->GetComponent<PieceFade>()->SetRest(-1);
        bodies.push_back(p.RigidBody());
      }
    }
  }
  engine->RunUntil(
      [&] {
        for (RigidBody* b : bodies)
          if (!b->IsSleeping()) return false;
        return true;
      },
      600);
  for (RigidBody* b : bodies)
    EXPECT_TRUE(b->IsSleeping()) << b->GetObject()->Name() << " at " << b->GetTransform()->Position().x
                                 << " still turns at " << b->AngularVelocity().Magnitude() << " rad/s";
}
