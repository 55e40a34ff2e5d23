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

// Each cascade doubles the pieces: a count past the ceiling would exhaust memory on the first
// hit, so it is refused where the data is read, with the value and the bound.
TEST_F(SlicerDataTest, CascadesBeyondTheCeilingAreRefused) {
  struct Case {
    std::string value, problem;
  };
  const Case cases[] = {
      {"6", ""},
      {"7", "t.json: Wall: MeshDestroy._cascades: 7 is out of range: must be 6 or less"},
      {"30", "t.json: Wall: MeshDestroy._cascades: 30 is out of range: must be 6 or less"},
      {"-1", "t.json: Wall: MeshDestroy._cascades: -1 is out of range: must be 0 or more"},
  };
  for (const Case& c : cases) {
    LevelData::CheckSession session;
    LevelData::CheckSceneText("t.json",
                              R"({"objects": [{"name": "Wall", "components": [
                                  {"type": "MeshFilter", "mesh": "builtin:cube"},
                                  {"type": "MeshRenderer", "materials": ["materials/glaze.json"]},
                                  {"type": "MeshDestroy", "_cascades": )" +
                                  c.value + "}]}]}",
                              session);
    EXPECT_EQ(session.problems, c.problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.problem})
        << c.value;
  }
}
