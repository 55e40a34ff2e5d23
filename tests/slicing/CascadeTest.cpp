// Several passes of cuts: the parts that come out must be bit for bit those of cutting each
// part anew by its own plane at every pass, and stay what they were when this table was made
// (a checksum of every part's arrays per mesh and kind of plane). Pieces are compared exactly
// because saved levels and the seeded runs replay cuts and must see the same pieces.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "PartsChecksum.h"
#include "SliceKit.h"

using slicing::MeshPart;

namespace {

// A small generator of our own, so that the planes do not depend on the standard library's
// distributions.
struct Lcg {
  uint64_t state;
  float Next() {  // in [-1, 1)
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(static_cast<double>(state >> 40) / static_cast<double>(1ull << 23) - 1.0);
  }
  Vector3 Direction() {
    Vector3 n;
    do n = Vector3(Next(), Next(), Next());
    while (n.SqrMagnitude() < 0.01f || n.SqrMagnitude() > 1);
    return n.Normalized();
  }
};

enum class Planes { kThroughOrigin, kThroughTheMiddle, kThroughOwnPoints };

// The planes of one cascade, drawn in turn.
struct PlaneDraw {
  Planes kind;
  Lcg rng;
  const Mesh* mesh;
  std::vector<Plane> made;
  Plane operator()() {
    Plane p;
    const Bounds& b = mesh->GetBounds();
    switch (kind) {
      case Planes::kThroughOrigin:
        p.normal = rng.Direction();
        p.distance = 0;
        break;
      case Planes::kThroughTheMiddle: {
        const Vector3 e = b.extents * 0.6f;
        p = Plane(rng.Direction(), b.center + Vector3(rng.Next() * e.x, rng.Next() * e.y, rng.Next() * e.z));
        break;
      }
      case Planes::kThroughOwnPoints: {
        // Along an axis half the time (in faces and grid lines), through one of the mesh's
        // points: many points lie on such planes, or a rounding away from them.
        const auto& v = mesh->Vertices();
        const size_t at = static_cast<size_t>((rng.Next() + 1) * 0.5f * static_cast<float>(v.size())) % v.size();
        const float pick = rng.Next();
        const Vector3 n = pick < -0.5f   ? Vector3::right()
                          : pick < 0     ? Vector3::up()
                          : pick < 0.25f ? Vector3::forward()
                                         : rng.Direction();
        p = Plane(n, v[at]);
        break;
      }
    }
    made.push_back(p);
    return p;
  }
};

std::shared_ptr<Mesh> ByFace(std::shared_ptr<Mesh> m, int count, std::function<int(Vector3)> subMeshOf) {
  return slicekit::WithSubMeshes(*m, count, subMeshOf);
}

// Sub-meshes with an empty one between, a list that ends in a broken triangle, a point no
// triangle uses far outside, and fewer texture coordinates than points.
std::shared_ptr<Mesh> LooseEnds() {
  auto m = ByFace(slicekit::Icosphere(2, Vector3(1.1f, 0.9f, 1), Vector3(0.05f, 0.1f, -0.1f)), 4, [](Vector3 f) {
    return f.x > 0.3f ? 0 : f.y > 0 ? 2 : 3;
  });
  std::vector<Vector3> v = m->Vertices();
  v.emplace_back(4.0f, -3.0f, 5.0f);
  std::vector<Vector2> uv = m->UV();
  uv.resize(uv.size() / 2);
  std::vector<int> last = m->GetTriangles(3);
  last.push_back(0);
  last.push_back(1);
  m->SetVertices(std::move(v));
  m->SetUV(std::move(uv));
  m->SetTriangles(std::move(last), 3);
  return m;
}

// The upper half of a sphere, open at its rim.
std::shared_ptr<Mesh> OpenBowl() {
  auto m = slicekit::Icosphere(3);
  std::vector<int> kept;
  const auto& t = m->GetTriangles(0);
  const auto& v = m->Vertices();
  for (size_t j = 0; j + 2 < t.size(); j += 3)
    if (v[static_cast<size_t>(t[j])].y + v[static_cast<size_t>(t[j + 1])].y + v[static_cast<size_t>(t[j + 2])].y > 0)
      kept.insert(kept.end(), {t[j], t[j + 1], t[j + 2]});
  m->SetTriangles(std::move(kept), 0);
  return m;
}

struct Shape {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> mesh;
};

const Shape kShapes[] = {
    {"icosphere", [] { return slicekit::Icosphere(3, Vector3(1, 0.8f, 1.2f), Vector3(0.1f, -0.2f, 0.05f)); }},
    {"two-material box",
     [] {
       return ByFace(slicekit::WithLinearUv(slicekit::Box({-0.2f, 0.1f, -0.7f}, {1.1f, 0.9f, 0.4f})), 2,
                     [](Vector3 f) { return std::fabs(f.x) > 0.5f ? 0 : 1; });
     }},
    {"torus", [] { return slicekit::Torus(1.0f, 0.35f, 32, 12); }},
    {"two-material U prism",
     [] {
       return ByFace(slicekit::CellPrism({"#.#", "###"}, 1.0f), 2,
                     [](Vector3 f) { return std::fabs(f.z) > 0.5f ? 0 : 1; });
     }},
    {"ring", [] { return slicekit::Ring(0.6f, 1.0f, 0.5f, 40); }},
    {"star prism", [] { return slicekit::StarPrism(17, 0.5f, 1.2f, 0.3f, 4); }},
    {"bumpy sphere", [] { return slicekit::BumpySphere(3, 0.3f, 4.0f); }},
    {"grid box with slivers", [] { return slicekit::GridBoxWithSlivers(5); }},
    {"loose ends", LooseEnds},
    {"open bowl", OpenBowl},
};

const std::pair<Planes, const char*> kPlaneKinds[] = {
    {Planes::kThroughOrigin, "through the origin"},
    {Planes::kThroughTheMiddle, "through the middle"},
    {Planes::kThroughOwnPoints, "through its own points"},
};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Cutting each part anew at every pass by the planes drawn for it.
std::vector<MeshPart> PartByPart(const MeshPart& source, int cascades, const std::vector<Plane>& planes) {
  std::vector<MeshPart> current{source}, next;
  slicing::CutScratch scratch;
  size_t plane = 0;
  for (int pass = 0; pass < cascades; ++pass) {
    next.assign(current.size() * 2, MeshPart());
    for (size_t k = 0; k < current.size(); ++k)
      slicing::Split(current[k], planes[plane++], &next[k * 2], &next[k * 2 + 1], scratch);
    current.swap(next);
  }
  return current;
}

template <class Visit>
void ForEachCut(Visit visit) {
  for (const Shape& shape : kShapes)
    for (auto [kind, kindName] : kPlaneKinds) {
      auto mesh = shape.mesh();
      mesh->RecalculateBounds();
      MeshPart source = slicing::SourcePart(*mesh, mesh->UV());
      // As MeshDestroy gives it: the cut then shares the points of a mesh without twins by
      // where they come from, and welds those of one with twins.
      source.distinctVertices = slicing::TwinFree(source);
      for (int cascades = 1; cascades <= 5; ++cascades)
        for (uint64_t seed = 1; seed <= 3; ++seed) {
          PlaneDraw planes{kind, Lcg{seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(cascades)}, mesh.get(), {}};
          const std::vector<MeshPart> parts = slicing::Slice(source, cascades, std::ref(planes));
          visit(std::string(shape.name) + ", " + kindName, cascades, seed, source, parts, planes.made);
        }
    }
}

void ExpectSameParts(const std::vector<MeshPart>& parts, const std::vector<MeshPart>& want) {
  ASSERT_EQ(parts.size(), want.size());
  for (size_t k = 0; k < parts.size(); ++k) {
    SCOPED_TRACE("part " + std::to_string(k));
    ASSERT_EQ(parts[k].Triangles, want[k].Triangles);
    ASSERT_EQ(parts[k].Vertices.size(), want[k].Vertices.size());
    ASSERT_EQ(parts[k].Normals.size(), want[k].Normals.size());
    ASSERT_EQ(parts[k].UV.size(), want[k].UV.size());
    for (size_t i = 0; i < parts[k].Vertices.size(); ++i) {
      const Vector3 &a = parts[k].Vertices[i], &b = want[k].Vertices[i];
      const Vector3 &na = parts[k].Normals[i], &nb = want[k].Normals[i];
      const Vector2 &ta = parts[k].UV[i], &tb = want[k].UV[i];
      ASSERT_TRUE(SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z)) << "vertex " << i;
      ASSERT_TRUE(SameBits(na.x, nb.x) && SameBits(na.y, nb.y) && SameBits(na.z, nb.z)) << "normal " << i;
      ASSERT_TRUE(SameBits(ta.x, tb.x) && SameBits(ta.y, tb.y)) << "uv " << i;
    }
  }
}

}  // namespace

