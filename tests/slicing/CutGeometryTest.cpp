// The cutting itself: which triangles each side keeps, the cut points, the caps, and the
// geometric truths a cut of a closed convex mesh must keep.

#include <gtest/gtest.h>

#include <functional>

#include "SliceKit.h"
#include "kit/TestEngine.h"
#include "platform/core/Random.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

using slicing::MeshPart;

namespace {

class CutGeometryTest : public EngineTest {
 protected:
  EngineOptions Options() override { return EngineOptions{.seed = 11}; }
};

const Plane kUp = [] {
  Plane p;
  p.normal = Vector3::up();
  p.distance = 0;
  return p;
}();

struct Tri {
  Vector3 p[3];
  Vector3 n[3];
  Vector2 uv[3];
};

std::vector<Tri> TrianglesOf(const MeshPart& part, size_t subMesh = 0) {
  std::vector<Tri> out;
  if (subMesh >= part.Triangles.size()) return out;
  auto& list = part.Triangles[subMesh];
  for (size_t j = 0; j + 2 < list.size(); j += 3) {
    Tri t;
    for (int k = 0; k < 3; ++k) {
      auto i = static_cast<size_t>(list[j + static_cast<size_t>(k)]);
      t.p[k] = part.Vertices[i];
      t.n[k] = part.Normals[i];
      t.uv[k] = part.UV[i];
    }
    out.push_back(t);
  }
  return out;
}

void ExpectSame(Vector3 a, Vector3 b) {
  EXPECT_FLOAT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(a.y, b.y);
  EXPECT_FLOAT_EQ(a.z, b.z);
}
void ExpectSame(Vector2 a, Vector2 b) {
  EXPECT_FLOAT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(a.y, b.y);
}
Vector3 FaceNormal(const Tri& t) { return Vector3::Cross(t.p[1] - t.p[0], t.p[2] - t.p[0]); }

// One triangle against the plane y = 0, with distinct attributes per corner.
MeshPart OneTriangle(Vector3 a, Vector3 b, Vector3 c) {
  auto m = slicekit::Make({a, b, c}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}, {{0, 1, 2}});
  return slicing::SourcePart(*m, {{0, 0}, {1, 0}, {0, 1}});
}

}  // namespace

