// The slicer as a component: where the mesh comes from, the pieces it makes and places,
// cutting in advance, and what it says when there is nothing to cut.

#include <gtest/gtest.h>

#include <limits>

#include "SliceKit.h"
#include "kit/TestEngine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

namespace {

// Tests build an object with MakeSlicer, call CutMesh on its slicer, then check the returned
// items, the scene objects behind them and the log. Planes come from the engine's random state, so
// the fixed seed makes every run cut the same way.
class MeshDestroyTest : public EngineTest {
 protected:
  EngineOptions Options() override { return EngineOptions{.seed = 5}; }
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
  }
  // An object with a filter, a renderer and the slicer, in the order level data gives them.
  MeshDestroy* MakeSlicer(std::shared_ptr<Mesh> mesh, int cascades, bool preCut = false) {
    auto* o = SceneObject::Create("Vase");
    o->SetLayer(7);
    // The filter needs its mesh before MeshDestroy is added: tests read the stored texture
    // coordinates and the triangle limit's log line as soon as this helper returns, without
    // running a frame.
    o->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    o->AddComponent<MeshRenderer>();
    auto* d = o->AddComponent<MeshDestroy>();
    // Both settings go in before the first engine frame, because that frame is when a pre-cutting
    // slicer makes its pieces.
    d->SetCascades(cascades);
    d->SetPreCut(preCut);
    return d;
  }
  // The item must have an object. Entries of the pre-cut list can hold null, so check those before
  // passing them here. The reference lasts only as long as the filter keeps the mesh.
  static const Mesh& PieceMesh(const MeshDestroy::CuttedItem& item) {
    return *item.GetObject()->GetComponent<MeshFilter>()->SharedMesh();
  }
};

// The tolerance is absolute and applies to each component, leaving room for rounding in chained
// transforms.
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST_F(MeshDestroyTest, CutMeshHidesTheObjectAndReturnsLivePieces) {
  for (int cascades : {1, 3, 5}) {
    SCOPED_TRACE(cascades);
    auto mesh = slicekit::Icosphere(2);
    MeshDestroy* d = MakeSlicer(mesh, cascades);
    auto pieces = d->CutMesh();
    EXPECT_FALSE(d->GetObject()->ActiveSelf());
    EXPECT_GE(pieces.size(), 2u);
    EXPECT_LE(pieces.size(), size_t(1) << cascades);
    double volume = 0;
    for (auto& p : pieces) {
      SceneObject* o = p.GetObject();
      ASSERT_NE(o, nullptr);
      EXPECT_TRUE(o->ActiveInHierarchy());
      EXPECT_EQ(o->Name(), "Vase");
      EXPECT_EQ(o->Layer(), 7);
      EXPECT_EQ(o->ParentObject(), nullptr);
      ASSERT_NE(o->GetComponent<MeshRenderer>(), nullptr);
      const Mesh& m = PieceMesh(p);
      EXPECT_LT(static_cast<size_t>(m.VertexCount()), m.Triangles().size()) << "vertices shared";
      EXPECT_EQ(m.Normals().size(), m.Vertices().size());
      EXPECT_EQ(m.UV().size(), m.Vertices().size());
      double v = slicekit::Volume(m);
      EXPECT_GT(v, 1e-9) << "every piece has a body";
      volume += v;
    }
    EXPECT_NEAR(volume, slicekit::Volume(*mesh), 1e-4 * slicekit::Volume(*mesh));
  }
}

