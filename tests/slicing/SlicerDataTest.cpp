// A slicer as level data gives it: the renderer beside it and the mesh's texture coordinates
// are taken when the file leaves them out.

#include <gtest/gtest.h>

#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/data/LevelData.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "slicing/MeshDestroy.h"

namespace {
class SlicerDataTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AssetStore::SetDataRoot("tests/fixtures/slicing");
    LevelData::Install(*engine);
  }
  static SceneObject* Root(Scene* s, const std::string& name) {
    for (auto& o : s->Roots())
      if (o->Name() == name) return o.get();
    return nullptr;
  }
};
}  // namespace

TEST_F(SlicerDataTest, LoadedSlicerFillsItsDefaultsAndCuts) {
  Scene* s = engine->Scenes().LoadSceneNow("Shelf");
  ASSERT_NE(s, nullptr) << (Log::Entries().empty() ? "" : Log::Entries().back().text);
  SceneObject* vase = Root(s, "Vase");
  ASSERT_NE(vase, nullptr);
  auto* d = vase->GetComponent<MeshDestroy>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Cascades(), 2);
  EXPECT_EQ(d->GetRenderer(), vase->GetComponent<MeshRenderer>());
  const Mesh& mesh = *vase->GetComponent<MeshFilter>()->SharedMesh();
  ASSERT_EQ(d->StoredUvs().size(), mesh.UV().size());

  auto pieces = d->CutMesh();
  ASSERT_FALSE(pieces.empty());
  for (auto& p : pieces) {
    auto& materials = p.GetObject()->GetComponent<MeshRenderer>()->SharedMaterials();
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0], d->GetRenderer()->SharedMaterials()[0]);
    EXPECT_EQ(p.GetObject()->Layer(), 3);
  }

  // Stored coordinates given in the file are kept as they are, even when too few.
  auto* jar = Root(s, "Jar")->GetComponent<MeshDestroy>();
  EXPECT_EQ(jar->StoredUvs().size(), 1u);
  EXPECT_NE(jar->GetRenderer(), nullptr);
}