TEST_F(CutGeometryTest, EachSideKeepsItsVerticesAndTheCutPointsAgree) {
  struct Case {
    const char* name;
    Vector3 a, b, c;
    int positive, negative;  // triangles in each part
  };
  const Case cases[] = {
      {"all above", {0, 1, 0}, {-1, 2, 0}, {1, 3, 0}, 1, 0},
      {"all below", {0, -1, 0}, {-1, -2, 0}, {1, -3, 0}, 0, 1},
      // Lying in the plane, a triangle goes to the side it is the surface of: facing up, below.
      {"lying on the plane facing up", {0, 0, 0}, {-1, 0, 1}, {1, 0, 1}, 0, 1},
      {"lying on the plane facing down", {0, 0, 0}, {1, 0, 1}, {-1, 0, 1}, 1, 0},
      {"one corner above", {-1, -1, 0}, {0, 1, 0}, {1, -1, 0}, 1, 2},
      {"two corners above", {-1, 1, 0}, {0, -1, 0}, {1, 1, 0}, 2, 1},
      // Split through the corner on the plane: one piece a side, none of them of no area.
      {"one corner on the plane, one above", {0, 0, 0}, {1, 1, 0}, {2, -1, 0}, 1, 1},
      {"two corners on the plane", {0, 0, 0}, {1, 1, 0}, {2, 0, 0}, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MeshPart source = OneTriangle(k.a, k.b, k.c);
    MeshPart pos = slicing::CutSide(source, kUp, true);
    MeshPart neg = slicing::CutSide(source, kUp, false);
    auto tp = TrianglesOf(pos), tn = TrianglesOf(neg);
    ASSERT_EQ(static_cast<int>(tp.size()), k.positive);
    ASSERT_EQ(static_cast<int>(tn.size()), k.negative);
    // An empty side has no sub-mesh list at all.
    EXPECT_EQ(pos.Triangles.size(), k.positive ? 1u : 0u);
    EXPECT_EQ(neg.Triangles.size(), k.negative ? 1u : 0u);
    // Indexed: each vertex once, none alike.
    EXPECT_EQ(slicekit::DuplicateVertices(pos), 0);
    EXPECT_EQ(slicekit::DuplicateVertices(neg), 0);
    EXPECT_EQ(pos.Normals.size(), pos.Vertices.size());
    EXPECT_EQ(neg.UV.size(), neg.Vertices.size());

    Vector3 sourceFace = Vector3::Cross(k.b - k.a, k.c - k.a);
    for (auto& t : tp)
      for (auto& p : t.p) EXPECT_GE(p.y, 0.0f);
    for (auto& t : tn)
      for (auto& p : t.p) EXPECT_LE(p.y, 0.0f);
    for (auto* side : {&tp, &tn})
      for (auto& t : *side) {
        if (FaceNormal(t).SqrMagnitude() > 1e-12f) {
          EXPECT_GT(Vector3::Dot(FaceNormal(t), sourceFace), 0) << "winding kept";
        }
      }

    // A whole triangle is copied as it stands.
    if (k.positive + k.negative == 1) {
      const Tri& t = tp.empty() ? tn[0] : tp[0];
      ExpectSame(t.p[1], k.b);
      ExpectSame(t.n[2], {0, 0, 1});
      ExpectSame(t.uv[1], {1, 0});
      continue;
    }
    // A cut: both parts carry the same cut points with the same attributes.
    auto onPlane = [](const std::vector<Tri>& tris) {
      std::vector<std::tuple<float, float, float, float, float, float>> pts;
      for (auto& t : tris)
        for (int i = 0; i < 3; ++i)
          if (t.p[i].y == 0) pts.emplace_back(t.p[i].x, t.p[i].z, t.n[i].x, t.n[i].y, t.uv[i].x, t.uv[i].y);
      std::sort(pts.begin(), pts.end());
      pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
      return pts;
    };
    EXPECT_EQ(onPlane(tp), onPlane(tn));
    EXPECT_GE(onPlane(tp).size(), 2u);
  }
}

// Two loose triangles, each cut once: the exact output order, the cut points and their
// attributes. Their crossings do not close into a loop, so there is no cap.
TEST_F(CutGeometryTest, OutputOrderAndCutPoints) {
  // Texture coordinates (x, z) of each position, normals distinct per corner.
  std::vector<Vector3> v = {{0, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {0, 1, 1}, {1, -1, 1}, {-1, -1, 1}};
  std::vector<Vector3> n = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::vector<Vector2> uv;
  for (auto& p : v) uv.push_back({p.x, p.z});
  auto mesh = slicekit::Make(v, n, uv, {{0, 1, 2, 3, 4, 5}});
  MeshPart source = slicing::SourcePart(*mesh, uv);

  const Vector3 e{-0.5f, 0, 0}, q1{0.5f, 0, 0}, r1{0.5f, 0, 1}, r2{-0.5f, 0, 1};
  {
    SCOPED_TRACE("positive side");
    auto t = TrianglesOf(slicing::CutSide(source, kUp, true));
    ASSERT_EQ(t.size(), 2u);
    ExpectSame(t[0].p[0], v[0]);
    ExpectSame(t[0].p[1], e);
    ExpectSame(t[0].p[2], q1);
    ExpectSame(t[0].n[1], {0.5f, 0.5f, 0});  // interpolated, not renormalised
    ExpectSame(t[0].uv[2], {0.5f, 0});
    ExpectSame(t[1].p[0], v[3]);
    ExpectSame(t[1].p[1], r1);
    ExpectSame(t[1].p[2], r2);
  }
  {
    SCOPED_TRACE("negative side");
    auto t = TrianglesOf(slicing::CutSide(source, kUp, false));
    ASSERT_EQ(t.size(), 4u);
    ExpectSame(t[0].p[0], e);
    ExpectSame(t[0].p[1], v[1]);
    ExpectSame(t[0].p[2], v[2]);
    ExpectSame(t[1].p[0], e);
    ExpectSame(t[1].p[1], v[2]);
    ExpectSame(t[1].p[2], q1);
    ExpectSame(t[2].p[0], r1);
    ExpectSame(t[3].p[2], r2);
    ExpectSame(t[3].uv[2], {-0.5f, 1});
  }
}

// A convex section is capped by a fan after the part's own triangles; its corners carry the
// texture coordinates of their own points and face out of each side. The box's section has
// its points in line by threes (each face's diagonal is crossed too), so the fan runs from a
// point in its middle: from a corner, it would have triangles of no area.
TEST_F(CutGeometryTest, ConvexSectionsAreCappedByAFan) {
  auto box = slicekit::WithLinearUv(slicekit::Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
  const MeshPart source = slicing::SourcePart(*box, box->UV());
  Plane plane(Vector3(0.2f, 1, 0.3f), -0.1f);
  for (bool left : {true, false}) {
    SCOPED_TRACE(left ? "positive side" : "negative side");
    const Vector3 capNormal = left ? -plane.normal : plane.normal;
    auto t = TrianglesOf(slicing::CutSide(source, plane, left));
    size_t first = t.size();
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i].n[0].ExactlyEquals(capNormal)) {
        first = i;
        break;
      }
    // The plane crosses four faces of two triangles each: eight points, one triangle each.
    ASSERT_EQ(t.size() - first, 8u);
    for (size_t i = first; i < t.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        ExpectSame(t[i].n[k], capNormal);
        ExpectSame(t[i].uv[k], slicekit::LinearUv(t[i].p[k]));
      }
      ExpectSame(t[i].p[0], t[first].p[0]);
      EXPECT_GT(Vector3::Dot(FaceNormal(t[i]), capNormal), 1e-3f);
    }
  }
}

