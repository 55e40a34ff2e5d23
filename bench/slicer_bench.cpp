// The mesh slicer against its peers, on the same meshes and the same planes:
//   Cut         the cutting alone (the parts' arrays);
//   CutPieces   a whole CutMesh made physical: cutting, piece objects with mesh and
//               renderer, and each piece's body and convex hull brought into the world;
//   Cgal        CGAL's plane clipping with closed cuts, both sides of every plane;
//   PartByPart  the same cuts made the plain way, each part written out and split in turn
//               (what the passes did before they worked per point), for comparison;
//   CopyFloor   copying as many bytes as the cut writes out (the memory floor);
//   CopyParts   copying the cut's parts themselves: the same bytes in as many arrays, each
//               allocated, as the cut makes (what writing its output costs at the least).
// Meshes: a sphere cut as the game cuts (planes through the mesh's origin), and two
// non-convex meshes, a torus and a lobed blob, cut by planes through random points of their
// middle, where a wrong cap shows in the volumes. Ratios are printed after the run, from the
// processor time of each (the benchmark runs on one thread; on a shared machine its wall time
// also counts the waits for a core): Cgal / Cut and Cut / CopyFloor, then the goals' figures;
// then the pieces' volumes against CGAL's exact clip, and the closure and caps of every part,
// on these meshes and on the slicer tests' table of degenerate planes. The planes come from
// the shared generator with a fixed seed, so every contender cuts the same way.
//
// --cuts=SHAPE/TRIANGLES/CASCADES/COUNT runs only that many cuts and prints a checksum of the
// parts: fixed work for a profiler or an instruction counter, and a check that a change to the
// cut left its output bit for bit the same.
//
// Needs libcgal-dev (apt-get install libcgal-dev); built with -DGAME_BENCH=ON.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/GameSystems.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "slicing/MeshCut.h"
#include "slicing/MeshCutInternal.h"
#include "slicing/MeshDestroy.h"
// The cascade tests' checksum of the parts, which --cuts prints.
#include "../tests/slicing/PartsChecksum.h"
#include "SliceKit.h"

namespace {

constexpr uint64_t kSeed = 20240607;

enum Shape { kSphere = 0, kTorus = 1, kBlob = 2 };
const char* const kShapeNames[] = {"sphere", "torus", "blob"};

// A run's arguments as its name ends ("/shape/tris/cascades") and as the tables print them.
std::string Args(int shape, int tris, int cascades) {
  char text[48];
  std::snprintf(text, sizeof text, "/%d/%d/%d", shape, tris, cascades);
  return text;
}
std::string Label(int shape, int tris, int cascades) {
  char text[48];
  std::snprintf(text, sizeof text, "%s/%d/%d", kShapeNames[shape], tris, cascades);
  return text;
}

// A closed surface over a grid: `at(i, j)` for i in [0, around), j in [0, across], rows j = 0
// and j = across pinched to one pole each when `poles`, else both wrapping (a torus).
template <class At>
std::shared_ptr<Mesh> Grid(int around, int across, bool poles, At at) {
  std::vector<Vector3> v;
  std::vector<Vector2> uv;
  auto index = [&](int i, int j) {
    i %= around;
    if (!poles) return (j % across) * around + i;
    if (j == 0) return 0;
    if (j == across) return 1 + (across - 1) * around;
    return 1 + (j - 1) * around + i;
  };
  if (poles) {
    v.push_back(at(0, 0));
    for (int j = 1; j < across; ++j)
      for (int i = 0; i < around; ++i) v.push_back(at(i, j));
    v.push_back(at(0, across));
  } else {
    for (int j = 0; j < across; ++j)
      for (int i = 0; i < around; ++i) v.push_back(at(i, j));
  }
  for (auto& p : v) uv.push_back({p.x * 0.5f + 0.5f, p.y * 0.5f + 0.5f});
  std::vector<int> t;
  // Wound so that cross(b - a, c - a) points out.
  auto tri = [&](int a, int b, int c) {
    if (a == b || b == c || a == c) return;
    t.push_back(a);
    t.push_back(b);
    t.push_back(c);
  };
  for (int j = 0; j < across; ++j)
    for (int i = 0; i < around; ++i) {
      const int a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1), d = index(i, j + 1);
      tri(a, c, d);
      tri(a, b, c);
    }
  auto m = std::make_shared<Mesh>();
  m->SetVertices(std::move(v));
  m->SetUV(std::move(uv));
  m->SetTriangles(std::move(t), 0);
  m->RecalculateNormals();
  m->RecalculateBounds();
  return m;
}

