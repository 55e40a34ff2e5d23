// Cuts of closed meshes shaped unlike the game's own: spiky outlines, bumpy and finely
// featured surfaces, repeated and collinear points, zero-area slivers. Whatever the shape,
// every piece must come out closed, facing out, with a positive volume and finite numbers,
// and the pieces must add up to the mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "SliceKit.h"

using slicing::MeshPart;

namespace {

struct Shape {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> mesh;
};

const Shape kShapes[] = {
    {"five-point star prism", [] { return slicekit::StarPrism(5, 0.35f, 1.0f, 0.6f, 1); }},
    {"spiky star prism with collinear points", [] { return slicekit::StarPrism(17, 0.5f, 1.2f, 0.3f, 4); }},
    {"bumpy sphere", [] { return slicekit::BumpySphere(3, 0.3f, 4.0f); }},
    {"sphere with many small bumps", [] { return slicekit::BumpySphere(4, 0.08f, 23.0f); }},
    {"grid box with slivers", [] { return slicekit::GridBoxWithSlivers(5); }},
};

// Random directions through random points in the middle of the bounds.
struct PlaneMaker {
  std::mt19937 rng;
  Bounds bounds;
  Plane operator()() {
    std::uniform_real_distribution<float> u(-1, 1);
    Vector3 n;
    do n = Vector3(u(rng), u(rng), u(rng));
    while (n.SqrMagnitude() < 0.01f || n.SqrMagnitude() > 1);
    const Vector3 e = bounds.extents * 0.7f;
    return Plane(n, bounds.center + Vector3(u(rng) * e.x, u(rng) * e.y, u(rng) * e.z));
  }
};

bool Finite(Vector3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

namespace {

// Each piece finite, closed, facing out and with a positive volume; together the mesh.
void ExpectSoundPieces(const Mesh& mesh, const std::vector<MeshPart>& parts) {
  double sum = 0;
  int pieces = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const MeshPart& part = parts[i];
    if (part.TriangleCount() == 0) continue;
    SCOPED_TRACE("part " + std::to_string(i));
    ++pieces;
    for (size_t k = 0; k < part.Vertices.size(); ++k) {
      ASSERT_TRUE(Finite(part.Vertices[k]) && Finite(part.Normals[k]));
      ASSERT_TRUE(std::isfinite(part.UV[k].x) && std::isfinite(part.UV[k].y));
    }
    EXPECT_EQ(slicekit::UnpairedEdges(part.Vertices, part.Triangles), 0);
    const double partVolume = slicekit::Volume(part.Vertices, part.Triangles);
    EXPECT_GT(partVolume, 0);
    sum += partVolume;
  }
  EXPECT_GE(pieces, 1);
  const double volume = slicekit::Volume(mesh);
  EXPECT_NEAR(sum, volume, 1e-4 * volume);
}

}  // namespace

TEST(OddMeshCutTest, PiecesOfOddMeshesAreClosedAndAddUp) {
  for (const Shape& shape : kShapes) {
    auto mesh = shape.mesh();
    mesh->RecalculateBounds();
    std::vector<std::vector<int>> sourceTris;
    for (int s = 0; s < mesh->SubMeshCount(); ++s) sourceTris.push_back(mesh->GetTriangles(s));
    SCOPED_TRACE(shape.name);
    ASSERT_GT(slicekit::Volume(*mesh), 0) << "the test mesh faces out";
    ASSERT_EQ(slicekit::UnpairedEdges(mesh->Vertices(), sourceTris), 0) << "the test mesh is closed";
    for (int cascades : {1, 3, 5})
      for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(std::to_string(cascades) + " passes, seed " + std::to_string(seed));
        PlaneMaker planes{std::mt19937(seed * 7919u + static_cast<unsigned>(cascades)), mesh->GetBounds()};
        ExpectSoundPieces(*mesh, slicing::Slice(slicing::SourcePart(*mesh, mesh->UV()), cascades, std::ref(planes)));
      }
  }
}

// Planes through the meshes' own points: along grid lines full of collinear points, through
// a sliver, through the star's tips and centre, in a face.
TEST(OddMeshCutTest, PlanesThroughTheMeshesOwnPoints) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    std::vector<Plane> planes;  // drawn in turn, one per pass
  };
  const float tip = 2 * Mathf::PI / 17;
  const Case cases[] = {
      {"grid box along its grid lines",
       slicekit::GridBoxWithSlivers(5),
       {Plane(Vector3::right(), Vector3(-0.4f + 1.3f * 0.4f, 0, 0)),
        Plane(Vector3::up(), Vector3(0, -0.3f + 0.9f * 0.6f, 0)),
        Plane(Vector3::forward(), Vector3(0, 0, 0.1f + 0.7f * 0.2f))}},
      {"grid box in a face and through a sliver",
       slicekit::GridBoxWithSlivers(5),
       {Plane(Vector3::forward(), Vector3(0, 0, 0.1f)),
        Plane(Vector3(1, -1, 0).Normalized(), Vector3(-0.4f, -0.3f, 0.1f)),
        Plane(Vector3::right(), Vector3(0.9f, 0, 0))}},
      {"star through its tips and centre",
       slicekit::StarPrism(17, 0.5f, 1.2f, 0.3f, 4),
       {Plane(Vector3(-std::sin(tip), std::cos(tip), 0), Vector3(0.3f, -0.2f, 0)),
        Plane(Vector3::up(), Vector3(0, -0.2f, 0)), Plane(Vector3::forward(), Vector3(0, 0, 0.15f))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.mesh->RecalculateBounds();
    // Pass p draws 2^p planes, all of them the list's plane p.
    std::vector<Plane> perCut;
    for (int pass = 0; pass < 3; ++pass)
      for (int k = 0; k < (1 << pass); ++k) perCut.push_back(c.planes[static_cast<size_t>(pass)]);
    size_t next = 0;
    auto drawn = [&] { return perCut[next++]; };
    ExpectSoundPieces(*c.mesh, slicing::Slice(slicing::SourcePart(*c.mesh, c.mesh->UV()), 3, drawn));
  }
}