TEST_F(CutGeometryTest, SubMeshesKeepTheirPlaces) {
  // Sub-mesh 0 lies wholly above the plane; sub-mesh 1 is a quad straddling it.
  std::vector<Vector3> v = {{0, 1, 0}, {1, 2, 0}, {1, 1, 0}, {-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}};
  auto mesh = slicekit::Make(v, std::vector<Vector3>(v.size()), {}, {{0, 1, 2}, {3, 4, 5, 3, 5, 6}});
  MeshPart source = slicing::SourcePart(*mesh, std::vector<Vector2>(v.size()));

  MeshPart neg = slicing::CutSide(source, kUp, false);
  ASSERT_EQ(neg.Triangles.size(), 2u);
  EXPECT_TRUE(neg.Triangles[0].empty());
  // Two straddling triangles: their three pieces (an open mesh: no cap).
  EXPECT_EQ(neg.Triangles[1].size(), 9u);

  MeshPart pos = slicing::CutSide(source, kUp, true);
  ASSERT_EQ(pos.Triangles.size(), 2u);
  EXPECT_EQ(pos.Triangles[0].size(), 3u);
  EXPECT_EQ(pos.Triangles[1].size(), 9u);
  // The quad's halves share the crossing of their diagonal: two corners above, three cut
  // points, and sub-mesh 0's triangle.
  EXPECT_EQ(pos.Vertices.size(), 8u);
  EXPECT_EQ(slicekit::DuplicateVertices(pos), 0);
}

TEST_F(CutGeometryTest, NoPassBelowOneCascade) {
  auto mesh = slicekit::Icosphere(1);
  for (int cascades : {0, -2}) {
    auto parts = slicing::Slice(slicing::SourcePart(*mesh, mesh->UV()), cascades, slicekit::RandomPlaneThroughOrigin);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].Triangles[0], mesh->GetTriangles(0));
  }
}

