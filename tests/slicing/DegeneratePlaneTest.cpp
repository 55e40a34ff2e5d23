// Planes that meet a mesh in its own points: through corners, along edges, lying on faces, and
// several through one point. Each part must come out closed with its corners matched exactly,
// its caps covering the section once (no membrane over a face, no overlap, no triangle of no
// area), and the parts adding up to the mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SliceKit.h"

using slicing::MeshPart;

namespace {

struct Case {
  const char* name;
  std::shared_ptr<Mesh> mesh;
  std::vector<Plane> planes;  // pass p cuts every part by planes[p]
  double section;             // of the first plane, less the faces lying in it; < 0: not known
};

const float kRoot2 = std::sqrt(2.0f);

std::vector<Case> Cases() {
  auto u = [] { return slicekit::CellPrism({"#.#", "#.#", "###"}, 1.3f); };
  auto l = [] { return slicekit::CellPrism({"#.", "#.", "##"}, 0.8f); };
  auto ring = [] { return slicekit::Ring(0.6f, 1.0f, 0.5f, 40); };
  const Vector3 reflexU(1, 1, 0.65f), reflexL(1, 1, 0.4f);
  // Four directions through one point, for cascades whose planes all meet there.
  auto star = [](Vector3 at) {
    return std::vector<Plane>{Plane(Vector3(1, 1, 0), at), Plane(Vector3(1, 0, 0), at), Plane(Vector3(0, 1, 0), at),
                              Plane(Vector3(1, -1, 0.5f), at)};
  };
  const Plane y1(Vector3(0, 1, 0), 1.0f * -1), x2(Vector3(1, 0, 0), -2.0f);
  return {
      // Along the floor of the U's gap: the floor is surface of the lower side, not cap.
      {"U along the floor of its gap", u(), {Plane(Vector3(0, 1, 0), -1.0f), x2, y1, x2}, 2 * 1.3},
      {"U along the floor of its gap, turned", u(), {Plane(Vector3(0, -1, 0), 1.0f), x2, y1, x2}, 2 * 1.3},
      // Lying on the inner walls, which face against and along the normal.
      {"U on the wall facing against the normal", u(), {x2, y1, Plane(Vector3(1, 0, 0), -1.0f), y1}, 1.3},
      {"U on the wall facing along the normal", u(), {Plane(Vector3(1, 0, 0), -1.0f), y1, x2, y1}, 1.3},
      {"U through a row of corners", u(), {Plane(Vector3(0, 1, 0), -2.0f), x2, y1, x2}, 2 * 1.3},
      {"U along its inner edge", u(), star(reflexU), 2 * kRoot2 * 1.3},
      {"U on its back face", u(), {Plane(Vector3(0, 0, 1), 0.0f), y1, x2, y1}, 0},
      {"L along its inner edge", l(), star(reflexL), 2 * kRoot2 * 0.8},
      {"L on its inner floor", l(), {Plane(Vector3(0, 1, 0), -1.0f), Plane(Vector3(1, 0, 0), -1.0f), y1, y1}, 0.8},
      {"L on its inner wall", l(), {Plane(Vector3(1, 0, 0), -1.0f), Plane(Vector3(0, 1, 0), -1.0f), y1, y1}, 0.8},
      {"ring on its bottom face", ring(), {Plane(Vector3(0, 1, 0), 0.0f), Plane(Vector3(0, 0, 1), 0.0f),
                                           Plane(Vector3(1, 0, 0), 0.0f), Plane(Vector3(0, 1, 0), -0.25f)}, 0},
      {"ring on its top face", ring(), {Plane(Vector3(0, -1, 0), 0.5f), Plane(Vector3(1, 0, 0), 0.0f),
                                        Plane(Vector3(0, 0, 1), 0.0f), Plane(Vector3(1, 0, 1), 0.0f)}, 0},
      {"ring through its corners on the axis", ring(), {Plane(Vector3(0, 0, 1), 0.0f), Plane(Vector3(0, 1, 0), -0.25f),
                                                        Plane(Vector3(1, 0, 0), 0.0f), Plane(Vector3(0, 1, 0), -0.5f)},
       2 * 0.4 * 0.5},
      {"box on a face, then through its edges", slicekit::Box({0, 0, 0}, {1, 1, 1}),
       {Plane(Vector3(0, 1, 0), 0.0f), Plane(Vector3(1, 1, 0), -1.0f), Plane(Vector3(1, 0, 1), -1.0f),
        Plane(Vector3(0, 1, 1), -1.0f)}, 0},
      {"box through its diagonal edges", slicekit::Box({0, 0, 0}, {1, 1, 1}),
       star(Vector3(0.5f, 0.5f, 0.5f)), kRoot2},
      {"sphere through one of its corners", slicekit::Icosphere(2),
       star(slicekit::Icosphere(2)->Vertices()[0]), -1},
  };
}

// The area of the mesh's faces lying in the plane with `normal` at their corners.
double FacesInPlane(const Mesh& m, const Plane& plane, Vector3 normal) {
  double area = 0;
  const auto& v = m.Vertices();
  const auto& n = m.Normals();
  for (int s = 0; s < m.SubMeshCount(); ++s) {
    const auto& t = m.GetTriangles(s);
    for (size_t j = 0; j + 2 < t.size(); j += 3) {
      bool in = true;
      for (size_t k = 0; k < 3; ++k) {
        const size_t i = static_cast<size_t>(t[j + k]);
        in &= std::fabs(plane.GetDistanceToPoint(v[i])) < 1e-5f && n[i].ExactlyEquals(normal);
      }
      if (in) area += slicekit::Area(v, {{t[j], t[j + 1], t[j + 2]}});
    }
  }
  return area;
}

// The part's triangles that lie in the plane.
std::vector<std::vector<int>> InPlane(const MeshPart& part, const Plane& plane) {
  std::vector<std::vector<int>> lists(part.Triangles.size());
  for (size_t s = 0; s < part.Triangles.size(); ++s) {
    const auto& t = part.Triangles[s];
    for (size_t j = 0; j + 2 < t.size(); j += 3) {
      bool in = true;
      for (size_t k = 0; k < 3; ++k)
        in &= std::fabs(plane.GetDistanceToPoint(part.Vertices[static_cast<size_t>(t[j + k])])) < 1e-5f;
      if (in) lists[s].insert(lists[s].end(), {t[j], t[j + 1], t[j + 2]});
    }
  }
  return lists;
}

}  // namespace