// Radius of the blob in a direction: five lobes around, four along.
float BlobRadius(float theta, float phi) { return 1.0f + 0.35f * std::sin(4 * theta) * std::sin(5 * phi); }

std::shared_ptr<Mesh> MeshOf(int shape, int triangles) {
  // Grids of 2 * around * across triangles (less the pole rows' halves for spheres).
  const int around = triangles == 1000 ? 32 : triangles == 10000 ? 100 : 316;
  const int across = triangles == 1000 ? 17 : triangles == 10000 ? 51 : 159;
  if (shape == kTorus)
    return Grid(around, across - 1, false, [&](int i, int j) {
      const float a = 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(around);
      // Round the tube from outside downwards, so that the grid's winding faces out.
      const float b = -2 * Mathf::PI * static_cast<float>(j) / static_cast<float>(across - 1);
      const float r = 1.0f + 0.4f * std::cos(b);
      return Vector3(r * std::cos(a), 0.4f * std::sin(b), r * std::sin(a));
    });
  return Grid(around, across, true, [&](int i, int j) {
    const float theta = Mathf::PI * static_cast<float>(j) / static_cast<float>(across);
    const float phi = 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(around);
    const float r = shape == kBlob ? BlobRadius(theta, phi) : 1.0f;
    return Vector3(r * std::sin(theta) * std::cos(phi), r * std::cos(theta), r * std::sin(theta) * std::sin(phi));
  });
}

// The planes of a shape: through the origin for the sphere, as the game cuts; else through a
// random point of the middle half of the bounds. Both draw from the shared generator.
Plane NextPlane(int shape, const Bounds& bounds) {
  Plane p;
  p.normal = Random::OnUnitSphere();
  p.distance = 0;
  if (shape != kSphere) {
    const Vector3 e = bounds.extents * 0.5f;
    const Vector3 point =
        bounds.center + Vector3(Random::Range(-e.x, e.x), Random::Range(-e.y, e.y), Random::Range(-e.z, e.z));
    p.distance = -Vector3::Dot(p.normal, point);
  }
  return p;
}

// The source as MeshDestroy hands it over: whether the mesh has twin vertices is learnt once.
slicing::MeshPart Source(const Mesh& mesh, const std::vector<Vector2>& uvs) {
  slicing::MeshPart source = slicing::SourcePart(mesh, uvs);
  static std::map<const Mesh*, bool> twinFree;
  auto [it, fresh] = twinFree.try_emplace(&mesh, false);
  if (fresh) it->second = slicing::TwinFree(source);
  source.distinctVertices = it->second;
  return source;
}

std::vector<slicing::MeshPart> Slice(int shape, const Mesh& mesh, const std::vector<Vector2>& uvs, int cascades) {
  const Bounds bounds = mesh.GetBounds();
  return slicing::Slice(Source(mesh, uvs), cascades, [&] { return NextPlane(shape, bounds); });
}