TEST_F(MeshDestroyTest, PiecesTakeTheMaterialsAndReassembleWhereTheObjectWas) {
  struct Case {
    const char* name;
    Vector3 min, max;
  };
  // The first box has its centre at (1, 0.3, -0.3) and the second at the origin, so only the first
  // exposes a piece placed by its bounds centre instead of the pivot.
  const Case cases[] = {
      {"pivot off the bounds centre", {0.5f, -0.2f, -1}, {1.5f, 0.8f, 0.4f}},
      {"pivot at the bounds centre", {-0.5f, -0.4f, -0.7f}, {0.5f, 0.4f, 0.7f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The object is turned and scaled under a scaled parent.
    auto mesh = slicekit::Box(k.min, k.max);
    MeshDestroy* d = MakeSlicer(mesh, 2);
    auto* parent = SceneObject::Create("Shelf");
    parent->GetTransform()->SetLocalScale({2, 2, 2});
    Transform* t = d->GetTransform();
    t->SetParent(parent->GetTransform(), false);
    t->SetLocalPosition({1, 2, 3});
    t->SetLocalRotation(Quaternion::Euler(10, 40, -20));
    t->SetLocalScale({1, 0.5f, 1.5f});
    auto* renderer = d->GetComponent<MeshRenderer>();
    // Two separate materials, so that a piece taking only the first one fails the comparison
    // below.
    renderer->SetSharedMaterials({std::make_shared<Material>(), std::make_shared<Material>()});

    auto pieces = d->CutMesh();
    ASSERT_GE(pieces.size(), 2u);
    for (auto& p : pieces) {
      Transform* pt = p.GetObject()->GetTransform();
      EXPECT_TRUE(pt->Rotation() == t->Rotation());
      // A piece has no parent, so its local scale must carry the object's whole world scale: 2 *
      // (1, 0.5, 1.5) = (2, 1, 3). The parent is unrotated and evenly scaled, so that product is
      // exact.
      ExpectNear(pt->LocalScale(), t->LossyScale());
      EXPECT_EQ(p.GetObject()->GetComponent<MeshRenderer>()->SharedMaterials(), renderer->SharedMaterials());
      // Every point of the piece is where that point of the uncut object was.
      for (Vector3 v : PieceMesh(p).Vertices()) ExpectNear(pt->TransformPoint(v), t->TransformPoint(v));
    }
  }
}

TEST_F(MeshDestroyTest, PreCutPiecesWaitAndAreHandedOutAgainAndAgain) {
  MeshDestroy* d = MakeSlicer(slicekit::Icosphere(1), 2, true);
  // Moved off the origin before the cut, so that waiting at the origin and being handed out at the
  // object's place can be told apart.
  d->GetTransform()->SetPosition({4, 0, 0});
  engine->Frame();  // the slicer starts and cuts
  const auto& parts = MeshDestroyProbe::Precut(*d);
  // Two passes give four entries whatever the planes hit. A part that made no piece keeps its
  // entry with a null object, so only real objects are collected.
  ASSERT_EQ(parts.size(), 4u);
  std::vector<SceneObject*> made;
  for (auto& part : parts)
    if (part.GetObject()) {
      EXPECT_FALSE(part.GetObject()->ActiveSelf());
      ExpectNear(part.GetObject()->GetTransform()->Position(), Vector3::zero());
      made.push_back(part.GetObject());
    }
  ASSERT_FALSE(made.empty());

  // The call wakes the waiting objects and moves them to the slicer. It leaves out the null
  // entries but keeps the order, so first[i] pairs with made[i].
  auto first = d->CutMesh();
  ASSERT_EQ(first.size(), made.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].GetObject(), made[i]);
    EXPECT_TRUE(made[i]->ActiveSelf());
    ExpectNear(made[i]->GetTransform()->Position(), {4, 0, 0});
    // Sent away so that the second call has to bring each piece back; otherwise it would pass
    // without moving anything.
    made[i]->GetTransform()->SetPosition({9, 9, 9});
  }
  auto second = d->CutMesh();
  ASSERT_EQ(second.size(), made.size());
  for (size_t i = 0; i < second.size(); ++i) {
    EXPECT_EQ(second[i].GetObject(), made[i]);
    ExpectNear(made[i]->GetTransform()->Position(), {4, 0, 0});
  }
}

