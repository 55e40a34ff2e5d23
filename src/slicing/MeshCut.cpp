#include "slicing/MeshCut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "platform/core/Assert.h"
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

double MeshPart::Volume() const {
  double sum = 0;
  for (auto& list : Triangles)
    for (size_t j = 0; j + 2 < list.size(); j += 3) {
      const Vector3 a = Vertices[static_cast<size_t>(list[j])], b = Vertices[static_cast<size_t>(list[j + 1])],
                    c = Vertices[static_cast<size_t>(list[j + 2])];
      sum += static_cast<double>(a.x) * (static_cast<double>(b.y) * c.z - static_cast<double>(b.z) * c.y) +
             static_cast<double>(a.y) * (static_cast<double>(b.z) * c.x - static_cast<double>(b.x) * c.z) +
             static_cast<double>(a.z) * (static_cast<double>(b.x) * c.y - static_cast<double>(b.y) * c.x);
    }
  return sum / 6;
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

void VertexWelder::Begin(size_t expected) {
  size_t size = 64;
  while (size < expected * 2) size *= 2;
  if (_slots.size() < size || _slots.size() > size * 8) {
    _slots.assign(size, 0);
  } else if (_used) {
    std::fill(_slots.begin(), _slots.end(), 0);
  }
  _used = 0;
}

namespace {
// The eight numbers of a vertex, -0 folded into +0 (a cap's turned normal has -0 where the
// surface beside it has +0).
void VertexBits(Vector3 p, Vector3 n, Vector2 uv, float f[8]) {
  const float g[8] = {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y};
  for (int i = 0; i < 8; ++i) f[i] = g[i] + 0.0f;
}
}  // namespace

bool VertexWelder::Alike(Vector3 p, Vector3 n, Vector2 uv, Vector3 q, Vector3 m, Vector2 t) {
  float f[8], g[8];
  VertexBits(p, n, uv, f);
  VertexBits(q, m, t, g);
  return std::memcmp(f, g, sizeof f) == 0;
}

size_t VertexWelder::Hash(Vector3 p, Vector3 n, Vector2 uv) {
  float f[8];
  VertexBits(p, n, uv, f);
  uint32_t bits[8];
  std::memcpy(bits, f, sizeof bits);
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (uint32_t b : bits) h = (h ^ b) * 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(h ^ (h >> 31));
}

int VertexWelder::Find(MeshPart& part, Vector3 p, Vector3 n, Vector2 uv) {
  GAME_ASSERT(!_slots.empty(), "a welder begins a sub-mesh before it finds vertices");
  if (2 * (_used + 1) > _slots.size()) {
    // Grown: every vertex of the sub-mesh so far goes back in.
    std::vector<int> old;
    old.swap(_slots);
    _slots.assign(old.size() * 2, 0);
    for (int k : old)
      if (k) {
        const size_t i = static_cast<size_t>(k - 1);
        size_t at = Hash(part.Vertices[i], part.Normals[i], part.UV[i]) & (_slots.size() - 1);
        while (_slots[at]) at = (at + 1) & (_slots.size() - 1);
        _slots[at] = k;
      }
  }
  const size_t mask = _slots.size() - 1;
  for (size_t at = Hash(p, n, uv) & mask;; at = (at + 1) & mask) {
    const int k = _slots[at];
    if (!k) {
      _slots[at] = static_cast<int>(part.Vertices.size()) + 1;
      ++_used;
      part.Vertices.push_back(p);
      part.Normals.push_back(n);
      part.UV.push_back(uv);
      return static_cast<int>(part.Vertices.size()) - 1;
    }
    const size_t i = static_cast<size_t>(k - 1);
    if (Alike(p, n, uv, part.Vertices[i], part.Normals[i], part.UV[i])) return static_cast<int>(i);
  }
}

bool TwinFree(const MeshPart& part) {
  MeshPart copy;
  VertexWelder welder;
  welder.Begin(part.Vertices.size());
  const size_t normals = part.Normals.size(), uvs = part.UV.size();
  for (size_t i = 0; i < part.Vertices.size(); ++i)
    if (welder.Find(copy, part.Vertices[i], i < normals ? part.Normals[i] : Vector3(),
                    i < uvs ? part.UV[i] : Vector2()) != static_cast<int>(i))
      return false;
  return true;
}

float EmptyDoubleArea(const Bounds& b) {
  const float scale = b.center.Magnitude() + b.extents.Magnitude();
  return (scale * 1e-6f) * (scale * 1e-6f);
}

namespace {

// A corner of an output triangle.
struct Corner {
  Vector3 p, n;
  Vector2 uv;
};

// The cutting loop's output: arrays sized exactly beforehand and filled in place, which
// spares every append its capacity check; the corners are made one vertex each, and shared
// once all are written.
struct Writer {
  Vector3* vertices = nullptr;
  Vector3* normals = nullptr;
  Vector2* uvs = nullptr;
  int next = 0;                 // index of the next corner
  std::vector<int*> triangles;  // write position per sub-mesh

  void Attach(MeshPart& part) {
    vertices = part.Vertices.data();
    normals = part.Normals.data();
    uvs = part.UV.data();
    triangles.resize(part.Triangles.size());
    for (size_t i = 0; i < part.Triangles.size(); ++i) triangles[i] = part.Triangles[i].data();
  }
  void Add(int submesh, const Corner& a, const Corner& b, const Corner& c) {
    int*& tri = triangles[static_cast<size_t>(submesh)];
    tri[0] = next;
    tri[1] = next + 1;
    tri[2] = next + 2;
    tri += 3;
    Put(static_cast<size_t>(next), a);
    Put(static_cast<size_t>(next) + 1, b);
    Put(static_cast<size_t>(next) + 2, c);
    next += 3;
  }
  void Put(size_t at, const Corner& x) {
    vertices[at] = x.p;
    normals[at] = x.n;
    uvs[at] = x.uv;
  }
};

// The corners written one by one made an indexed part.
void Weld(MeshPart& part, VertexWelder& welder) {
  MeshPart out;
  out.Vertices.reserve(part.Vertices.size() / 3 + 16);
  out.Normals.reserve(part.Vertices.size() / 3 + 16);
  out.UV.reserve(part.Vertices.size() / 3 + 16);
  for (std::vector<int>& list : part.Triangles) {
    welder.Begin(list.size());
    for (int& corner : list) {
      const size_t c = static_cast<size_t>(corner);
      corner = welder.Find(out, part.Vertices[c], part.Normals[c], part.UV[c]);
    }
  }
  part.Vertices.swap(out.Vertices);
  part.Normals.swap(out.Normals);
  part.UV.swap(out.UV);
}

// How a triangle meets the plane, from its corners' sides: strictly above, strictly below or
// on it (within rounding).
enum Kind : unsigned char {
  kBelow = 0,          // whole to the negative side
  kAbove = 1,          // whole to the positive side
  kCrossed = 2,        // a corner alone on its side: one piece there, two on the other
  kThroughCorner = 3,  // a corner on the plane, the other two on either side: one piece a side
  kNowhere = 4,        // in the plane with no area and no facing: left out
};

// A triangle with all three corners on the plane is surface of the side it faces away from:
// facing down (against the normal), the solid lies above it; kBelow or kAbove. One of no area
// (a sliver laid on a face) faces as its corners' normals say; facing nowhere, it covers
// nothing and is left out (kNowhere).
unsigned char InPlaneKind(Vector3 a, Vector3 b, Vector3 c, Vector3 na, Vector3 nb, Vector3 nc, Vector3 n) {
  const Vector3 ab = b - a, ac = c - a, face = Vector3::Cross(ab, ac);
  // Of no area to rounding: its corners in line, within a millionth of its size.
  const bool noArea = face.Magnitude() <= 1e-6f * (ab.SqrMagnitude() + ac.SqrMagnitude());
  const float facing = noArea ? Vector3::Dot(na + nb + nc, n) : Vector3::Dot(face, n);
  return facing < 0 ? kAbove : (facing > 0 ? kBelow : kNowhere);
}

// Drops the segments that come in exact opposite pairs: the two surfaces they end meet there,
// so there is nothing to cap. The segments left keep their order, and `alongside` (if given)
// keeps its entries in step with them.
void DropOppositePairs(std::vector<CutSegment>& segments, std::vector<int>* alongside) {
  auto key = [&](size_t i) {
    const CutSegment& s = segments[i];
    const bool forward = std::make_tuple(s.from.x, s.from.y, s.from.z) < std::make_tuple(s.to.x, s.to.y, s.to.z);
    const Vector3 lo = forward ? s.from : s.to, hi = forward ? s.to : s.from;
    return std::make_tuple(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
  };
  std::vector<size_t> order(segments.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const auto ka = key(a), kb = key(b);
    return ka != kb ? ka < kb : a < b;
  });
  std::vector<unsigned char> drop(segments.size(), 0);
  for (size_t g = 0; g < order.size();) {
    size_t e = g + 1;
    while (e < order.size() && key(order[e]) == key(order[g])) ++e;
    for (size_t a = g; a < e; ++a) {
      if (drop[order[a]]) continue;
      for (size_t b = a + 1; b < e; ++b)
        if (!drop[order[b]] && segments[order[a]].from.ExactlyEquals(segments[order[b]].to)) {
          drop[order[a]] = drop[order[b]] = 1;
          break;
        }
    }
    g = e;
  }
  size_t kept = 0;
  for (size_t i = 0; i < segments.size(); ++i)
    if (!drop[i]) {
      if (alongside) (*alongside)[kept] = (*alongside)[i];
      segments[kept++] = segments[i];
    }
  segments.resize(kept);
  if (alongside) alongside->resize(kept);
}

// Where a whole triangle's edge lying in the plane passes through the end of another of its
// side's cap segments: a corner the triangle across that point (of an earlier cap) has and it
// does not. Split there, the side's surface meets itself exactly instead of leaving a sliver
// for the cap to fill with triangles of no area.
struct EdgePoint {
  size_t triangle;  // numbered over all sub-meshes
  int corner;       // the edge runs from this corner to the next
  float t;          // along the edge
  Vector3 position;
  bool operator<(const EdgePoint& o) const {
    return triangle != o.triangle ? triangle < o.triangle : (corner != o.corner ? corner < o.corner : t < o.t);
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
  GAME_ASSERT(original.Normals.size() >= vertexCount && original.UV.size() >= vertexCount,
              "every vertex of a part to split has a normal and a texture coordinate");
  GAME_ASSERT(&original != positive && &original != negative && (!positive || positive != negative),
              "a split writes its two sides to two parts apart from its source");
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
  // rounding alone. Read within a few units of rounding, they lie on the plane: otherwise
  // their noise would scatter slivers of no volume into parts that are empty in truth.
  const float onPlane = largest * 1e-6f;
  for (size_t v = 0; v < vertexCount; ++v)
    if (std::fabs(dist[v]) <= onPlane) dist[v] = 0;

  // Each triangle's kind, the cut segments, and the exact output sizes, so the arrays are
  // filled without reallocating.
  const size_t subMeshes = original.Triangles.size();
  const size_t triangleCount = original.TriangleCount();
  scratch.patterns.resize(triangleCount);
  unsigned char* pattern = scratch.patterns.data();
  std::vector<size_t>& counts = scratch.counts;  // per sub-mesh: positive, negative
  counts.assign(subMeshes * 2, 0);
  std::vector<CutSegment>& segments = scratch.segments;
  segments.clear();
  std::vector<Vector2>& uvTo = scratch.uvTo;
  uvTo.clear();
  std::vector<std::pair<size_t, int>>& inPlane = scratch.inPlane;
  inPlane.clear();
  std::vector<size_t> firstOf(subMeshes + 1, 0);  // each sub-mesh's first triangle
  size_t totalPositive = 0, totalNegative = 0;
  {
    size_t t = 0;
    for (size_t i = 0; i < subMeshes; ++i) {
      firstOf[i] = t;
      const std::vector<int>& tris = original.Triangles[i];
      const int sub = static_cast<int>(i);
      size_t pos = 0, neg = 0;
      for (size_t j = 0; j + 2 < tris.size(); j += 3, ++t) {
        const int idx[3] = {tris[j], tris[j + 1], tris[j + 2]};
        GAME_ASSERT(static_cast<size_t>(static_cast<unsigned>(idx[0])) < vertexCount &&
                        static_cast<size_t>(static_cast<unsigned>(idx[1])) < vertexCount &&
                        static_cast<size_t>(static_cast<unsigned>(idx[2])) < vertexCount,
                    "every corner of a part to split names one of its vertices");
        const float d0 = dist[idx[0]], d1 = dist[idx[1]], d2 = dist[idx[2]];
        // A distance that is not a number counts as below, as it always has.
        const unsigned above = (d0 > 0 ? 1u : 0u) | (d1 > 0 ? 2u : 0u) | (d2 > 0 ? 4u : 0u);
        const unsigned on = (d0 == 0 ? 1u : 0u) | (d1 == 0 ? 2u : 0u) | (d2 == 0 ? 4u : 0u);
        const unsigned below = 7u & ~(above | on);
        unsigned char kind;
        if (!below)
          kind = above ? static_cast<unsigned char>(kAbove)
                       : InPlaneKind(V[idx[0]], V[idx[1]], V[idx[2]], N[idx[0]], N[idx[1]], N[idx[2]], n);
        else if (!above)
          kind = kBelow;
        else
          kind = on ? kThroughCorner : kCrossed;
        pattern[t] = static_cast<unsigned char>(kind << 3 | above);
        if (kind == kNowhere) continue;
        if (kind == kBelow || kind == kAbove) {
          ++(kind == kAbove ? pos : neg);
          for (int s = 0; s < 3; ++s)
            if (((on >> s) & 1u) && ((on >> kNextCorner[s]) & 1u)) inPlane.push_back({t, kind == kAbove ? s : s + 3});
          continue;
        }
        if (kind == kThroughCorner) {
          ++pos;
          ++neg;
          // The corner on the plane, then the others in winding order; the crossing on the
          // edge between them.
          const int s = (on & 1u) ? 0 : ((on & 2u) ? 1 : 2);
          const int z = idx[s], u = idx[kNextCorner[s]], w = idx[kLastCorner[s]];
          const Crossing x = Cross(V[u], N[u], T[u], dist[u], V[w], N[w], T[w], dist[w]);
          if (dist[u] > 0) {
            segments.push_back({V[z], x.position, T[z], sub});
            uvTo.push_back(x.uv);
          } else {
            segments.push_back({x.position, V[z], x.uv, sub});
            uvTo.push_back(T[z]);
          }
          continue;
        }
        const unsigned m = above;
        pos += kPatterns[m].positive;
        neg += kPatterns[m].negative;
        const int s = kPatterns[m].lone;
        const int a = idx[s], b = idx[kNextCorner[s]], c = idx[kLastCorner[s]];
        const Crossing p1 = Cross(V[a], N[a], T[a], dist[a], V[b], N[b], T[b], dist[b]);
        const Crossing p2 = Cross(V[a], N[a], T[a], dist[a], V[c], N[c], T[c], dist[c]);
        // The positive side's surface ends in p1 -> p2 where it keeps the lone corner, else
        // in p2 -> p1; its cap runs the other way.
        if (dist[a] > 0) {
          segments.push_back({p2.position, p1.position, p2.uv, sub});
          uvTo.push_back(p1.uv);
        } else {
          segments.push_back({p1.position, p2.position, p1.uv, sub});
          uvTo.push_back(p2.uv);
        }
      }
      counts[i * 2] = pos;
      counts[i * 2 + 1] = neg;
      totalPositive += pos;
      totalNegative += neg;
    }
    firstOf[subMeshes] = t;
  }
  auto corners = [&](size_t t, int idx[3]) {
    const size_t i = static_cast<size_t>(std::upper_bound(firstOf.begin(), firstOf.end(), t) - firstOf.begin()) - 1;
    const int* c = original.Triangles[i].data() + (t - firstOf[i]) * 3;
    idx[0] = c[0], idx[1] = c[1], idx[2] = c[2];
    return static_cast<int>(i);
  };

  // Where no edge lies in the plane, both sides share one cap, made facing out of the positive
  // part and turned for the other. Edges in the plane bound one side's cap and not the other's
  // (the triangle across them is on the same side, or the cap ends there): each side then
  // gathers its own segments and gets its own cap.
  Cap& cap = scratch.cap;
  Cap& negativeCap = scratch.negativeCap;
  cap.Clear();
  negativeCap.Clear();
  const bool shared = inPlane.empty();
  std::vector<EdgePoint> edgePoints;
  if (shared) {
    if ((positive || negative) && !segments.empty()) BuildCap(segments, -n, cap, scratch.capScratch);
  } else {
    for (int side = 0; side < 2; ++side) {
      if (!(side == 0 ? positive : negative)) continue;
      // The side's segments as its cap runs, facing out of it: the crossings, turned for the
      // negative side, then its edges in the plane against their triangles' winding.
      std::vector<CutSegment> own;
      std::vector<int> edgeOf;  // per segment, its edge in `inPlane`, or -1 for a crossing
      own.reserve(segments.size() + inPlane.size());
      for (size_t k = 0; k < segments.size(); ++k) {
        const CutSegment& g = segments[k];
        own.push_back(side == 0 ? g : CutSegment{g.to, g.from, uvTo[k], g.subMesh});
        edgeOf.push_back(-1);
      }
      for (size_t k = 0; k < inPlane.size(); ++k) {
        const auto& [t, corner] = inPlane[k];
        if ((corner >= 3) != (side == 1)) continue;
        int idx[3];
        const int sub = corners(t, idx);
        const int s = corner % 3, a = idx[s], b = idx[kNextCorner[s]];
        own.push_back({V[b], V[a], T[b], sub});
        edgeOf.push_back(static_cast<int>(k));
      }
      // Inside a face lying in the plane, its triangles' edges pair up: dropped first, so that
      // only the region's outline is searched below (a large flat mesh has many).
      DropOppositePairs(own, &edgeOf);
      // Ends of the other segments lying inside an edge in the plane split that edge.
      const size_t kept = own.size();
      std::vector<EdgePoint> found;
      for (size_t k = 0; k < kept; ++k) {
        if (edgeOf[k] < 0) continue;
        const auto& [t, corner] = inPlane[static_cast<size_t>(edgeOf[k])];
        const Vector3 a = own[k].to, b = own[k].from;  // the triangle's edge runs a -> b
        const Vector3 ab = b - a;
        const float length2 = ab.SqrMagnitude();
        if (!(length2 > 0)) continue;
        // A triangle of no area has nothing to split: its points in line are its own.
        int idx[3];
        corners(t, idx);
        if (Vector3::Cross(V[idx[1]] - V[idx[0]], V[idx[2]] - V[idx[0]]).SqrMagnitude() == 0) continue;
        const float near = onPlane + 1e-6f * std::sqrt(length2);
        found.clear();
        for (size_t o = 0; o < kept; ++o) {
          if (o == k) continue;
          for (const Vector3& q : {own[o].from, own[o].to}) {
            if (q.ExactlyEquals(a) || q.ExactlyEquals(b) || q.ExactlyEquals(V[idx[kLastCorner[corner % 3]]])) continue;
            const float along = Vector3::Dot(q - a, ab) / length2;
            if (!(along > 0 && along < 1)) continue;
            if ((a + ab * along - q).Magnitude() > near) continue;
            found.push_back({t, corner % 3, along, q});
          }
        }
        if (found.empty()) continue;
        std::sort(found.begin(), found.end());
        found.erase(
            std::unique(found.begin(), found.end(),
                        [](const EdgePoint& x, const EdgePoint& y) { return x.position.ExactlyEquals(y.position); }),
            found.end());
        // The edge's segment becomes one per stretch between the points, from b back to a.
        const int s = corner % 3, ia = idx[s], ib = idx[kNextCorner[s]];
        const int sub = own[k].subMesh;
        Vector3 from = b;
        Vector2 uvFrom = T[ib];
        for (size_t f = found.size(); f-- > 0;) {
          const Vector2 uv(T[ia].x + (T[ib].x - T[ia].x) * found[f].t, T[ia].y + (T[ib].y - T[ia].y) * found[f].t);
          if (from.ExactlyEquals(b))
            own[k] = {from, found[f].position, uvFrom, sub};
          else
            own.push_back({from, found[f].position, uvFrom, sub});
          from = found[f].position;
          uvFrom = uv;
        }
        own.push_back({from, a, uvFrom, sub});
        edgePoints.insert(edgePoints.end(), found.begin(), found.end());
      }
      DropOppositePairs(own, nullptr);
      // A face lying in the plane on its own (an open mesh) leaves a loop turned against the
      // cap round it: a hole in nothing, which gets no cap.
      if (!own.empty()) BuildCap(own, side == 0 ? -n : n, side == 0 ? cap : negativeCap, scratch.capScratch, false);
    }
    std::sort(edgePoints.begin(), edgePoints.end());
  }
  // A triangle with points on its edges is a fan over them: from the corner across where one
  // edge has them, else from its middle.
  auto fanSize = [&](size_t first, size_t end) {
    return end - first + 3 - 2 + (edgePoints[first].corner == edgePoints[end - 1].corner ? 0 : 2);
  };
  for (size_t f = 0; f < edgePoints.size();) {
    size_t e = f;
    while (e < edgePoints.size() && edgePoints[e].triangle == edgePoints[f].triangle) ++e;
    int idx[3];
    const size_t i = static_cast<size_t>(corners(edgePoints[f].triangle, idx));
    const size_t extra = fanSize(f, e) - 1;
    const bool above = (pattern[edgePoints[f].triangle] >> 3) == kAbove;
    counts[i * 2 + (above ? 0 : 1)] += extra;
    (above ? totalPositive : totalNegative) += extra;
    f = e;
  }
  for (int sub : cap.subMeshes) {
    const size_t i = static_cast<size_t>(sub);
    ++counts[i * 2];
    ++totalPositive;
    if (shared) {
      ++counts[i * 2 + 1];
      ++totalNegative;
    }
  }
  for (int sub : negativeCap.subMeshes) {
    ++counts[static_cast<size_t>(sub) * 2 + 1];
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
  auto source = [&](int i) { return Corner{V[i], N[i], T[i]}; };
  auto crossing = [](const Crossing& x) { return Corner{x.position, x.normal, x.uv}; };
  prepare(positive, totalPositive, 0, pos);
  prepare(negative, totalNegative, 1, neg);

  size_t t = 0, nextPoint = 0;
  for (size_t i = 0; i < subMeshes; ++i) {
    const std::vector<int>& tris = original.Triangles[i];
    const int sub = static_cast<int>(i);
    const bool wantPos = positive && counts[i * 2], wantNeg = negative && counts[i * 2 + 1];
    if (!wantPos && !wantNeg) {
      t += tris.size() / 3;
      while (nextPoint < edgePoints.size() && edgePoints[nextPoint].triangle < t) ++nextPoint;
      continue;
    }
    for (size_t j = 0; j + 2 < tris.size(); j += 3, ++t) {
      const unsigned kind = pattern[t] >> 3, m = pattern[t] & 7u;
      if (kind == kNowhere) continue;
      const int idx[3] = {tris[j], tris[j + 1], tris[j + 2]};
      if (kind == kAbove || kind == kBelow) {
        Writer* out = kind == kAbove ? (wantPos ? &pos : nullptr) : (wantNeg ? &neg : nullptr);
        const size_t first = nextPoint;
        while (nextPoint < edgePoints.size() && edgePoints[nextPoint].triangle == t) ++nextPoint;
        if (!out) continue;
        if (first == nextPoint) {
          out->Add(sub, source(idx[0]), source(idx[1]), source(idx[2]));
          continue;
        }
        // The ring of corners and edge points, in winding order from corner 0.
        std::vector<Corner> ring;
        for (int s = 0; s < 3; ++s) {
          const int a = idx[s], b = idx[kNextCorner[s]];
          ring.push_back(source(a));
          for (size_t k = first; k < nextPoint; ++k)
            if (edgePoints[k].corner == s) {
              const float f = edgePoints[k].t;
              ring.push_back({edgePoints[k].position, Vector3::LerpUnclamped(N[a], N[b], f),
                              Vector2(T[a].x + (T[b].x - T[a].x) * f, T[a].y + (T[b].y - T[a].y) * f)});
            }
        }
        const bool oneEdge = edgePoints[first].corner == edgePoints[nextPoint - 1].corner;
        if (oneEdge) {
          // From the corner across the edge, the one before the edge's first corner.
          const int across = kLastCorner[edgePoints[first].corner];
          size_t at = 0;
          for (int s = 0; s < across; ++s) at += 1 + (s == edgePoints[first].corner ? nextPoint - first : 0);
          const Corner& c = ring[at];
          for (size_t k = 1; k + 1 < ring.size(); ++k) {
            const Corner& x = ring[(at + k) % ring.size()];
            const Corner& y = ring[(at + k + 1) % ring.size()];
            out->Add(sub, c, x, y);
          }
        } else {
          const Corner c{
              (V[idx[0]] + V[idx[1]] + V[idx[2]]) / 3.0f, (N[idx[0]] + N[idx[1]] + N[idx[2]]) / 3.0f,
              Vector2((T[idx[0]].x + T[idx[1]].x + T[idx[2]].x) / 3, (T[idx[0]].y + T[idx[1]].y + T[idx[2]].y) / 3)};
          for (size_t k = 0; k < ring.size(); ++k) {
            const Corner& x = ring[k];
            const Corner& y = ring[(k + 1) % ring.size()];
            out->Add(sub, c, x, y);
          }
        }
        continue;
      }
      if (kind == kThroughCorner) {
        const unsigned on =
            (dist[idx[0]] == 0 ? 1u : 0u) | (dist[idx[1]] == 0 ? 2u : 0u) | (dist[idx[2]] == 0 ? 4u : 0u);
        const int s = (on & 1u) ? 0 : ((on & 2u) ? 1 : 2);
        const int z = idx[s], u = idx[kNextCorner[s]], w = idx[kLastCorner[s]];
        const Crossing x = Cross(V[u], N[u], T[u], dist[u], V[w], N[w], T[w], dist[w]);
        // (z, u, x) lies on u's side, (z, x, w) on w's.
        Writer* uSide = dist[u] > 0 ? (wantPos ? &pos : nullptr) : (wantNeg ? &neg : nullptr);
        Writer* wSide = dist[u] > 0 ? (wantNeg ? &neg : nullptr) : (wantPos ? &pos : nullptr);
        if (uSide) uSide->Add(sub, source(z), source(u), crossing(x));
        if (wSide) wSide->Add(sub, source(z), crossing(x), source(w));
        continue;
      }
      // The vertex alone on its side, then the other two in winding order.
      const int s = kPatterns[m].lone;
      const int a = idx[s], b = idx[kNextCorner[s]], c = idx[kLastCorner[s]];
      const Crossing p1 = Cross(V[a], N[a], T[a], dist[a], V[b], N[b], T[b], dist[b]);
      const Crossing p2 = Cross(V[a], N[a], T[a], dist[a], V[c], N[c], T[c], dist[c]);
      const bool loneIsPositive = dist[a] > 0;
      const Corner q1 = crossing(p1), q2 = crossing(p2);
      auto emit = [&](Writer& out, bool keepsLone) {
        if (keepsLone) {
          out.Add(sub, source(a), q1, q2);
        } else {
          out.Add(sub, q1, source(b), source(c));
          out.Add(sub, q1, source(c), q2);
        }
      };
      if (wantPos) emit(pos, loneIsPositive);
      if (wantNeg) emit(neg, !loneIsPositive);
    }
  }
  // The caps close each sub-mesh's list, with the cap normal at every corner.
  auto capCorner = [](const Cap& from, int k, Vector3 normal) {
    const Cap::Point& q = from.points[static_cast<size_t>(k)];
    return Corner{q.position, normal, q.uv};
  };
  const Vector3 posCap = -n, negCap = n;
  for (size_t k = 0; k < cap.TriangleCount(); ++k) {
    const int sub = cap.subMeshes[k];
    const int a = cap.corners[k * 3], b = cap.corners[k * 3 + 1], c = cap.corners[k * 3 + 2];
    if (positive) pos.Add(sub, capCorner(cap, a, posCap), capCorner(cap, b, posCap), capCorner(cap, c, posCap));
    if (negative && shared)
      neg.Add(sub, capCorner(cap, a, negCap), capCorner(cap, c, negCap), capCorner(cap, b, negCap));
  }
  for (size_t k = 0; k < negativeCap.TriangleCount(); ++k) {
    const int a = negativeCap.corners[k * 3], b = negativeCap.corners[k * 3 + 1], c = negativeCap.corners[k * 3 + 2];
    neg.Add(negativeCap.subMeshes[k], capCorner(negativeCap, a, negCap), capCorner(negativeCap, b, negCap),
            capCorner(negativeCap, c, negCap));
  }
  GAME_ASSERT(!positive || pos.next == static_cast<int>(totalPositive * 3),
              "the positive side's triangles are as many as counted before writing");
  GAME_ASSERT(!negative || neg.next == static_cast<int>(totalNegative * 3),
              "the negative side's triangles are as many as counted before writing");
  if (positive) Weld(*positive, scratch.welder);
  if (negative) Weld(*negative, scratch.welder);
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
