// Caps on sections that are not convex: meshes with dents, holes and several materials, cut
// by planes that miss their origin, where a wrong cap shows in every volume and edge.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "SliceKit.h"

using slicing::MeshPart;

namespace {

struct Shape {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> mesh;
};

std::shared_ptr<Mesh> TwoMaterials(std::shared_ptr<Mesh> m) {
  // Faces across x in the first material, the rest in the second.
  return slicekit::WithSubMeshes(*m, 2, [](Vector3 face) {
    return std::fabs(face.x) > std::fabs(face.y) && std::fabs(face.x) > std::fabs(face.z) ? 0 : 1;
  });
}

const Shape kShapes[] = {
    {"torus", [] { return slicekit::Torus(1.0f, 0.35f, 32, 12); }},
    {"L prism",
     [] {
       return slicekit::CellPrism({"#.", "#.", "##"}, 0.8f);
     }},
    {"U prism",
     [] {
       return slicekit::CellPrism({"#.#", "#.#", "###"}, 1.3f);
     }},
    {"ring with a hole", [] { return slicekit::Ring(0.6f, 1.0f, 0.5f, 40); }},
    // Sections with a hundred and more reflex corners, which the ear clipping looks up by cell.
    {"many-pointed star prism", [] { return slicekit::StarPrism(48, 0.6f, 1.2f, 0.5f, 3); }},
    {"two-material box",
     [] {
       return TwoMaterials(slicekit::WithLinearUv(slicekit::Box({-0.2f, 0.1f, -0.7f}, {1.1f, 0.9f, 0.4f})));
     }},
    {"two-material U prism",
     [] {
       return TwoMaterials(slicekit::CellPrism({"#.#", "###"}, 1.0f));
     }},
};

// A plane in a random direction through a random point of the middle of the bounds: it cuts
// the mesh but seldom passes through its origin.
struct PlaneMaker {
  std::mt19937 rng;
  Bounds bounds;
  std::vector<Plane> made;
  Plane operator()() {
    std::uniform_real_distribution<float> u(-1, 1);
    Vector3 n;
    do n = Vector3(u(rng), u(rng), u(rng));
    while (n.SqrMagnitude() < 0.01f || n.SqrMagnitude() > 1);
    const Vector3 e = bounds.extents * 0.6f;
    const Vector3 point = bounds.center + Vector3(u(rng) * e.x, u(rng) * e.y, u(rng) * e.z);
    made.push_back(Plane(n, point));
    return made.back();
  }
};

}  // namespace

// Every piece closed and facing out, on its side of each plane that made it, with a positive
// volume; the pieces' volumes add up to the mesh's; texture coordinates stay with their points.
TEST(SectionCapTest, PiecesOfNonConvexMeshesAreClosedAndAddUp) {
  for (const Shape& shape : kShapes)
    for (int cascades : {1, 2, 4})
      for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(cascades) + " passes, seed " +
                     std::to_string(seed));
        auto mesh = shape.mesh();
        mesh->RecalculateBounds();
        const double volume = slicekit::Volume(*mesh);
        ASSERT_GT(volume, 0) << "the test mesh faces out";
        std::vector<std::vector<int>> sourceTris;
        for (int s = 0; s < mesh->SubMeshCount(); ++s) sourceTris.push_back(mesh->GetTriangles(s));
        ASSERT_EQ(slicekit::UnpairedEdges(mesh->Vertices(), sourceTris), 0) << "the test mesh is closed";

        PlaneMaker planes{std::mt19937(seed), mesh->GetBounds(), {}};
        auto parts = slicing::Slice(slicing::SourcePart(*mesh, mesh->UV()), cascades, std::ref(planes));
        const size_t leaves = size_t(1) << cascades;
        ASSERT_EQ(parts.size(), leaves);
        const float size = mesh->GetBounds().extents.Magnitude();

        double sum = 0;
        int pieces = 0;
        for (size_t leaf = 0; leaf < leaves; ++leaf) {
          const MeshPart& part = parts[leaf];
          if (part.Triangles.empty()) continue;
          SCOPED_TRACE("part " + std::to_string(leaf));
          ++pieces;
          EXPECT_EQ(slicekit::UnpairedEdges(part.Vertices, part.Triangles), 0);
          const double partVolume = slicekit::Volume(part.Vertices, part.Triangles);
          EXPECT_GT(partVolume, 0);
          sum += partVolume;
          for (size_t i = 0; i < part.Vertices.size(); ++i) {
            const Vector2 want = slicekit::LinearUv(part.Vertices[i]);
            ASSERT_NEAR(part.UV[i].x, want.x, 1e-4f);
            ASSERT_NEAR(part.UV[i].y, want.y, 1e-4f);
          }
          // The planes of the leaf's ancestors, in the order they were drawn: pass p cut part
          // (leaf >> (cascades - p)) of that pass.
          for (int pass = 0; pass < cascades; ++pass) {
            const size_t node = (size_t(1) << pass) - 1 + (leaf >> (cascades - pass));
            const Plane& plane = planes.made[node];
            const bool positive = ((leaf >> (cascades - pass - 1)) & 1) == 0;
            for (auto& p : part.Vertices) {
              const float d = plane.GetDistanceToPoint(p);
              if (positive) {
                ASSERT_GT(d, -1e-5f * size);
              } else {
                ASSERT_LT(d, 1e-5f * size);
              }
            }
          }
        }
        EXPECT_GE(pieces, 2);
        EXPECT_NEAR(sum, volume, 1e-4 * volume);
      }
}