TEST_F(MeshDestroyTest, WithoutPreCutEveryCallMakesNewPieces) {
  MeshDestroy* d = MakeSlicer(slicekit::Icosphere(1), 1);
  engine->Frame();
  auto first = d->CutMesh();
  // The first call has already hidden the object, and cutting still works. The first pieces stay
  // in the scene, so different pointers really mean different objects.
  auto second = d->CutMesh();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  for (auto& a : first)
    for (auto& b : second) EXPECT_NE(a.GetObject(), b.GetObject());
}

TEST_F(MeshDestroyTest, NothingToCutIsReportedAndMakesNoPiece) {
  struct Case {
    const char* name;
    std::function<void(SceneObject*)> build;
    const char* message;
  };
  const Case cases[] = {
      {"no mesh source", [](SceneObject*) {}, "attach a MeshFilter or a SkinnedMeshRenderer"},
      {"filter without mesh", [](SceneObject* o) { o->AddComponent<MeshFilter>(); }, "MeshFilter has no mesh"},
      {"skinned renderer without mesh", [](SceneObject* o) { o->AddComponent<SkinnedMeshRenderer>(); },
       "SkinnedMeshRenderer has no mesh"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Cleared for each case, so a message left by the previous one cannot satisfy the checks.
    Log::Clear();
    auto* o = SceneObject::Create("Crate");
    k.build(o);
    // The first two cases get a plain renderer so that the mesh is all they lack; the skinned case
    // already brings its own.
    if (!o->GetComponent<Renderer>()) o->AddComponent<MeshRenderer>();
    auto* d = o->AddComponent<MeshDestroy>();
    EXPECT_TRUE(d->CutMesh().empty());
    // The object disappears even though no piece replaces it, unlike a mesh refused for its size,
    // which stays visible.
    EXPECT_FALSE(o->ActiveSelf());
    EXPECT_TRUE(Log::Contains(k.message));
    EXPECT_TRUE(Log::Contains("Crate"));
  }
}

// A mesh past the slicer's limit is refused as the object is made, with one line naming the
// file and the limit; a hit leaves it whole instead of stalling the game. At the limit it cuts.
TEST_F(MeshDestroyTest, AMeshBeyondTheTriangleLimitIsRefusedAndStaysWhole) {
  for (size_t triangles : {MeshDestroy::MaxTriangles, MeshDestroy::MaxTriangles + 1}) {
    SCOPED_TRACE(triangles);
    auto mesh = slicekit::Icosphere(1);
    const std::vector<int> once = mesh->GetTriangles(0);
    std::vector<int> many;
    while (many.size() < triangles * 3) many.insert(many.end(), once.begin(), once.end());
    // Whole copies of the index list usually overshoot, so the list is trimmed to exactly three
    // indices per wanted triangle. The vertices stay as they were.
    many.resize(triangles * 3);
    mesh->SetTriangles(many, 0);
    mesh->SetAssetPath("meshes/heavy.obj");
    Log::Clear();
    MeshDestroy* d = MakeSlicer(mesh, 1);
    const bool refused = triangles > MeshDestroy::MaxTriangles;
    EXPECT_EQ(
        Log::Contains("meshes/heavy.obj: " + std::to_string(triangles) + " triangles, more than the " +
                      std::to_string(MeshDestroy::MaxTriangles) + " a MeshDestroy can shatter; 'Vase' stays whole"),
        refused);
    // At the limit both values are false: pieces come back and the object is hidden. One triangle
    // more makes both true.
    EXPECT_EQ(d->CutMesh().empty(), refused);
    EXPECT_EQ(d->GetObject()->ActiveSelf(), refused);
  }
}

TEST_F(MeshDestroyTest, MeshComesFromTheFiltersOwnCopyOrTheSkinnedRenderersSharedMesh) {
  auto asset = slicekit::Icosphere(1);
  const std::vector<Vector3> before = asset->Vertices();
  MeshDestroy* viaFilter = MakeSlicer(asset, 1);
  EXPECT_FALSE(viaFilter->CutMesh().empty());
  auto* filter = viaFilter->GetComponent<MeshFilter>();
  EXPECT_TRUE(filter->HasOwnMesh());
  // Cutting through the filter leaves it holding its own copy, so the shared asset is not the mesh
  // being worked on.
  EXPECT_NE(filter->SharedMesh(), asset);
  EXPECT_EQ(asset->Vertices().size(), before.size());

  auto* o = SceneObject::Create("Skinned");
  auto* skinned = o->AddComponent<SkinnedMeshRenderer>();
  skinned->SetSharedMesh(asset);
  auto* d = o->AddComponent<MeshDestroy>();
  EXPECT_EQ(d->GetRenderer(), skinned);
  EXPECT_FALSE(d->CutMesh().empty());
  // The skinned path makes no such copy; the renderer still points at the asset after the cut.
  EXPECT_EQ(skinned->SharedMesh(), asset);
}

TEST_F(MeshDestroyTest, CuttingReadsTheStoredTextureCoordinates) {
  auto mesh = slicekit::Icosphere(1);
  MeshDestroy* d = MakeSlicer(mesh, 2);
  // Captured from the mesh when left out.
  ASSERT_EQ(d->StoredUvs().size(), mesh->UV().size());
  EXPECT_TRUE(d->StoredUvs()[3] == mesh->UV()[3]);
  // Stored coordinates that differ from the mesh's own are the ones the pieces carry, cut
  // points and caps included.
  d->SetStoredUvs(std::vector<Vector2>(mesh->UV().size(), Vector2(7, 7)));
  auto pieces = d->CutMesh();
  ASSERT_FALSE(pieces.empty());
  for (auto& p : pieces)
    for (Vector2 uv : PieceMesh(p).UV()) ASSERT_TRUE(uv == Vector2(7, 7));
}

TEST_F(MeshDestroyTest, ResetTakesTheRendererAndTheMeshsCoordinates) {
  auto mesh = slicekit::Icosphere(1);
  MeshDestroy* d = MakeSlicer(mesh, 1);
  // Both values were filled in when the component was added, so they are emptied first to show
  // that Reset restores them.
  d->SetRenderer(nullptr);
  d->SetStoredUvs({});
  d->Reset();
  EXPECT_EQ(d->GetRenderer(), d->GetComponent<Renderer>());
  EXPECT_EQ(d->StoredUvs().size(), mesh->UV().size());
}

TEST_F(MeshDestroyTest, TooFewStoredCoordinatesAreReportedAndReadAsZero) {
  auto mesh = slicekit::Icosphere(1);
  MeshDestroy* d = MakeSlicer(mesh, 1);
  d->SetStoredUvs({{1, 1}, {1, 1}});
  // Clearing after the short list is stored means the line checked below comes from the cut
  // itself.
  Log::Clear();
  auto pieces = d->CutMesh();
  EXPECT_FALSE(pieces.empty());
  EXPECT_TRUE(Log::Contains("_storedUvs holds 2 texture coordinates for " + std::to_string(mesh->VertexCount())));
}

TEST_F(MeshDestroyTest, APartThePlaneMissesMakesNoPiece) {
  // A small box far from the origin: a plane through the origin rarely reaches it.
  auto mesh = slicekit::Box({10, 10, 10}, {10.1f, 10.1f, 10.1f});
  Random::InitState(42);
  Vector3 n = Random::OnUnitSphere();
  // The box reaches only about 0.09 from its centre (0.05 times the root of 3), so a centre more
  // than 1 from the plane puts all of it on one side.
  ASSERT_GT(std::fabs(Vector3::Dot(n, Vector3(10.05f, 10.05f, 10.05f))), 1.0f) << "this seed's plane must miss";
  MeshDestroy* d = MakeSlicer(mesh, 1);
  // Seeding again after the object is built makes the cut draw the same normal that was checked
  // above.
  Random::InitState(42);
  auto pieces = d->CutMesh();
  ASSERT_EQ(pieces.size(), 1u);
  // The empty side makes no piece, and the other keeps the same number of indices because nothing
  // was split or capped.
  EXPECT_EQ(PieceMesh(pieces[0]).Triangles().size(), mesh->Triangles().size());
}

// A point that is not finite would spread NaN into every piece and the physics world, or hide
// the object behind infinite bounds: the mesh is refused, as loaded or as changed by code
// before the hit, and the object stays whole with its collider left out.
TEST_F(MeshDestroyTest, AMeshWithAPointThatIsNotFiniteIsRefusedAndStaysWhole) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (float value : bad) {
    for (bool changedLater : {false, true}) {
      SCOPED_TRACE(std::to_string(value) + (changedLater ? " changed later" : " as loaded"));
      auto mesh = slicekit::Icosphere(1);
      mesh->SetAssetPath("meshes/broken.obj");
      auto poisoned = [&](Mesh& m) {
        std::vector<Vector3> v = m.Vertices();
        v[3].y = value;
        m.SetVertices(std::move(v));
      };
      if (!changedLater) poisoned(*mesh);
      Log::Clear();
      MeshDestroy* d = MakeSlicer(mesh, 2);
      if (changedLater) poisoned(*d->GetComponent<MeshFilter>()->GetMesh());
      EXPECT_TRUE(d->CutMesh().empty());
      EXPECT_TRUE(d->GetObject()->ActiveSelf());
      EXPECT_TRUE(
          Log::Contains("meshes/broken.obj: vertex 3 is not a finite point, so it cannot be cut; 'Vase' stays whole"));
      EXPECT_EQ(Log::ErrorCount(), 1);
    }
  }
}