// One headless engine with one slicer, made once per mesh.
struct Rig {
  std::unique_ptr<Engine> engine;
  std::shared_ptr<Mesh> mesh;
  MeshDestroy* slicer = nullptr;
};
Rig& RigFor(int shape, int triangles) {
  static std::map<std::pair<int, int>, Rig> rigs;
  Rig& r = rigs[{shape, triangles}];
  if (!r.engine) {
    if (Engine::HasCurrent()) {
      // Engines are one at a time: drop the other rigs.
      for (auto& [k, other] : rigs)
        if (other.engine) {
          other.engine.reset();
          other.slicer = nullptr;
        }
    }
    r.engine = std::make_unique<Engine>(EngineOptions{.seed = kSeed});
    AddGameSystems(*r.engine);
    Scene* s = r.engine->Scenes().CreateScene("Bench");
    r.engine->Scenes().SetActiveScene(s);
    r.mesh = MeshOf(shape, triangles);
    auto* o = SceneObject::Create(kShapeNames[shape]);
    o->AddComponent<MeshFilter>()->SetSharedMesh(r.mesh);
    o->AddComponent<MeshRenderer>();
    r.slicer = o->AddComponent<MeshDestroy>();
  }
  return r;
}

size_t OutputBytes(const std::vector<slicing::MeshPart>& parts) {
  size_t bytes = 0;
  for (auto& p : parts) {
    bytes += p.Vertices.size() * sizeof(Vector3) + p.Normals.size() * sizeof(Vector3) + p.UV.size() * sizeof(Vector2);
    for (auto& l : p.Triangles) bytes += l.size() * sizeof(int);
  }
  return bytes;
}

void BM_Cut(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0)), cascades = static_cast<int>(state.range(2));
  Rig& r = RigFor(shape, static_cast<int>(state.range(1)));
  size_t bytes = 0;
  for (auto _ : state) {
    Random::InitState(kSeed);
    auto parts = Slice(shape, *r.mesh, r.slicer->StoredUvs(), cascades);
    bytes = OutputBytes(parts);
    benchmark::DoNotOptimize(parts.data());
  }
  state.counters["out_bytes"] = static_cast<double>(bytes);
}

void BM_PartByPart(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0)), cascades = static_cast<int>(state.range(2));
  Rig& r = RigFor(shape, static_cast<int>(state.range(1)));
  const Bounds bounds = r.mesh->GetBounds();
  for (auto _ : state) {
    Random::InitState(kSeed);
    auto parts = slicing::SlicePartByPart(Source(*r.mesh, r.slicer->StoredUvs()), cascades,
                                          [&] { return NextPlane(shape, bounds); });
    benchmark::DoNotOptimize(parts.data());
  }
}

void BM_CopyFloor(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  Rig& r = RigFor(shape, static_cast<int>(state.range(1)));
  Random::InitState(kSeed);
  const size_t bytes = OutputBytes(Slice(shape, *r.mesh, r.slicer->StoredUvs(), static_cast<int>(state.range(2))));
  std::vector<char> src(bytes, 1), dst;
  for (auto _ : state) {
    // A fresh destination each time, as the cut allocates its output.
    dst = std::vector<char>(src.begin(), src.end());
    benchmark::DoNotOptimize(dst.data());
  }
  state.counters["out_bytes"] = static_cast<double>(bytes);
}

