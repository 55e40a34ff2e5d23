// The mesh slicer against its peers, on the same meshes and the same planes:
//   Cut         the cutting alone (the parts' arrays);
//   CutPieces   a whole CutMesh made physical: cutting, piece objects with mesh and
//               renderer, and each piece's body and convex hull brought into the world;
//   Cgal        CGAL's plane clipping with closed cuts, both sides of every plane;
//   CopyFloor   copying as many bytes as the cut writes out (the memory floor).
// Ratios are printed after the run: Cgal / Cut, Cut / CopyFloor. The planes come from the
// shared generator with a fixed seed, so every contender cuts the same way.
//
// Needs libcgal-dev (apt-get install libcgal-dev); built with -DGAME_BENCH=ON.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "slicing/MeshCut.h"
#include "slicing/MeshDestroy.h"

namespace {

// The cut as the slicer makes it: planes through the mesh's origin from the shared generator.
std::vector<slicing::MeshPart> Slice(const Mesh& mesh, const std::vector<Vector2>& uvs, int cascades) {
  return slicing::Slice(slicing::SourcePart(mesh, uvs), cascades, [] {
    Plane p;
    p.normal = Random::OnUnitSphere();
    p.distance = 0;
    return p;
  });
}

constexpr uint64_t kSeed = 20240607;

// A closed sphere of 2 * segments * (rings - 1) triangles, facing out.
std::shared_ptr<Mesh> Sphere(int rings, int segments) {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  v.push_back({0, 1, 0});
  for (int r = 1; r < rings; ++r) {
    float theta = Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s < segments; ++s) {
      float phi = 2 * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
      v.push_back({std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
    }
  }
  v.push_back({0, -1, 0});
  for (auto& p : v) {
    n.push_back(p);
    uv.push_back({p.x * 0.5f + 0.5f, p.y * 0.5f + 0.5f});
  }
  const int bottom = static_cast<int>(v.size()) - 1;
  auto ring = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
  std::vector<int> t;
  auto tri = [&](int a, int b, int c) {
    // Wound so that cross(b - a, c - a) points out.
    t.push_back(a);
    t.push_back(c);
    t.push_back(b);
  };
  for (int s = 0; s < segments; ++s) tri(0, ring(1, s), ring(1, s + 1));
  for (int r = 1; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      tri(ring(r, s), ring(r + 1, s), ring(r + 1, s + 1));
      tri(ring(r, s), ring(r + 1, s + 1), ring(r, s + 1));
    }
  for (int s = 0; s < segments; ++s) tri(bottom, ring(rings - 1, s + 1), ring(rings - 1, s));
  auto m = std::make_shared<Mesh>();
  m->SetVertices(std::move(v));
  m->SetNormals(std::move(n));
  m->SetUV(std::move(uv));
  m->SetTriangles(std::move(t), 0);
  return m;
}

std::shared_ptr<Mesh> SphereOf(int triangles) {
  switch (triangles) {
    case 1000:
      return Sphere(17, 32);  // 1,024
    case 10000:
      return Sphere(51, 100);  // 10,000
    default:
      return Sphere(159, 316);  // 99,856
  }
}

// One headless engine with one slicer, made once per mesh size.
struct Rig {
  std::unique_ptr<Engine> engine;
  std::shared_ptr<Mesh> mesh;
  MeshDestroy* slicer = nullptr;
};
Rig& RigFor(int triangles) {
  static std::map<int, Rig> rigs;
  Rig& r = rigs[triangles];
  if (!r.engine) {
    if (Engine::HasCurrent()) {
      // Engines are one at a time: drop the rigs of other sizes.
      for (auto& [k, other] : rigs)
        if (other.engine) {
          other.engine.reset();
          other.slicer = nullptr;
        }
    }
    r.engine = std::make_unique<Engine>(EngineOptions{.seed = kSeed});
    Scene* s = r.engine->Scenes().CreateScene("Bench");
    r.engine->Scenes().SetActiveScene(s);
    r.mesh = SphereOf(triangles);
    auto* o = SceneObject::Create("Sphere");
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
  Rig& r = RigFor(static_cast<int>(state.range(0)));
  const int cascades = static_cast<int>(state.range(1));
  size_t bytes = 0;
  for (auto _ : state) {
    Random::InitState(kSeed);
    auto parts = Slice(*r.mesh, r.slicer->StoredUvs(), cascades);
    bytes = OutputBytes(parts);
    benchmark::DoNotOptimize(parts.data());
  }
  state.counters["out_bytes"] = static_cast<double>(bytes);
}

void BM_CutPieces(benchmark::State& state) {
  Rig& r = RigFor(static_cast<int>(state.range(0)));
  r.slicer->SetCascades(static_cast<int>(state.range(1)));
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

void BM_Cgal(benchmark::State& state) {
  Rig& r = RigFor(static_cast<int>(state.range(0)));
  const int cascades = static_cast<int>(state.range(1));
  const SurfaceMesh source = ToCgal(*r.mesh);
  namespace PMP = CGAL::Polygon_mesh_processing;
  size_t faces = 0;
  for (auto _ : state) {
    Random::InitState(kSeed);
    std::vector<SurfaceMesh> current{source}, next;
    for (int pass = 0; pass < cascades; ++pass) {
      for (auto& part : current) {
        Vector3 n = Random::OnUnitSphere();
        // Ours keeps n.x > 0 first; CGAL keeps the negative side of its plane.
        SurfaceMesh positive = part, negative = part;
        if (!positive.is_empty())
          PMP::clip(positive, Kernel::Plane_3(-n.x, -n.y, -n.z, 0), CGAL::parameters::clip_volume(true));
        if (!negative.is_empty())
          PMP::clip(negative, Kernel::Plane_3(n.x, n.y, n.z, 0), CGAL::parameters::clip_volume(true));
        next.push_back(std::move(positive));
        next.push_back(std::move(negative));
      }
      current.swap(next);
      next.clear();
    }
    faces = 0;
    for (auto& m : current) faces += m.number_of_faces();
    benchmark::DoNotOptimize(current.data());
  }
  state.counters["faces"] = static_cast<double>(faces);
}

void BM_CopyFloor(benchmark::State& state) {
  Rig& r = RigFor(static_cast<int>(state.range(0)));
  Random::InitState(kSeed);
  const size_t bytes = OutputBytes(Slice(*r.mesh, r.slicer->StoredUvs(), static_cast<int>(state.range(1))));
  std::vector<char> src(bytes, 1), dst;
  for (auto _ : state) {
    // A fresh destination each time, as the cut allocates its output.
    dst = std::vector<char>(src.begin(), src.end());
    benchmark::DoNotOptimize(dst.data());
  }
  state.counters["out_bytes"] = static_cast<double>(bytes);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int tris : {1000, 10000, 100000})
    for (int cascades : {1, 3, 5}) b->Args({tris, cascades});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Cut)->Apply(Sizes);
BENCHMARK(BM_CopyFloor)->Apply(Sizes);
BENCHMARK(BM_CutPieces)->Apply(Sizes);
BENCHMARK(BM_Cgal)->Apply(Sizes);

// Keeps each run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& run : runs)
      if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A warmed-up allocator, as in a running game: without this every large array is mapped
  // fresh and its pages faulted in on each iteration, which measures the kernel, not the cut.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  Log::SetEcho(false, false);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-16s %14s %14s\n", "tris/cascades", "Cgal / Cut", "Cut / Copy");
  for (int tris : {1000, 10000, 100000})
    for (int cascades : {1, 3, 5}) {
      std::string args = "/" + std::to_string(tris) + "/" + std::to_string(cascades);
      auto get = [&](const char* name) {
        auto it = reporter.times.find(std::string(name) + args);
        return it == reporter.times.end() ? 0.0 : it->second;
      };
      double cut = get("BM_Cut"), copy = get("BM_CopyFloor"), cgal = get("BM_Cgal");
      if (cut <= 0) continue;
      std::printf("%-16s %14.1f %14.2f\n", args.c_str() + 1, cgal > 0 ? cgal / cut : 0.0, copy > 0 ? cut / copy : 0.0);
    }
  benchmark::Shutdown();
  return 0;
}