TEST(CascadeTest, PassesGiveThePartsOfCuttingEachPartAnew) {
  ForEachCut([](const std::string& name, int cascades, uint64_t seed, const MeshPart& source,
                const std::vector<MeshPart>& parts, const std::vector<Plane>& planes) {
    SCOPED_TRACE(name + ", " + std::to_string(cascades) + " passes, seed " + std::to_string(seed));
    ExpectSameParts(parts, PartByPart(source, cascades, planes));
    // Shared by where they come from, the points of a mesh without twins are none.
    if (source.distinctVertices) {
      for (const MeshPart& part : parts) EXPECT_EQ(slicekit::DuplicateVertices(part), 0);
    }
  });
}

// Loose triangles between few points, many of them repeated, degenerate or sharing corners
// in every way, in three sub-meshes: no closed surface, so caps come and go, and planes
// through the points put many corners on them.
TEST(CascadeTest, PassesOverTriangleSoupsGiveThePartsOfCuttingEachPartAnew) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Lcg rng{seed * 0x2545F4914F6CDD1Dull};
    MeshPart source;
    const size_t points = 4 + static_cast<size_t>((rng.Next() + 1) * 20);
    for (size_t i = 0; i < points; ++i) {
      // On a coarse grid half the time, so that points line up and planes meet several.
      Vector3 p(rng.Next(), rng.Next(), rng.Next());
      if (rng.Next() < 0) p = Vector3(std::round(p.x * 2) / 2, std::round(p.y * 2) / 2, std::round(p.z * 2) / 2);
      source.Vertices.push_back(p);
      source.Normals.push_back(Vector3(rng.Next(), rng.Next(), rng.Next()));
      source.UV.push_back(Vector2(rng.Next(), rng.Next()));
    }
    source.Triangles.resize(3);
    const int triangles = 10 + static_cast<int>((rng.Next() + 1) * 60);
    for (int t = 0; t < triangles * 3; ++t) {
      source.Triangles[static_cast<size_t>(t / 3) % 3].push_back(
          static_cast<int>(static_cast<size_t>((rng.Next() + 1) * 0.5f * static_cast<float>(points)) % points));
    }
    for (int cascades = 1; cascades <= 4; ++cascades) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(cascades) + " passes");
      std::vector<Plane> planes;
      for (int k = 0; k < (1 << cascades) - 1; ++k)
        planes.push_back(rng.Next() < 0 ? Plane(rng.Direction(), source.Vertices[static_cast<size_t>(k) % points])
                                        : Plane(rng.Direction(), rng.Next() * 0.3f));
      size_t next = 0;
      const auto parts = slicing::Slice(source, cascades, [&] { return planes[next++]; });
      ExpectSameParts(parts, PartByPart(source, cascades, planes));
    }
  }
}