void BM_CopyParts(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  Rig& r = RigFor(shape, static_cast<int>(state.range(1)));
  Random::InitState(kSeed);
  const std::vector<slicing::MeshPart> parts =
      Slice(shape, *r.mesh, r.slicer->StoredUvs(), static_cast<int>(state.range(2)));
  for (auto _ : state) {
    std::vector<slicing::MeshPart> copy = parts;
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["out_bytes"] = static_cast<double>(OutputBytes(parts));
}

void BM_CutPieces(benchmark::State& state) {
  Rig& r = RigFor(kSphere, static_cast<int>(state.range(1)));
  r.slicer->SetCascades(static_cast<int>(state.range(2)));
  size_t pieces = 0;
  int bodies = 0;
  for (auto _ : state) {
    Random::InitState(kSeed);
    auto items = r.slicer->CutMesh();
    // The world builds bodies and hulls when it next steps; that is part of the cost.
    r.engine->GetSystem<PhysicsWorld>().Sync();
    pieces = items.size();
    state.PauseTiming();
    bodies = r.engine->GetSystem<PhysicsWorld>().BodyCount();
    for (auto& item : items) r.engine->DestroyImmediate(item.GetObject());
    r.slicer->GetObject()->SetActive(true);
    state.ResumeTiming();
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["bodies"] = bodies;
}

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

SurfaceMesh ToCgal(const Mesh& m) {
  SurfaceMesh out;
  std::vector<SurfaceMesh::Vertex_index> ids;
  for (auto& p : m.Vertices()) ids.push_back(out.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
  auto& t = m.GetTriangles(0);
  for (size_t i = 0; i + 2 < t.size(); i += 3)
    out.add_face(ids[static_cast<size_t>(t[i])], ids[static_cast<size_t>(t[i + 1])],
                 ids[static_cast<size_t>(t[i + 2])]);
  return out;
}

// CGAL's clip by the same planes in the same order: the leaves as the cut orders them.
std::vector<SurfaceMesh> CgalSlice(int shape, const Mesh& mesh, const SurfaceMesh& source, int cascades) {
  const Bounds bounds = mesh.GetBounds();
  std::vector<SurfaceMesh> current{source}, next;
  for (int pass = 0; pass < cascades; ++pass) {
    for (auto& part : current) {
      const Plane p = NextPlane(shape, bounds);
      const Vector3 n = p.normal;
      const float d = p.distance;
      // Ours keeps n.x + d > 0 first; CGAL keeps the negative side of its plane.
      SurfaceMesh positive = part, negative = part;
      if (!positive.is_empty())
        PMP::clip(positive, Kernel::Plane_3(-n.x, -n.y, -n.z, -d), CGAL::parameters::clip_volume(true));
      if (!negative.is_empty())
        PMP::clip(negative, Kernel::Plane_3(n.x, n.y, n.z, d), CGAL::parameters::clip_volume(true));
      next.push_back(std::move(positive));
      next.push_back(std::move(negative));
    }
    current.swap(next);
    next.clear();
  }
  return current;
}

void BM_Cgal(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0)), cascades = static_cast<int>(state.range(2));
  Rig& r = RigFor(shape, static_cast<int>(state.range(1)));
  const SurfaceMesh source = ToCgal(*r.mesh);
  size_t faces = 0;
  for (auto _ : state) {
    Random::InitState(kSeed);
    auto leaves = CgalSlice(shape, *r.mesh, source, cascades);
    faces = 0;
    for (auto& m : leaves) faces += m.number_of_faces();
    benchmark::DoNotOptimize(leaves.data());
  }
  state.counters["faces"] = static_cast<double>(faces);
}

const int kTriangles[] = {1000, 10000, 100000};

void CutSizes(benchmark::internal::Benchmark* b) {
  for (int shape : {kSphere, kTorus, kBlob})
    for (int tris : kTriangles)
      for (int cascades = 1; cascades <= 5; ++cascades) b->Args({shape, tris, cascades});
  b->Unit(benchmark::kMicrosecond);
}
void CgalSizes(benchmark::internal::Benchmark* b) {
  for (int shape : {kSphere, kTorus, kBlob})
    for (int tris : kTriangles)
      for (int cascades = 1; cascades <= 5; ++cascades) b->Args({shape, tris, cascades});
  b->Unit(benchmark::kMicrosecond);
}
void PieceSizes(benchmark::internal::Benchmark* b) {
  for (int tris : kTriangles)
    for (int cascades : {1, 3, 5}) b->Args({kSphere, tris, cascades});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Cut)->Apply(CutSizes);
BENCHMARK(BM_PartByPart)->Apply(CutSizes);
BENCHMARK(BM_CopyFloor)->Apply(CutSizes);
BENCHMARK(BM_CopyParts)->Apply(CutSizes);
BENCHMARK(BM_CutPieces)->Apply(PieceSizes);
BENCHMARK(BM_Cgal)->Apply(CgalSizes);

// Keeps each run's time per iteration for the ratios: with --benchmark_repetitions, the
// median of the repetitions (a loaded machine's outliers then move no ratio).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> runs;
  void ReportRuns(const std::vector<Run>& reported) override {
    for (auto& run : reported)
      if (run.run_type == Run::RT_Iteration) runs[run.run_name.str()].push_back(run.GetAdjustedCPUTime());
    ConsoleReporter::ReportRuns(reported);
  }
  double Median(const std::string& name) const {
    auto it = runs.find(name);
    if (it == runs.end() || it->second.empty()) return 0.0;
    std::vector<double> t = it->second;
    std::sort(t.begin(), t.end());
    const size_t k = t.size() / 2;
    return t.size() % 2 ? t[k] : (t[k - 1] + t[k]) / 2;
  }
};