// One plane: each side's cap covers exactly the section, worked out from the mesh alone,
// and faces out of its side.
TEST(SectionCapTest, CapsCoverTheSection) {
  for (const Shape& shape : kShapes)
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::string(shape.name) + ", seed " + std::to_string(seed));
      auto mesh = shape.mesh();
      mesh->RecalculateBounds();
      PlaneMaker planes{std::mt19937(seed), mesh->GetBounds(), {}};
      const Plane plane = planes();
      const double section = slicekit::SectionArea(*mesh, plane);
      const MeshPart source = slicing::SourcePart(*mesh, mesh->UV());
      for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "positive side" : "negative side");
        const MeshPart part = slicing::CutSide(source, plane, left);
        int wrongWay = 0;
        const Vector3 capNormal = left ? -plane.normal : plane.normal;
        const double cap = slicekit::CapArea(part.Vertices, part.Normals, part.Triangles, capNormal, &wrongWay);
        EXPECT_NEAR(cap, section, 1e-4 * section + 1e-7);
        EXPECT_EQ(wrongWay, 0);
      }
    }
}

// Sections whose area is known: across a prism's axis the section is its profile, across a
// ring's axis the flat ring between the two polygons, and a torus cut through its middle
// shows two discs of its tube.
TEST(SectionCapTest, CapsOfKnownSections) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    Plane plane;
    double area;
  };
  const double n = 40, polygon = n / 2 * std::sin(2 * M_PI / n);  // area of a 40-gon per r^2
  const double tubeN = 12, tube = tubeN / 2 * std::sin(2 * M_PI / tubeN);
  const Case cases[] = {
      {"L prism across its axis", slicekit::CellPrism({"#.", "#.", "##"}, 0.8f), Plane({0, 0, 1}, -0.3f), 4},
      {"U prism across its axis, facing back", slicekit::CellPrism({"#.#", "#.#", "###"}, 1.3f),
       Plane({0, 0, -1}, 1.0f), 7},
      {"ring across its axis", slicekit::Ring(0.6f, 1.0f, 0.5f, 40), Plane({0, 1, 0}, -0.2f), polygon * (1.0 - 0.36)},
      {"torus through its middle", slicekit::Torus(1.0f, 0.35f, 32, 12), Plane({0, 0, 1}, 0.0f),
       2 * tube * 0.35 * 0.35},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const MeshPart source = slicing::SourcePart(*k.mesh, k.mesh->UV());
    for (bool left : {true, false}) {
      const MeshPart part = slicing::CutSide(source, k.plane, left);
      const Vector3 capNormal = left ? -k.plane.normal : k.plane.normal;
      EXPECT_NEAR(slicekit::CapArea(part.Vertices, part.Normals, part.Triangles, capNormal), k.area, 1e-4 * k.area);
      EXPECT_EQ(slicekit::UnpairedEdges(part.Vertices, part.Triangles), 0);
    }
  }
}