TEST(CascadeTest, PartsStayWhatTheyWere) {
  // One checksum per mesh and kind of plane over 1 to 5 passes and three seeds each, over the
  // triangles' corners. Moved once when triangles with a corner on the plane were split
  // through it, faces in the plane went to the side they bound, caps stopped fanning from a
  // corner over points in line and parts became indexed (the checksum then left the arrays
  // for the corners).
  const std::map<std::string, uint64_t> want = {
      {"bumpy sphere, through its own points", 0x67157b1b22a2e6acull},
      {"bumpy sphere, through the middle", 0x8e0b5ed53ab10a2full},
      {"bumpy sphere, through the origin", 0x7399f3dd48d536aaull},
      {"grid box with slivers, through its own points", 0x17837246ad11b19cull},
      {"grid box with slivers, through the middle", 0xfb9ea5810526384eull},
      {"grid box with slivers, through the origin", 0x2605088c701362c9ull},
      {"icosphere, through its own points", 0x50fdbc6174d9b9d5ull},
      {"icosphere, through the middle", 0xa122fb9f26ac6fd6ull},
      {"icosphere, through the origin", 0x3ffca86e25ae6d95ull},
      {"loose ends, through its own points", 0x9cc15c3d057516e5ull},
      {"loose ends, through the middle", 0xd40573d34b5fcb4bull},
      {"loose ends, through the origin", 0xf51538ce7109db16ull},
      {"open bowl, through its own points", 0xda0a0ccf9082f692ull},
      {"open bowl, through the middle", 0x6b476a2590844462ull},
      {"open bowl, through the origin", 0x9e9dfb0ac0377d39ull},
      {"ring, through its own points", 0x1ea282339de8cf27ull},
      {"ring, through the middle", 0x78a17af52971e0baull},
      {"ring, through the origin", 0x88272873e3af4957ull},
      {"star prism, through its own points", 0x5fbf78c1c3b8e168ull},
      {"star prism, through the middle", 0xca1ede2f32dcb2f2ull},
      {"star prism, through the origin", 0x98a90092766b3d83ull},
      {"torus, through its own points", 0xfe4c2306118dd9f2ull},
      {"torus, through the middle", 0x8c6a1f953a032c3eull},
      {"torus, through the origin", 0x5cf96abcb8b1f841ull},
      {"two-material U prism, through its own points", 0xad1955c1eaef1992ull},
      {"two-material U prism, through the middle", 0xabee89a14358e175ull},
      {"two-material U prism, through the origin", 0x8adf0458ad7d6171ull},
      {"two-material box, through its own points", 0x8100561b0ce88d5aull},
      {"two-material box, through the middle", 0xc6a1d1e7e8b17534ull},
      {"two-material box, through the origin", 0xb667a3c40ffd6b9dull},
  };
  std::map<std::string, slicekit::Checksum> got;
  ForEachCut([&](const std::string& name, int, uint64_t, const MeshPart&, const std::vector<MeshPart>& parts,
                 const std::vector<Plane>&) { got[name].Parts(parts); });
  for (auto& [name, sum] : got) {
    auto it = want.find(name);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016llxull", static_cast<unsigned long long>(sum.h));
    if (it == want.end()) {
      ADD_FAILURE() << "no checksum for {\"" << name << "\", " << hex << "}";
      continue;
    }
    EXPECT_EQ(it->second, sum.h) << name << " now gives " << hex;
  }
}