// Each piece's volume against CGAL's exact clip of the same part: the largest difference as a
// share of the mesh's volume, and the pieces that came out inside-out.
void PrintVolumeAgreement() {
  std::printf("\n%-22s %8s %16s %10s %10s\n", "shape/tris/cascades", "pieces", "max |dV| / V", "sum dV / V",
              "negative");
  for (int shape : {kTorus, kBlob})
    for (int tris : kTriangles)
      for (int cascades : {1, 3, 5}) {
        Rig& r = RigFor(shape, tris);
        Random::InitState(kSeed);
        auto ours = Slice(shape, *r.mesh, r.slicer->StoredUvs(), cascades);
        Random::InitState(kSeed);
        auto theirs = CgalSlice(shape, *r.mesh, ToCgal(*r.mesh), cascades);
        const double total = PMP::volume(ToCgal(*r.mesh));
        double worst = 0, sum = 0;
        int pieces = 0, negative = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
          const double v = ours[i].Volume();
          const double exact = theirs[i].is_empty() ? 0.0 : CGAL::to_double(PMP::volume(theirs[i]));
          if (!ours[i].Triangles.empty()) ++pieces;
          if (v < 0) ++negative;
          worst = std::max(worst, std::fabs(v - exact) / total);
          sum += v;
        }
        std::printf("%-22s %8d %16.2e %10.2e %10d\n", Label(shape, tris, cascades).c_str(), pieces, worst,
                    (sum - total) / total, negative);
      }
}

// Parts whose surface is not closed two-manifold with its corners matched exactly, or whose
// volume is not positive; the worst cap against the section where one plane cut.
struct Closure {
  int parts = 0, bad = 0, empty = 0, smallCaps = 0;
  double capError = 0, volumeError = 0;
  void Add(const std::vector<slicing::MeshPart>& parts, const std::vector<Plane>& planes, double volume, double scale) {
    double sum = 0;
    for (const slicing::MeshPart& part : parts) {
      if (part.TriangleCount() == 0) continue;
      ++this->parts;
      const double v = part.Volume();
      if (slicekit::NonManifoldEdges(part.Vertices, part.Triangles) > 0) ++bad;
      if (!(v > 0)) ++empty;
      for (const Plane& plane : planes) {
        const std::vector<std::vector<int>> in = slicekit::InPlane(part, plane);
        for (float side : {1.0f, -1.0f})
          smallCaps += slicekit::SmallCapTriangles(part.Vertices, part.Normals, in, plane.normal * side, 1e-10 * scale);
      }
      sum += v;
    }
    volumeError = std::max(volumeError, std::fabs(sum - volume) / volume);
  }
};

// Each side's cap against the section of one plane: its area less the faces lying in the plane
// that face as it does, as a share of the section (of the mesh's size where there is none).
double CapError(const Mesh& mesh, const std::vector<slicing::MeshPart>& parts, const Plane& plane, double section) {
  double worst = 0;
  const double scale = mesh.GetBounds().extents.SqrMagnitude();
  for (size_t i = 0; i < 2 && i < parts.size(); ++i) {
    const Vector3 normal = i == 0 ? -plane.normal : plane.normal;
    const double cap =
        slicekit::CapArea(parts[i].Vertices, parts[i].Normals, slicekit::InPlane(parts[i], plane), normal) -
        slicekit::FacesInPlane(mesh, plane, normal);
    worst = std::max(worst, std::fabs(cap - section) / std::max(section, scale));
  }
  return worst;
}

