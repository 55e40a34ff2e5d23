#include "slicing/MeshCut.h"

#include <cmath>

#include "platform/render/Mesh.h"
#include "slicing/MeshCutInternal.h"
#include "slicing/SectionCap.h"

namespace slicing {

void MeshPart::AddTriangle(int submesh, Vector3 v1, Vector3 v2, Vector3 v3, Vector3 n1, Vector3 n2, Vector3 n3,
                           Vector2 t1, Vector2 t2, Vector2 t3) {
  if (static_cast<size_t>(submesh) >= Triangles.size()) Triangles.resize(static_cast<size_t>(submesh) + 1);
  std::vector<int>& tris = Triangles[static_cast<size_t>(submesh)];
  const int k = static_cast<int>(Vertices.size());
  tris.push_back(k);
  tris.push_back(k + 1);
  tris.push_back(k + 2);
  Vertices.push_back(v1);
  Vertices.push_back(v2);
  Vertices.push_back(v3);
  Normals.push_back(n1);
  Normals.push_back(n2);
  Normals.push_back(n3);
  UV.push_back(t1);
  UV.push_back(t2);
  UV.push_back(t3);
}

bool MeshPart::HasArea(float minDoubleArea) const {
  float sum = 0;
  for (auto& list : Triangles)
    for (size_t j = 0; j + 2 < list.size(); j += 3) {
      const Vector3 a = Vertices[static_cast<size_t>(list[j])];
      sum +=
          Vector3::Cross(Vertices[static_cast<size_t>(list[j + 1])] - a, Vertices[static_cast<size_t>(list[j + 2])] - a)
              .Magnitude();
      if (sum > minDoubleArea) return true;
    }
  return false;
}

size_t MeshPart::TriangleCount() const {
  size_t n = 0;
  for (auto& list : Triangles) n += list.size() / 3;
  return n;
}

MeshPart SourcePart(const Mesh& mesh, const std::vector<Vector2>& uvs) {
  MeshPart p;
  p.Vertices = mesh.Vertices();
  p.Normals = mesh.Normals();
  p.UV = uvs;
  p.Normals.resize(p.Vertices.size());
  p.UV.resize(p.Vertices.size());
  p.Triangles.reserve(static_cast<size_t>(mesh.SubMeshCount()));
  for (int s = 0; s < mesh.SubMeshCount(); ++s) p.Triangles.push_back(mesh.GetTriangles(s));
  return p;
}

float EmptyDoubleArea(const Bounds& b) {
  const float scale = b.center.Magnitude() + b.extents.Magnitude();
  return (scale * 1e-6f) * (scale * 1e-6f);
}

namespace {

// The cutting loop's output: arrays sized exactly beforehand and filled in place, which
// spares every append its capacity check.
struct Writer {
  Vector3* vertices = nullptr;
  Vector3* normals = nullptr;
  Vector2* uvs = nullptr;
  int next = 0;                 // index of the next vertex
  std::vector<int*> triangles;  // write position per sub-mesh

