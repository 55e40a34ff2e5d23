// Planes that meet a mesh in its own points: through corners, along edges, lying on faces, and
// several through one point. Each part must come out closed with its corners matched exactly,
// its caps covering the section once (no membrane over a face, no overlap, no triangle of no
// area), and the parts adding up to the mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SliceKit.h"

using slicing::MeshPart;

TEST(DegeneratePlaneTest, PartsAreClosedAndCapsCoverTheSectionOnce) {
  for (const slicekit::DegenerateCase& c : slicekit::DegenerateCases()) {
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
            const std::vector<std::vector<int>> in = slicekit::InPlane(part, plane);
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
        const double expected = c.section + slicekit::FacesInPlane(*mesh, plane, normal);
        EXPECT_NEAR(slicekit::CapArea(parts[i].Vertices, parts[i].Normals, slicekit::InPlane(parts[i], plane), normal),
                    expected, 1e-6 * scale)
            << (i == 0 ? "above" : "below");
      }
    }
  }
}