void PrintClosure() {
  std::printf("\n%-44s %6s %10s %10s %10s %14s %14s\n", "cuts (1-4 passes)", "parts", "not closed", "no volume",
              "tiny caps", "cap - section", "sum dV / V");
  auto row = [](const std::string& name, const Closure& c, double cap) {
    std::printf("%-44s %6d %10d %10d %10d %14.2e %14.2e\n", name.c_str(), c.parts, c.bad, c.empty, c.smallCaps, cap,
                c.volumeError);
  };
  for (int shape : {kSphere, kTorus, kBlob})
    for (int tris : {1000, 10000}) {
      Rig& r = RigFor(shape, tris);
      const double volume = slicing::SourcePart(*r.mesh, r.slicer->StoredUvs()).Volume();
      const double scale = r.mesh->GetBounds().extents.SqrMagnitude();
      Closure c;
      double cap = 0;
      for (int cascades = 1; cascades <= 4; ++cascades) {
        Random::InitState(kSeed);
        std::vector<Plane> planes;
        const Bounds bounds = r.mesh->GetBounds();
        auto parts = slicing::Slice(Source(*r.mesh, r.slicer->StoredUvs()), cascades, [&] {
          planes.push_back(NextPlane(shape, bounds));
          return planes.back();
        });
        c.Add(parts, planes, volume, scale);
        if (cascades == 1) cap = CapError(*r.mesh, parts, planes[0], slicekit::SectionArea(*r.mesh, planes[0]));
      }
      row(std::string(kShapeNames[shape]) + "/" + std::to_string(tris), c, cap);
    }
  for (const slicekit::DegenerateCase& d : slicekit::DegenerateCases()) {
    const std::shared_ptr<Mesh> mesh = slicekit::Welded(*d.mesh);
    mesh->RecalculateBounds();
    const slicing::MeshPart source = slicing::SourcePart(*mesh, mesh->UV());
    const double volume = source.Volume(), scale = mesh->GetBounds().extents.SqrMagnitude();
    Closure c;
    double cap = 0;
    for (int cascades = 1; cascades <= 4; ++cascades) {
      std::vector<Plane> perCut;
      for (int pass = 0; pass < cascades; ++pass)
        for (int k = 0; k < (1 << pass); ++k) perCut.push_back(d.planes[static_cast<size_t>(pass)]);
      size_t next = 0;
      auto parts = slicing::Slice(source, cascades, [&] { return perCut[next++]; });
      c.Add(parts, std::vector<Plane>(d.planes.begin(), d.planes.begin() + cascades), volume, scale);
      if (cascades == 1 && d.section >= 0) cap = CapError(*mesh, parts, d.planes[0], d.section);
    }
    row(d.name, c, cap);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A warmed-up allocator, as in a running game: without this every large array is mapped
  // fresh and its pages faulted in on each iteration, which measures the kernel, not the cut.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  // --no_volumes leaves out the comparison with CGAL's exact clip (minutes under a profiler).
  bool volumes = true;
  Log::SetEcho(false, false);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no_volumes") == 0) volumes = false;
    int shape = 0, tris = 0, cascades = 0, count = 0;
    if (std::strncmp(argv[i], "--cuts=", 7) == 0) {
      char rest = 0;
      if (std::sscanf(argv[i], "--cuts=%d/%d/%d/%d%c", &shape, &tris, &cascades, &count, &rest) != 4 || shape < 0 ||
          shape > 2 || std::find(std::begin(kTriangles), std::end(kTriangles), tris) == std::end(kTriangles) ||
          cascades < 1 || cascades > 5 || count < 1) {
        std::fprintf(stderr,
                     "%s: wants --cuts=SHAPE/TRIANGLES/CASCADES/COUNT with SHAPE 0-2 (sphere, torus, blob), "
                     "TRIANGLES 1000, 10000 or 100000, CASCADES 1-5 and COUNT 1 or more\n",
                     argv[i]);
        return 2;
      }
      Rig& r = RigFor(shape, tris);
      size_t bytes = 0;
      slicekit::Checksum sum;
      for (int k = 0; k < count; ++k) {
        Random::InitState(kSeed);
        auto parts = Slice(shape, *r.mesh, r.slicer->StoredUvs(), cascades);
        bytes = OutputBytes(parts);
        if (k == 0) sum.Parts(parts);
      }
      std::printf("%d cuts, %zu bytes out each, checksum %016llx\n", count, bytes,
                  static_cast<unsigned long long>(sum.h));
      return 0;
    }
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-22s %14s %14s %14s %18s\n", "shape/tris/cascades", "Cgal / Cut", "Cut / Copy", "Cut / Parts",
              "PartByPart / Copy");
  for (int shape : {kSphere, kTorus, kBlob})
    for (int tris : kTriangles)
      for (int cascades = 1; cascades <= 5; ++cascades) {
        const std::string args = Args(shape, tris, cascades);
        auto get = [&](const char* name) { return reporter.Median(std::string(name) + args); };
        double cut = get("BM_Cut"), copy = get("BM_CopyFloor"), parts = get("BM_CopyParts"), cgal = get("BM_Cgal"),
               plain = get("BM_PartByPart");
        if (cut <= 0) continue;
        std::printf("%-22s %14s %14.2f %14.2f %18.2f\n", Label(shape, tris, cascades).c_str(),
                    cgal > 0 ? std::to_string(static_cast<int>(cgal / cut + 0.5)).c_str() : "-",
                    copy > 0 ? cut / copy : 0.0, parts > 0 ? cut / parts : 0.0, copy > 0 ? plain / copy : 0.0);
      }
  // The goals: the cut within 4 times the copy of its own output at 3 passes on 10k and 100k
  // triangles; a whole shatter of 10k triangles at 3 passes within 0.5 ms; at least 200 times
  // faster than the exact clip everywhere.
  std::printf("\n%-34s %10s %10s\n", "goal", "figure", "target");
  for (int shape : {kSphere, kTorus, kBlob})
    for (int tris : {10000, 100000}) {
      const std::string args = Args(shape, tris, 3);
      const double cut = reporter.Median("BM_Cut" + args), copy = reporter.Median("BM_CopyFloor" + args);
      if (cut > 0 && copy > 0)
        std::printf("%-34s %10.2f %10s\n", ("cut / copy floor " + Label(shape, tris, 3)).c_str(), cut / copy, "<= 4");
    }
  if (const double shatter = reporter.Median("BM_CutPieces/0/10000/3"); shatter > 0)
    std::printf("%-34s %10.3f %10s\n", "shatter sphere/10000/3 (ms)", shatter / 1000, "<= 0.5");
  double slowest = 0;
  std::string where;
  for (int shape : {kSphere, kTorus, kBlob})
    for (int tris : kTriangles)
      for (int cascades = 1; cascades <= 5; ++cascades) {
        const std::string args = Args(shape, tris, cascades);
        const double cut = reporter.Median("BM_Cut" + args), cgal = reporter.Median("BM_Cgal" + args);
        if (cut <= 0 || cgal <= 0) continue;
        if (where.empty() || cgal / cut < slowest) {
          slowest = cgal / cut;
          where = Label(shape, tris, cascades);
        }
      }
  if (!where.empty())
    std::printf("%-34s %10.0f %10s\n", ("least Cgal / Cut (" + where + ")").c_str(), slowest, ">= 200");
  PrintClosure();
  if (volumes) PrintVolumeAgreement();
  benchmark::Shutdown();
  return 0;
}