TEST(DegeneratePlaneTest, PartsAreClosedAndCapsCoverTheSectionOnce) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Welded first, so that any two vertices alike in a part are the cut's doing.
    const std::shared_ptr<Mesh> mesh = slicekit::Welded(*c.mesh);
    mesh->RecalculateBounds();
    const double volume = slicekit::Volume(*mesh);
    const double scale = mesh->GetBounds().extents.SqrMagnitude();
    const MeshPart source = slicing::SourcePart(*mesh, mesh->UV());
    for (int cascades = 1; cascades <= 4; ++cascades) {
      SCOPED_TRACE(std::to_string(cascades) + " passes");
      std::vector<Plane> perCut;
      for (int pass = 0; pass < cascades; ++pass)
        for (int k = 0; k < (1 << pass); ++k) perCut.push_back(c.planes[static_cast<size_t>(pass)]);
      size_t next = 0;
      const std::vector<MeshPart> parts = slicing::Slice(source, cascades, [&] { return perCut[next++]; });
      double sum = 0;
      for (size_t i = 0; i < parts.size(); ++i) {
        const MeshPart& part = parts[i];
        if (part.TriangleCount() == 0) continue;
        SCOPED_TRACE("part " + std::to_string(i));
        EXPECT_EQ(slicekit::NonManifoldEdges(part.Vertices, part.Triangles), 0);
        EXPECT_EQ(slicekit::DuplicateVertices(part), 0);
        const double partVolume = slicekit::Volume(part.Vertices, part.Triangles);
        EXPECT_GT(partVolume, 0);
        sum += partVolume;
        for (int pass = 0; pass < cascades; ++pass)
          for (float side : {1.0f, -1.0f}) {
            const Plane& plane = c.planes[static_cast<size_t>(pass)];
            const Vector3 normal = plane.normal * side;
            const std::vector<std::vector<int>> in = InPlane(part, plane);
            int wrong = 0;
            const double cap = slicekit::CapArea(part.Vertices, part.Normals, in, normal, &wrong);
            EXPECT_EQ(wrong, 0);
            EXPECT_NEAR(cap, slicekit::CapOutlineArea(part.Vertices, part.Normals, in, normal), 1e-6 * scale)
                << "caps overlap";
            // Where three planes meet on the surface the floats of their cut points leave
            // slivers of a few billionths, which keep the part closed; none below that.
            EXPECT_EQ(slicekit::SmallCapTriangles(part.Vertices, part.Normals, in, normal, 1e-10 * scale), 0);
          }
      }
      EXPECT_NEAR(sum, volume, 1e-6 * volume);
      if (cascades != 1 || c.section < 0) continue;
      // One cut: each side's cap is the section; faces in the plane facing as the cap add to it.
      const Plane& plane = c.planes[0];
      for (size_t i = 0; i < 2; ++i) {
        const Vector3 normal = i == 0 ? -plane.normal : plane.normal;
        const double expected = c.section + FacesInPlane(*mesh, plane, normal);
        EXPECT_NEAR(slicekit::CapArea(parts[i].Vertices, parts[i].Normals, InPlane(parts[i], plane), normal), expected,
                    1e-6 * scale)
            << (i == 0 ? "above" : "below");
      }
    }
  }
}