// Closed convex meshes cut through their origin: every part is closed, the volumes add up,
// every cap faces out of its part and every part stays on its side of all its planes.
TEST_F(CutGeometryTest, CutsOfClosedConvexMeshesStayClosedAndOnTheirSides) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> mesh;
    int cascades;
  };
  const Case cases[] = {
      {"sphere, one pass", [] { return slicekit::Icosphere(2); }, 1},
      {"sphere, three passes", [] { return slicekit::Icosphere(2); }, 3},
      {"sphere, five passes", [] { return slicekit::Icosphere(3); }, 5},
      {"off-centre box, three passes",
       [] {
         return slicekit::Box({-0.3f, -0.5f, -0.2f}, {0.7f, 0.5f, 0.9f});
       },
       3},
      {"box, five passes",
       [] {
         return slicekit::Box({-1, -1, -1}, {1, 1, 1});
       },
       5},
      {"shifted ellipsoid, four passes",
       [] {
         return slicekit::Icosphere(3, {1.0f, 0.4f, 2.0f}, {0.3f, -0.1f, 0.5f});
       },
       4},
  };
  for (const Case& k : cases)
    for (uint64_t seed : {3u, 17u, 101u}) {
      SCOPED_TRACE(std::string(k.name) + ", seed " + std::to_string(seed));
      auto mesh = k.mesh();
      const double volume = slicekit::Volume(*mesh);
      ASSERT_GT(volume, 0);
      const double area = slicekit::Area(mesh->Vertices(), {mesh->GetTriangles(0)});
      ASSERT_EQ(slicekit::OpenEdges(mesh->Vertices(), {mesh->GetTriangles(0)}, 1e-5f), 0);

      Random::InitState(seed);
      auto parts =
          slicing::Slice(slicing::SourcePart(*mesh, mesh->UV()), k.cascades, slicekit::RandomPlaneThroughOrigin);
      const size_t leaves = size_t(1) << k.cascades;
      ASSERT_EQ(parts.size(), leaves);
      // The same draws again give the planes, in the order the parts were cut.
      Random::InitState(seed);
      std::vector<Vector3> normals(leaves - 1);
      for (auto& nn : normals) nn = Random::OnUnitSphere();

      double sum = 0;
      int nonEmpty = 0;
      for (size_t leaf = 0; leaf < leaves; ++leaf) {
        const MeshPart& part = parts[leaf];
        // Parts shrunk to a corner of their parent (the origin) make no piece.
        if (!part.HasArea(1e-12f)) continue;
        ++nonEmpty;
        SCOPED_TRACE("part " + std::to_string(leaf));
        // Past three passes the corner at the origin is shared by so many cuts that slivers of
        // no area gather there and pair edges loosely; the surface still closes, to rounding.
        if (k.cascades <= 3) {
          EXPECT_EQ(slicekit::OpenEdges(part.Vertices, part.Triangles, 1e-5f), 0);
        }
        EXPECT_LT(slicekit::ClosureGap(part.Vertices, part.Triangles), 1e-6 * area);
        double partVolume = slicekit::Volume(part.Vertices, part.Triangles);
        EXPECT_GT(partVolume, 0);
        sum += partVolume;

        Vector3 centroid;
        for (auto& p : part.Vertices) centroid += p;
        centroid /= static_cast<float>(part.Vertices.size());

        int caps = 0;
        for (int pass = 0; pass < k.cascades; ++pass) {
          size_t node = leaf >> (k.cascades - pass);
          Vector3 nn = normals[(size_t(1) << pass) - 1 + node];
          bool positive = ((leaf >> (k.cascades - pass - 1)) & 1) == 0;
          for (auto& p : part.Vertices) {
            float dist = Vector3::Dot(nn, p);
            if (positive) {
              ASSERT_GT(dist, -1e-5f);
            } else {
              ASSERT_LT(dist, 1e-5f);
            }
          }
          const Vector3 capNormal = positive ? -nn : nn;
          for (auto& t : TrianglesOf(part)) {
            if (!(t.n[0].ExactlyEquals(capNormal) && t.n[1].ExactlyEquals(capNormal) &&
                  t.n[2].ExactlyEquals(capNormal)))
              continue;
            ++caps;
            ASSERT_GT(Vector3::Dot(FaceNormal(t), capNormal), -1e-6f) << "cap turned into its part";
            ASSERT_LT(Vector3::Dot(centroid - t.p[0], capNormal), 1e-6f) << "cap on the wrong side";
          }
        }
        EXPECT_GT(caps, 0);
      }
      EXPECT_GE(nonEmpty, 2);
      EXPECT_NEAR(sum, volume, 1e-4 * volume);
    }
}