  void Attach(MeshPart& part) {
    vertices = part.Vertices.data();
    normals = part.Normals.data();
    uvs = part.UV.data();
    triangles.resize(part.Triangles.size());
    for (size_t i = 0; i < part.Triangles.size(); ++i) triangles[i] = part.Triangles[i].data();
  }
  void Add(int submesh, Vector3 v1, Vector3 v2, Vector3 v3, Vector3 n1, Vector3 n2, Vector3 n3, Vector2 t1, Vector2 t2,
           Vector2 t3) {
    int*& tri = triangles[static_cast<size_t>(submesh)];
    tri[0] = next;
    tri[1] = next + 1;
    tri[2] = next + 2;
    tri += 3;
    const size_t k = static_cast<size_t>(next);
    vertices[k] = v1;
    vertices[k + 1] = v2;
    vertices[k + 2] = v3;
    normals[k] = n1;
    normals[k + 1] = n2;
    normals[k + 2] = n3;
    uvs[k] = t1;
    uvs[k + 1] = t2;
    uvs[k + 2] = t3;
    next += 3;
  }
};

}  // namespace

void Split(const MeshPart& original, const Plane& plane, MeshPart* positive, MeshPart* negative, CutScratch& scratch) {
  const Vector3 n = plane.normal;
  const float d = plane.distance;
  const Vector3* V = original.Vertices.data();
  const Vector3* N = original.Normals.data();
  const Vector2* T = original.UV.data();
  const size_t vertexCount = original.Vertices.size();
  scratch.distances.resize(vertexCount);
  float* dist = scratch.distances.data();
  float largest = 0;
  for (size_t v = 0; v < vertexCount; ++v) {
    float x = PlaneDistance(n, d, V[v]);
    dist[v] = x;
    float a = std::fabs(x);
    largest = a > largest ? a : largest;
  }
  // After a few passes many cut points crowd where earlier planes met, off the new plane by
  // rounding alone. Read within a few units of rounding, they lie on the plane (the negative
  // side): otherwise their noise would scatter slivers of no volume into parts that are empty
  // in truth.
  const float onPlane = largest * 1e-6f;
  bool anyBelow = false;
  for (size_t v = 0; v < vertexCount; ++v) {
    if (std::fabs(dist[v]) <= onPlane) dist[v] = 0;
    anyBelow |= dist[v] < 0;
  }

  // Side patterns, the cut segments, and the exact output sizes, so the arrays are filled
  // without reallocating.
  const size_t subMeshes = original.Triangles.size();
  const size_t triangleCount = original.TriangleCount();
  scratch.patterns.resize(triangleCount);
  unsigned char* pattern = scratch.patterns.data();
  std::vector<size_t>& counts = scratch.counts;  // per sub-mesh: positive, negative
  counts.assign(subMeshes * 2, 0);
  std::vector<CutSegment>& segments = scratch.segments;
  segments.clear();
  size_t totalPositive = 0, totalNegative = 0;
  {
    size_t t = 0;
    for (size_t i = 0; i < subMeshes; ++i) {
      const std::vector<int>& tris = original.Triangles[i];
      size_t pos = 0, neg = 0;
      for (size_t j = 0; j + 2 < tris.size(); j += 3, ++t) {
        const int i0 = tris[j], i1 = tris[j + 1], i2 = tris[j + 2];
        unsigned m = (dist[i0] > 0 ? 1u : 0u) | (dist[i1] > 0 ? 2u : 0u) | (dist[i2] > 0 ? 4u : 0u);
        pattern[t] = static_cast<unsigned char>(m);
        pos += kPatterns[m].positive;
        neg += kPatterns[m].negative;
        if (!kPatterns[m].straddles) continue;
        const int idx[3] = {i0, i1, i2};
        const int s = kPatterns[m].lone;
        const int a = idx[s], b = idx[kNextCorner[s]], c = idx[kLastCorner[s]];
        const Crossing p1 = Cross(V[a], N[a], T[a], dist[a], V[b], N[b], T[b], dist[b]);
        const Crossing p2 = Cross(V[a], N[a], T[a], dist[a], V[c], N[c], T[c], dist[c]);
        // The positive side's surface ends in p1 -> p2 where it keeps the lone corner, else
        // in p2 -> p1; its cap runs the other way.
        if (dist[a] > 0)
          segments.push_back({p2.position, p1.position, p2.uv, static_cast<int>(i)});
        else
          segments.push_back({p1.position, p2.position, p1.uv, static_cast<int>(i)});
      }
      counts[i * 2] = pos;
      counts[i * 2 + 1] = neg;
      totalPositive += pos;
      totalNegative += neg;
    }
  }
  // A side with nothing strictly on it while the other has something is a sheet lying in the
  // plane (a face the plane runs through): no part. Only the negative side can be one.
  if (negative && !anyBelow && totalPositive > 0) {
    *negative = MeshPart();
    negative = nullptr;
  }
  // Both sides share one cap, made facing out of the positive part and turned for the other.
  Cap& cap = scratch.cap;
  cap.Clear();
  if ((positive || negative) && !segments.empty()) BuildCap(segments, -n, cap, scratch.capScratch);
  for (int sub : cap.subMeshes) {
    const size_t i = static_cast<size_t>(sub);
    ++counts[i * 2];
    ++counts[i * 2 + 1];
    ++totalPositive;
    ++totalNegative;
  }

  Writer pos, neg;
  auto prepare = [&](MeshPart* part, size_t total, size_t which, Writer& w) {
    if (!part) return;
    part->Vertices.resize(total * 3);
    part->Normals.resize(total * 3);
    part->UV.resize(total * 3);
    size_t used = 0;
    for (size_t i = 0; i < subMeshes; ++i)
      if (counts[i * 2 + which]) used = i + 1;
    part->Triangles.resize(used);
    for (size_t i = 0; i < used; ++i) part->Triangles[i].resize(counts[i * 2 + which] * 3);
    w.Attach(*part);
  };
  prepare(positive, totalPositive, 0, pos);
  prepare(negative, totalNegative, 1, neg);

  size_t t = 0;
  for (size_t i = 0; i < subMeshes; ++i) {
    const std::vector<int>& tris = original.Triangles[i];
    const int sub = static_cast<int>(i);
    const bool wantPos = positive && counts[i * 2], wantNeg = negative && counts[i * 2 + 1];
    if (!wantPos && !wantNeg) {
      t += tris.size() / 3;
      continue;
    }
    for (size_t j = 0; j + 2 < tris.size(); j += 3, ++t) {
      const unsigned m = pattern[t];
      const int i0 = tris[j], i1 = tris[j + 1], i2 = tris[j + 2];
      if (m == 7 || m == 0) {
        if (m == 7 ? wantPos : wantNeg)
          (m == 7 ? pos : neg).Add(sub, V[i0], V[i1], V[i2], N[i0], N[i1], N[i2], T[i0], T[i1], T[i2]);
        continue;
      }
      // The vertex alone on its side, then the other two in winding order.
      const int s = kPatterns[m].lone;
      const int idx[3] = {i0, i1, i2};
      const int a = idx[s], b = idx[kNextCorner[s]], c = idx[kLastCorner[s]];
      const Crossing p1 = Cross(V[a], N[a], T[a], dist[a], V[b], N[b], T[b], dist[b]);
      const Crossing p2 = Cross(V[a], N[a], T[a], dist[a], V[c], N[c], T[c], dist[c]);
      const bool loneIsPositive = dist[a] > 0;
      auto emit = [&](Writer& out, bool keepsLone) {
        if (keepsLone) {
          out.Add(sub, V[a], p1.position, p2.position, N[a], p1.normal, p2.normal, T[a], p1.uv, p2.uv);
        } else {
          out.Add(sub, p1.position, V[b], V[c], p1.normal, N[b], N[c], p1.uv, T[b], T[c]);
          out.Add(sub, p1.position, V[c], p2.position, p1.normal, N[c], p2.normal, p1.uv, T[c], p2.uv);
        }
      };
      if (wantPos) emit(pos, loneIsPositive);
      if (wantNeg) emit(neg, !loneIsPositive);
    }
  }
  // The caps close each sub-mesh's list, with the cap normal at every corner.
  const Vector3 posCap = -n, negCap = n;
  for (size_t k = 0; k < cap.TriangleCount(); ++k) {
    const int sub = cap.subMeshes[k];
    const Cap::Point& a = cap.points[static_cast<size_t>(cap.corners[k * 3])];
    const Cap::Point& b = cap.points[static_cast<size_t>(cap.corners[k * 3 + 1])];
    const Cap::Point& c = cap.points[static_cast<size_t>(cap.corners[k * 3 + 2])];
    if (positive) pos.Add(sub, a.position, b.position, c.position, posCap, posCap, posCap, a.uv, b.uv, c.uv);
    if (negative) neg.Add(sub, a.position, c.position, b.position, negCap, negCap, negCap, a.uv, c.uv, b.uv);
  }
}

MeshPart CutSide(const MeshPart& source, const Plane& plane, bool left) {
  MeshPart r;
  CutScratch scratch;
  Split(source, plane, left ? &r : nullptr, left ? nullptr : &r, scratch);
  return r;
}

std::vector<MeshPart> SlicePartByPart(MeshPart source, int cascades, const std::function<Plane()>& nextPlane) {
  std::vector<MeshPart> current;
  current.push_back(std::move(source));
  std::vector<MeshPart> next;
  CutScratch scratch;
  for (int pass = 0; pass < cascades; ++pass) {
    next.reserve(current.size() * 2);
    for (auto& part : current) {
      const Plane plane = nextPlane();
      next.emplace_back();
      next.emplace_back();
      Split(part, plane, &next[next.size() - 2], &next.back(), scratch);
    }
    current.swap(next);
    next.clear();
  }
  return current;
}

}  // namespace slicing
