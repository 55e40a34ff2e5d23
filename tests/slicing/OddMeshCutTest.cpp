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

// Each triangle with its own three vertices (every position repeated in several entries),
// normals from the face.
struct Soup {
  std::vector<Vector3> v, n;
  std::vector<int> tris;
  void Add(Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 f = Vector3::Cross(b - a, c - a).Normalized();
    for (Vector3 p : {a, b, c}) {
      tris.push_back(static_cast<int>(v.size()));
      v.push_back(p);
      n.push_back(f);
    }
  }
  std::shared_ptr<Mesh> Build() {
    return slicekit::WithLinearUv(slicekit::Make(std::move(v), std::move(n), {}, {std::move(tris)}));
  }
};

// A star outline counter-clockwise in xy, each edge split into `split` collinear steps,
// extruded along z from 0 to `depth`. Ends are fans from the centre (the star is seen whole
// from there), so the fan triangles meet the collinear points too.
std::shared_ptr<Mesh> StarPrism(int points, float inner, float outer, float depth, int split) {
  std::vector<Vector3> corners;
  for (int i = 0; i < 2 * points; ++i) {
    const float a = Mathf::PI * static_cast<float>(i) / static_cast<float>(points);
    const float r = i % 2 == 0 ? outer : inner;
    corners.emplace_back(r * std::cos(a) + 0.3f, r * std::sin(a) - 0.2f, 0.0f);
  }
  std::vector<Vector3> outline;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vector3 a = corners[i], b = corners[(i + 1) % corners.size()];
    for (int s = 0; s < split; ++s)
      outline.push_back(Vector3::Lerp(a, b, static_cast<float>(s) / static_cast<float>(split)));
  }
  const Vector3 up(0, 0, depth);
  const Vector3 centre(0.3f, -0.2f, 0.0f);
  Soup m;
  for (size_t i = 0; i < outline.size(); ++i) {
    const Vector3 a = outline[i], b = outline[(i + 1) % outline.size()];
    m.Add(a, b, b + up);
    m.Add(a, b + up, a + up);
    m.Add(centre + up, a + up, b + up);
    m.Add(centre, b, a);
  }
  return m.Build();
}

// A sphere whose radius rises and falls with the direction: `frequency` sets how many bumps,
// so a high one gives many small features. Positions shared by neighbours stay identical
// because the bump is a function of the position alone.
std::shared_ptr<Mesh> BumpySphere(int subdivisions, float amplitude, float frequency) {
  auto m = slicekit::Icosphere(subdivisions);
  std::vector<Vector3> v = m->Vertices();
  for (auto& p : v) {
    const float bump = std::sin(frequency * p.x) * std::sin(frequency * p.y) * std::sin(frequency * p.z);
    p = p * (1.0f + amplitude * bump) + Vector3(0.15f, -0.1f, 0.05f);
  }
  m->SetVertices(std::move(v));
  m->RecalculateNormals();
  return slicekit::WithLinearUv(m);
}

// A closed box whose faces are grids of quads (collinear points along every grid line, each
// quad its own vertices), with zero-area slivers (a, midpoint, b and back) laid on its faces
// and through its inside.
std::shared_ptr<Mesh> GridBoxWithSlivers(int cells) {
  Soup m;
  const Vector3 lo(-0.4f, -0.3f, 0.1f), hi(0.9f, 0.6f, 0.8f);
  // Face: origin, two edges, counter-clockwise from outside.
  struct Face {
    Vector3 o, u, w;
  };
  const Vector3 d = hi - lo;
  const Face faces[] = {
      {lo, {0, d.y, 0}, {d.x, 0, 0}},                  // z = lo
      {{lo.x, lo.y, hi.z}, {d.x, 0, 0}, {0, d.y, 0}},  // z = hi
      {lo, {0, 0, d.z}, {0, d.y, 0}},                  // x = lo
      {{hi.x, lo.y, lo.z}, {0, d.y, 0}, {0, 0, d.z}},  // x = hi
      {lo, {d.x, 0, 0}, {0, 0, d.z}},                  // y = lo
      {{lo.x, hi.y, lo.z}, {0, 0, d.z}, {d.x, 0, 0}},  // y = hi
  };
  const float step = 1.0f / static_cast<float>(cells);
  for (const Face& f : faces)
    for (int i = 0; i < cells; ++i)
      for (int j = 0; j < cells; ++j) {
        auto at = [&](int a, int b) {
          return f.o + f.u * (step * static_cast<float>(a)) + f.w * (step * static_cast<float>(b));
        };
        m.Add(at(i, j), at(i + 1, j), at(i + 1, j + 1));
        m.Add(at(i, j), at(i + 1, j + 1), at(i, j + 1));
      }
  auto sliver = [&](Vector3 a, Vector3 b) {
    const Vector3 mid = Vector3::Lerp(a, b, 0.37f);
    m.Add(a, mid, b);
    m.Add(b, mid, a);
  };
  sliver(lo + Vector3(0.1f, 0.1f, 0), lo + Vector3(1.0f, 0.7f, 0));  // on the z = lo face
  sliver(lo + d * 0.2f, lo + d * 0.8f);                              // through the inside
  sliver(Vector3(hi.x, lo.y + 0.05f, lo.z + 0.05f), Vector3(hi.x, hi.y - 0.05f, hi.z - 0.05f));
  return m.Build();
}

struct Shape {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> mesh;
};

const Shape kShapes[] = {
    {"five-point star prism", [] { return StarPrism(5, 0.35f, 1.0f, 0.6f, 1); }},
    {"spiky star prism with collinear points", [] { return StarPrism(17, 0.5f, 1.2f, 0.3f, 4); }},
    {"bumpy sphere", [] { return BumpySphere(3, 0.3f, 4.0f); }},
    {"sphere with many small bumps", [] { return BumpySphere(4, 0.08f, 23.0f); }},
    {"grid box with slivers", [] { return GridBoxWithSlivers(5); }},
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
       GridBoxWithSlivers(5),
       {Plane(Vector3::right(), Vector3(-0.4f + 1.3f * 0.4f, 0, 0)),
        Plane(Vector3::up(), Vector3(0, -0.3f + 0.9f * 0.6f, 0)),
        Plane(Vector3::forward(), Vector3(0, 0, 0.1f + 0.7f * 0.2f))}},
      {"grid box in a face and through a sliver",
       GridBoxWithSlivers(5),
       {Plane(Vector3::forward(), Vector3(0, 0, 0.1f)),
        Plane(Vector3(1, -1, 0).Normalized(), Vector3(-0.4f, -0.3f, 0.1f)),
        Plane(Vector3::right(), Vector3(0.9f, 0, 0))}},
      {"star through its tips and centre",
       StarPrism(17, 0.5f, 1.2f, 0.3f, 4),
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