// A closed mesh of two materials stays closed across them: one region's cap goes whole to
// the material of the first cut triangle on its outer boundary.
TEST(SectionCapTest, ARegionsCapTakesTheMaterialOfItsFirstCutTriangle) {
  auto box = TwoMaterials(slicekit::Box({0, 0, 0}, {1, 1, 1}));
  const MeshPart source = slicing::SourcePart(*box, box->UV());
  struct Case {
    const char* name;
    Plane plane;
    int subMesh;
  };
  const Case cases[] = {
      // Crosses the faces across x (the first material) and across z.
      {"plane across y", Plane({0.1f, 1, 0.05f}, -0.4f), 0},
      // Crosses only faces across y and z.
      {"plane across x", Plane({1, 0.1f, 0.05f}, -0.5f), 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (bool left : {true, false}) {
      const MeshPart part = slicing::CutSide(source, k.plane, left);
      ASSERT_EQ(part.Triangles.size(), 2u);
      const Vector3 capNormal = left ? -k.plane.normal : k.plane.normal;
      std::vector<std::vector<int>> inOne(2);
      inOne[static_cast<size_t>(k.subMesh)] = part.Triangles[static_cast<size_t>(k.subMesh)];
      const double all = slicekit::CapArea(part.Vertices, part.Normals, part.Triangles, capNormal);
      EXPECT_GT(all, 0.9);
      EXPECT_DOUBLE_EQ(slicekit::CapArea(part.Vertices, part.Normals, inOne, capNormal), all);
      EXPECT_EQ(slicekit::UnpairedEdges(part.Vertices, part.Triangles), 0);
    }
  }
}

// An open mesh gets a cap only where the plane's crossing closes into a loop.
TEST(SectionCapTest, OpenMeshesAreCappedOnlyWhereTheCrossingCloses) {
  // A ring's outer wall alone: an open tube, crossed in one closed loop.
  auto ring = slicekit::Ring(0.6f, 1.0f, 0.5f, 40);
  std::vector<int> wall;
  const auto& t = ring->GetTriangles(0);
  for (size_t j = 0; j < t.size(); j += 24)  // the outside quad of each segment comes first
    wall.insert(wall.end(), t.begin() + static_cast<long>(j), t.begin() + static_cast<long>(j) + 6);
  auto tube = slicekit::Make(ring->Vertices(), ring->Normals(), ring->UV(), {wall});
  // A box without its top: crossed upright, the crossing is a chain with two ends.
  auto box = slicekit::Box({0, 0, 0}, {1, 1, 1});
  std::vector<int> noTop;
  const auto& bt = box->GetTriangles(0);
  for (size_t j = 0; j < bt.size(); j += 3) {
    const Vector3 a = box->Vertices()[static_cast<size_t>(bt[j])];
    if (box->Normals()[static_cast<size_t>(bt[j])].y > 0.5f && a.y > 0.5f) continue;
    noTop.insert(noTop.end(), bt.begin() + static_cast<long>(j), bt.begin() + static_cast<long>(j) + 3);
  }
  auto open = slicekit::Make(box->Vertices(), box->Normals(), box->UV(), {noTop});

  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    Plane plane;
    double capArea;
  };
  const double polygon = 20 * std::sin(2 * M_PI / 40);
  const Case cases[] = {
      {"tube across its axis", tube, Plane({0, 1, 0}, -0.25f), polygon},
      {"open box upright", open, Plane({1, 0, 0.1f}, -0.5f), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const MeshPart source = slicing::SourcePart(*k.mesh, k.mesh->UV());
    const double surface = slicekit::Area(k.mesh->Vertices(), {k.mesh->GetTriangles(0)});
    double cut = 0;
    for (bool left : {true, false}) {
      const MeshPart part = slicing::CutSide(source, k.plane, left);
      const Vector3 capNormal = left ? -k.plane.normal : k.plane.normal;
      const double cap = slicekit::CapArea(part.Vertices, part.Normals, part.Triangles, capNormal);
      EXPECT_NEAR(cap, k.capArea, 1e-4);
      cut += slicekit::Area(part.Vertices, part.Triangles) - cap;
    }
    EXPECT_NEAR(cut, surface, 1e-4 * surface) << "the surface itself is all there";
  }
}

// A plane lying in a face leaves nothing but that face on one side: no part there, and the
// other side closed whole.
TEST(SectionCapTest, APlaneInAFaceLeavesNoSheet) {
  auto box = slicekit::Box({0, 0, 0}, {1, 1, 1});
  const MeshPart source = slicing::SourcePart(*box, box->UV());
  for (const Plane& plane : {Plane({0, 1, 0}, 0.0f), Plane({0, -1, 0}, 1.0f), Plane({1, 0, 0}, 0.0f)}) {
    SCOPED_TRACE(std::to_string(plane.normal.x) + " " + std::to_string(plane.normal.y));
    MeshPart positive, negative;
    slicing::CutScratch scratch;
    slicing::Split(source, plane, &positive, &negative, scratch);
    EXPECT_TRUE(negative.Triangles.empty());
    EXPECT_NEAR(slicekit::Volume(positive.Vertices, positive.Triangles), 1.0, 1e-6);
    EXPECT_EQ(slicekit::UnpairedEdges(positive.Vertices, positive.Triangles), 0);
  }
}

// A mesh that repeats its triangles (a careless export) is that many closed surfaces on top of
// each other: each copy gets its own cap, and every piece stays closed.
TEST(SectionCapTest, RepeatedTrianglesAreCappedOncePerCopy) {
  auto mesh = slicekit::Torus(1.0f, 0.35f, 32, 12);
  const std::vector<int> once = mesh->GetTriangles(0);
  const int copies = 50;
  std::vector<int> many;
  for (int copy = 0; copy < copies; ++copy) many.insert(many.end(), once.begin(), once.end());
  mesh->SetTriangles(many, 0);
  mesh->RecalculateBounds();
  const Plane plane(Vector3(0.3f, 0.2f, 1).Normalized(), 0.1f);
  const double section = slicekit::SectionArea(*slicekit::Torus(1.0f, 0.35f, 32, 12), plane);
  const MeshPart source = slicing::SourcePart(*mesh, mesh->UV());
  for (bool left : {true, false}) {
    const MeshPart part = slicing::CutSide(source, plane, left);
    const Vector3 capNormal = left ? -plane.normal : plane.normal;
    EXPECT_NEAR(slicekit::CapArea(part.Vertices, part.Normals, part.Triangles, capNormal), copies * section,
                1e-4 * copies * section);
    EXPECT_EQ(slicekit::UnpairedEdges(part.Vertices, part.Triangles), 0);
  }
}