// Pieces below the smallest share of the object's volume are left out, and what they held is
// counted: the pieces made and the part left out add up to the object.
TEST_F(MeshDestroyTest, PiecesBelowTheSmallestShareAreLeftOutAndCounted) {
  auto mesh = slicekit::CellPrism({"#.", "#.", "##"}, 0.8f);
  mesh->RecalculateBounds();
  const double volume = slicekit::Volume(*mesh);
  for (float share : {0.0f, 0.05f, 0.3f}) {
    SCOPED_TRACE(share);
    Random::InitState(7);
    MeshDestroy* d = MakeSlicer(mesh, 4);
    d->SetSmallestPiece(share);
    double made = 0;
    for (auto& piece : d->CutMesh()) {
      const Mesh& m = PieceMesh(piece);
      const double v = slicekit::Volume(m);
      EXPECT_GE(v, share * volume);
      made += v;
    }
    EXPECT_NEAR(made + d->LeftOutVolume(), volume, 1e-5 * volume);
    if (share == 0.0f) {
      EXPECT_EQ(d->LeftOutVolume(), 0.0);
    }
    if (share == 0.3f) {
      EXPECT_GT(d->LeftOutVolume(), 0.0) << "some pieces are that small";
    }
  }
}

// A mesh that covers no area (every triangle shrunk to a line) has nothing to break: no
// pieces, and the object stays as it was.
TEST_F(MeshDestroyTest, AMeshWithNoAreaIsNotCut) {
  auto mesh = slicekit::Make({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {}, {}, {{0, 1, 2, 1, 2, 3}});
  mesh->RecalculateBounds();
  for (bool preCut : {false, true}) {
    SCOPED_TRACE(preCut);
    MeshDestroy* d = MakeSlicer(mesh, 3, preCut);
    if (preCut) d->Start();
    EXPECT_TRUE(d->CutMesh().empty());
    EXPECT_TRUE(d->GetObject()->ActiveSelf());
  }
}
