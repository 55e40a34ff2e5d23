/*
 * Builds the meshes that the slicing tests cut and measures the meshes and parts that come out.
 * The builders join their vertices, normals, texture coordinates and triangle lists through Make,
 * with corners counter-clockwise seen from outside, so signed volumes come out positive and cap
 * facings can be checked. The measures work on plain vertex and index lists, for a whole mesh or a
 * single part alike, and add up in double. Edges are matched by exact position in most checks, so
 * builders must give a shared corner the same floats wherever it is used. Caps are told from the
 * old surface by their normals alone.
 */
#include "SliceKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace slicekit {

// Takes one direction from the platform's Random per plane. A distance of 0 puts the plane through
// the origin, since a point's signed distance is dot(normal, p) + distance, as in SectionArea.
Plane RandomPlaneThroughOrigin() {
  Plane p;
  p.normal = Random::OnUnitSphere();
  p.distance = 0;
  return p;
}

// Takes the arrays by value so that builders can move theirs in. The lists are not checked: each
// index must be below v.size(), and n may come in empty or as long as v. Bounds are not asked for
// here; a caller that needs them calls RecalculateBounds.
std::shared_ptr<Mesh> Make(std::vector<Vector3> v, std::vector<Vector3> n, std::vector<Vector2> uv,
                           std::vector<std::vector<int>> subMeshes) {
  auto m = std::make_shared<Mesh>();
  m->SetVertices(std::move(v));
  m->SetNormals(std::move(n));
  m->SetUV(std::move(uv));
  // The count goes in before the lists, because SetTriangles below addresses sub-meshes by index.
  m->SetSubMeshCount(static_cast<int>(subMeshes.size()));
  for (size_t s = 0; s < subMeshes.size(); ++s) m->SetTriangles(std::move(subMeshes[s]), static_cast<int>(s));
  return m;
}

// Starts from an icosahedron and splits each triangle in four per pass, pushing new corners out to
// the unit sphere. Vertices are shared between triangles: 2 subdivisions give 20 * 16 = 320
// triangles on 162 vertices, 3 give 1280 on 642. Scale and offset come last.
std::shared_ptr<Mesh> Icosphere(int subdivisions, Vector3 scale, Vector3 offset) {
  // The golden ratio: the corners (±1, ±t, 0) and their cyclic shifts are those of a regular
  // icosahedron.
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<Vector3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                            {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  for (auto& p : v) p = p.Normalized();
  std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int s = 0; s < subdivisions; ++s) {
    // Midpoints by edge, smaller index first, so that the two triangles on an edge get one common
    // vertex whichever way they run along it. Without this the sphere would have separate copies
    // along each split edge. A new map per pass is enough, as no edge outlives its pass.
    std::map<std::pair<int, int>, int> mid;
    auto midpoint = [&](int a, int b) {
      auto key = std::make_pair(std::min(a, b), std::max(a, b));
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      v.push_back(((v[static_cast<size_t>(a)] + v[static_cast<size_t>(b)]) * 0.5f).Normalized());
      int i = static_cast<int>(v.size()) - 1;
      mid[key] = i;
      return i;
    };
    std::vector<std::array<int, 3>> g;
    for (auto& tri : f) {
      int a = midpoint(tri[0], tri[1]), b = midpoint(tri[1], tri[2]), c = midpoint(tri[2], tri[0]);
      // Each corner triangle runs corner, middle of the edge leaving it, middle of the edge
      // reaching it, which keeps the parent's winding; the inner triangle a, b, c keeps it too.
      g.push_back({tri[0], a, c});
      g.push_back({tri[1], b, a});
      g.push_back({tri[2], c, b});
      g.push_back({a, b, c});
    }
    f = std::move(g);
  }
  // Copied while v still holds unit directions, which serve as the normals. The loop below changes
  // v in place, so this must stay ahead of it; an uneven scale does not alter the normals.
  std::vector<Vector3> n = v;
  std::vector<Vector2> uv;
  for (auto& p : v) {
    // Reads p before it is scaled, so the coordinates stay within 0 to 1 for any size: x = -1
    // gives 0, x = 1 gives 1.
    uv.push_back({p.x * 0.5f + 0.5f, p.y * 0.5f + 0.5f});
    p = Vector3::Scale(p, scale) + offset;
  }
  std::vector<int> tris;
  for (auto& tri : f) tris.insert(tris.end(), tri.begin(), tri.end());
  return Make(std::move(v), std::move(n), std::move(uv), {std::move(tris)});
}

// Four vertices of its own for each face, 24 in all with 12 triangles, so that normals stay flat
// up to the edges. mn must lie below mx on each axis: swapping the two on a single axis would
// mirror the box and turn its faces inwards.
std::shared_ptr<Mesh> Box(Vector3 mn, Vector3 mx) {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int> tris;
  // Each face: an axis, a sign; its corners wound to face along the sign.
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      // The two other axes in cyclic order, which is what makes cross(u, w) point along +axis: for
      // axis 1 (y), u is z and w is x, and z cross x is y.
      int u = (axis + 1) % 3, w = (axis + 2) % 3;
      Vector3 normal;
      normal[axis] = static_cast<float>(sign);
      int base = static_cast<int>(v.size());
      const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (auto& c : corners) {
        Vector3 p;
        p[axis] = sign > 0 ? mx[axis] : mn[axis];
        p[u] = c[0] > 0 ? mx[u] : mn[u];
        p[w] = c[1] > 0 ? mx[w] : mn[w];
        v.push_back(p);
        n.push_back(normal);
        uv.push_back({c[0], c[1]});
      }
      // (u, w) corners run counter-clockwise seen from +axis: cross(u, w) = +axis.
      if (sign > 0) {
        for (int i : {0, 1, 2, 0, 2, 3}) tris.push_back(base + i);
      } else {
        // The same two triangles with their last two corners swapped, so they face along -axis.
        for (int i : {0, 2, 1, 0, 3, 2}) tris.push_back(base + i);
      }
    }
  return Make(std::move(v), std::move(n), std::move(uv), {std::move(tris)});
}

// Adds up the signed tetrahedra between the origin and each triangle, as a . (b x c) / 6. For a
// closed mesh that faces out the sum is its volume wherever the origin lies; turned inside out it
// is negative, and for an open mesh it depends on the origin. On the unit box at the origin the
// three faces through the origin add 0 and the others 2 each: 6 / 6 = 1.
double Volume(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris) {
  double sum = 0;
  for (auto& list : tris)
    for (size_t j = 0; j + 2 < list.size(); j += 3) {
      const Vector3 &a = v[static_cast<size_t>(list[j])], &b = v[static_cast<size_t>(list[j + 1])],
                    &c = v[static_cast<size_t>(list[j + 2])];
      // Widened before multiplying, so the products lose nothing to float rounding before they
      // cancel.
      double cx = double(b.y) * c.z - double(b.z) * c.y;
      double cy = double(b.z) * c.x - double(b.x) * c.z;
      double cz = double(b.x) * c.y - double(b.y) * c.x;
      sum += a.x * cx + a.y * cy + a.z * cz;
    }
  return sum / 6.0;
}

// Takes all sub-meshes together, since a mesh of several materials may be closed only as a whole.
double Volume(const Mesh& m) {
  std::vector<std::vector<int>> tris;
  for (int s = 0; s < m.SubMeshCount(); ++s) tris.push_back(m.GetTriangles(s));
  return Volume(m.Vertices(), tris);
}

std::vector<int> Weld(const std::vector<Vector3>& v, float tolerance) {
  std::vector<int> parent(v.size());
  for (size_t i = 0; i < v.size(); ++i) parent[i] = static_cast<int>(i);
  auto find = [&](int i) {
    // Halves the path while walking up: each visited entry is pointed at its grandparent, which
    // keeps later lookups short.
    while (parent[static_cast<size_t>(i)] != i)
      i = parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
    return i;
  };
  std::vector<size_t> order(v.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorted by x so that the inner loop below can stop at the first vertex more than the tolerance
  // further along x; no later one can be close enough.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a].x < v[b].x; });
  for (size_t i = 0; i < order.size(); ++i)
    for (size_t j = i + 1; j < order.size() && v[order[j]].x - v[order[i]].x <= tolerance; ++j)
      if ((v[order[j]] - v[order[i]]).SqrMagnitude() <= tolerance * tolerance) {
        int a = find(static_cast<int>(order[i])), b = find(static_cast<int>(order[j]));
        // The smaller root wins, which is what makes the id the lowest index in the group.
        if (a != b) parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
      }
  std::vector<int> id(v.size());
  for (size_t i = 0; i < v.size(); ++i) id[i] = find(static_cast<int>(i));
  return id;
}

// Counts edges, after welding, that do not belong to exactly two triangles: a lone triangle gives
// 3, and an edge where four triangles meet counts once. Direction is ignored, so a flipped
// triangle goes unnoticed here; UnpairedEdges catches that.
int OpenEdges(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris, float tolerance) {
  std::vector<int> id = Weld(v, tolerance);
  std::map<std::pair<int, int>, int> edges;
  for (auto& list : tris)
    for (size_t j = 0; j + 2 < list.size(); j += 3) {
      int k[3] = {id[static_cast<size_t>(list[j])], id[static_cast<size_t>(list[j + 1])],
                  id[static_cast<size_t>(list[j + 2])]};
      // A triangle with two corners welded together has shrunk to a line or a point. Counting it
      // would add an edge from a vertex to itself and count its remaining edge twice.
      if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2]) continue;
      for (int e = 0; e < 3; ++e) ++edges[{std::min(k[e], k[(e + 1) % 3]), std::max(k[e], k[(e + 1) % 3])}];
    }
  int open = 0;
  for (auto& [edge, count] : edges)
    if (count != 2) ++open;
  return open;
}

// The length of the summed area vectors, which cancel to zero over a closed surface. A unit box
// without its top gives 1. Zero alone does not prove the mesh closed: a tube open at both ends
// gives zero as well, as its two openings cancel.
double ClosureGap(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris) {
  double sum[3] = {0, 0, 0};
  for (auto& list : tris)
    for (size_t j = 0; j + 2 < list.size(); j += 3) {
      const Vector3 a = v[static_cast<size_t>(list[j])];
      Vector3 c = Vector3::Cross(v[static_cast<size_t>(list[j + 1])] - a, v[static_cast<size_t>(list[j + 2])] - a);
      for (int k = 0; k < 3; ++k) sum[k] += c[k];
    }
  return std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / 2;
}

// Sums sizes without regard to facing, so unlike in Volume nothing cancels: overlapping or folded
// triangles add to the total.
double Area(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris) {
  double total = 0;
  for (auto& list : tris)
    for (size_t j = 0; j + 2 < list.size(); j += 3) {
      const Vector3 a = v[static_cast<size_t>(list[j])];
      total +=
          Vector3::Cross(v[static_cast<size_t>(list[j + 1])] - a, v[static_cast<size_t>(list[j + 2])] - a).Magnitude() /
          2;
    }
  return total;
}

int TriangleCount(const std::vector<std::vector<int>>& tris) {
  size_t n = 0;
  // Divided list by list, so indices left over at the end of one list never combine with those of
  // another.
  for (auto& l : tris) n += l.size() / 3;
  return static_cast<int>(n);
}

// Linear in the position, so a vertex interpolated anywhere on an edge or face must have exactly
// this value, up to rounding. A test can therefore check a cut vertex from its position alone. The
// point (1, 2, 4) gives (3, 1).
Vector2 LinearUv(Vector3 p) { return {p.x + 0.5f * p.z, p.y - 0.25f * p.z}; }

// Replaces the coordinates of the mesh it is given and hands back the same pointer, not a copy.
std::shared_ptr<Mesh> WithLinearUv(std::shared_ptr<Mesh> m) {
  std::vector<Vector2> uv;
  for (auto& p : m->Vertices()) uv.push_back(LinearUv(p));
  m->SetUV(std::move(uv));
  return m;
}

namespace {
// A closed mesh from quads (a, b, c, d counter-clockwise seen from outside), each its own
// four vertices with the quad's normal.
struct QuadMesh {
  std::vector<Vector3> v, n;
  std::vector<int> tris;
  // Splits along the diagonal from a to c and takes the normal from a, b, c alone, so the four
  // corners must lie in one plane for it to hold for both triangles.
  void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    const Vector3 normal = Vector3::Cross(b - a, c - a).Normalized();
    const int base = static_cast<int>(v.size());
    for (Vector3 p : {a, b, c, d}) {
      v.push_back(p);
      n.push_back(normal);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) tris.push_back(base + i);
  }
  // Moves the arrays out, so it is called once, after the last quad. The texture coordinates left
  // empty here are filled in by WithLinearUv.
  std::shared_ptr<Mesh> Build() { return WithLinearUv(Make(std::move(v), std::move(n), {}, {std::move(tris)})); }
};
}  // namespace

// The axis is y, and radius runs from it to the middle of the tube. Torus(1, 0.35, 32, 12) has 384
// quads, 768 triangles, with distances from the axis between 0.65 and 1.35.
std::shared_ptr<Mesh> Torus(float radius, float tube, int around, int across) {
  auto at = [&](int i, int j) {
    // The remainder maps the corner after the last onto index 0 itself. The angle 2 pi would give
    // a slightly different sine from 0, and the seam would be open to the exact edge checks.
    const float a = 2 * Mathf::PI * static_cast<float>(i % around) / static_cast<float>(around);
    const float b = 2 * Mathf::PI * static_cast<float>(j % across) / static_cast<float>(across);
    const float r = radius + tube * std::cos(b);
    return Vector3(r * std::cos(a), tube * std::sin(b), r * std::sin(a));
  };
  QuadMesh q;
  // Along i the point turns from +x towards +z, along j around the tube from outside to the
  // top: (d/dj) x (d/di) points out.
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) q.Quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
  return q.Build();
}

// A flat-sided ring about y, from y = 0 to height, with four quads (24 indices) per segment.
std::shared_ptr<Mesh> Ring(float inner, float outer, float height, int segments) {
  auto at = [&](int i, float r, float y) {
    const float a = 2 * Mathf::PI * static_cast<float>(i % segments) / static_cast<float>(segments);
    return Vector3(r * std::cos(a), y, r * std::sin(a));
  };
  QuadMesh q;
  for (int i = 0; i < segments; ++i) {
    const int j = i + 1;
    // The outside quad must stay first in each segment: the open mesh test picks out the outer
    // wall by taking the first 6 of every 24 indices.
    q.Quad(at(i, outer, 0), at(i, outer, height), at(j, outer, height), at(j, outer, 0));            // outside
    q.Quad(at(i, inner, 0), at(j, inner, 0), at(j, inner, height), at(i, inner, height));            // inside
    q.Quad(at(i, inner, height), at(j, inner, height), at(j, outer, height), at(i, outer, height));  // top
    q.Quad(at(i, inner, 0), at(i, outer, 0), at(j, outer, 0), at(j, inner, 0));                      // bottom
  }
  return q.Build();
}

// Turns a picture into a prism: each '#' is a unit cell, the last row lies at y = 0, and the shape
// runs from z = 0 to depth. Rows must not be empty, as the first one sets the width. The L of
// "#.", "#.", "##" has 4 cells, so at depth 0.8 its volume is 3.2.
std::shared_ptr<Mesh> CellPrism(const std::vector<std::string>& rows, float depth) {
  auto filled = [&](int x, int y) {
    // Cells beyond the picture count as empty, so the outer border gets its walls by the same test
    // as a gap inside.
    if (y < 0 || y >= static_cast<int>(rows.size())) return false;
    const std::string& row = rows[rows.size() - 1 - static_cast<size_t>(y)];
    return x >= 0 && x < static_cast<int>(row.size()) && row[static_cast<size_t>(x)] == '#';
  };
  QuadMesh q;
  for (int y = 0; y < static_cast<int>(rows.size()); ++y)
    for (int x = 0; x < static_cast<int>(rows[0].size()); ++x) {
      if (!filled(x, y)) continue;
      const float x0 = static_cast<float>(x), x1 = x0 + 1, y0 = static_cast<float>(y), y1 = y0 + 1;
      q.Quad({x0, y0, depth}, {x1, y0, depth}, {x1, y1, depth}, {x0, y1, depth});  // front
      q.Quad({x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0});                  // back
      // Walls go up only towards an empty neighbour. One between two filled cells would be a sheet
      // inside the solid.
      if (!filled(x - 1, y)) q.Quad({x0, y0, 0}, {x0, y0, depth}, {x0, y1, depth}, {x0, y1, 0});
      if (!filled(x + 1, y)) q.Quad({x1, y0, 0}, {x1, y1, 0}, {x1, y1, depth}, {x1, y0, depth});
      if (!filled(x, y - 1)) q.Quad({x0, y0, 0}, {x1, y0, 0}, {x1, y0, depth}, {x0, y0, depth});
      if (!filled(x, y + 1)) q.Quad({x0, y1, 0}, {x0, y1, depth}, {x1, y1, depth}, {x1, y1, 0});
    }
  return q.Build();
}

// Sorts triangles into count lists by what subMeshOf says of their facing, over the same vertices;
// a list may stay empty. The source mesh is left as it is.
std::shared_ptr<Mesh> WithSubMeshes(const Mesh& m, int count, const std::function<int(Vector3)>& subMeshOf) {
  std::vector<std::vector<int>> lists(static_cast<size_t>(count));
  const auto& v = m.Vertices();
  for (int s = 0; s < m.SubMeshCount(); ++s) {
    const auto& t = m.GetTriangles(s);
    for (size_t j = 0; j + 2 < t.size(); j += 3) {
      const Vector3 a = v[static_cast<size_t>(t[j])];
      // Not normalized: its length is twice the triangle's area, so subMeshOf should compare
      // components with each other, not with fixed limits.
      const Vector3 face = Vector3::Cross(v[static_cast<size_t>(t[j + 1])] - a, v[static_cast<size_t>(t[j + 2])] - a);
      // subMeshOf must return 0 to count - 1; the index is not checked.
      auto& list = lists[static_cast<size_t>(subMeshOf(face))];
      list.insert(list.end(), {t[j], t[j + 1], t[j + 2]});
    }
  }
  return Make(m.Vertices(), m.Normals(), m.UV(), std::move(lists));
}

// Adds up how far each edge is from being run equally often both ways, by exact position and
// across all lists. A closed mesh gives 0, also when it is repeated whole, as each copy balances
// itself. One flipped triangle in a closed mesh gives 6, a balance of 2 on each of its edges. A
// corner lying midway on a neighbour's edge shows up too, since the long edge does not match the
// two short ones.
int UnpairedEdges(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris) {
  using Key = std::tuple<float, float, float, float, float, float>;
  // The keys compare as numbers, so -0 and +0 are the same corner here.
  std::map<Key, int> edges;
  for (auto& list : tris)
    for (size_t j = 0; j + 2 < list.size(); j += 3)
      for (int e = 0; e < 3; ++e) {
        const Vector3 a = v[static_cast<size_t>(list[j + static_cast<size_t>(e)])];
        const Vector3 b = v[static_cast<size_t>(list[j + static_cast<size_t>((e + 1) % 3)])];
        // An edge of no length has no direction: it would be booked as -1 under itself, with
        // nothing to balance it.
        if (a.ExactlyEquals(b)) continue;
        // +1 for a -> b, -1 for b -> a, kept under the smaller corner first.
        const bool forward = std::make_tuple(a.x, a.y, a.z) < std::make_tuple(b.x, b.y, b.z);
        const Vector3 lo = forward ? a : b, hi = forward ? b : a;
        edges[{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}] += forward ? 1 : -1;
      }
  int unpaired = 0;
  for (auto& [edge, balance] : edges) unpaired += std::abs(balance);
  return unpaired;
}

// Merges vertices whose position, normal and texture coordinate are all equal, within each
// sub-mesh. Triangles keep their order and winding, and vertices that no triangle uses are
// dropped.
std::shared_ptr<Mesh> Welded(const Mesh& m) {
  using Key = std::tuple<float, float, float, float, float, float, float, float>;
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<std::vector<int>> lists;
  const auto& mv = m.Vertices();
  const auto& mn = m.Normals();
  const auto& mt = m.UV();
  for (int s = 0; s < m.SubMeshCount(); ++s) {
    // New for each sub-mesh, so a corner used by two materials stays two vertices.
    // DuplicateVertices counts by the same rule.
    std::map<Key, int> seen;
    lists.emplace_back();
    for (int i : m.GetTriangles(s)) {
      const size_t k = static_cast<size_t>(i);
      // A mesh with missing or short normals or texture coordinates gets zeros for them instead of
      // a read past the end.
      const Vector3 p = mv[k], q = k < mn.size() ? mn[k] : Vector3::zero();
      const Vector2 t = k < mt.size() ? mt[k] : Vector2(0, 0);
      // The new index is v.size() before the push below; a key already seen keeps its first index.
      auto [it, fresh] = seen.try_emplace(Key{p.x, p.y, p.z, q.x, q.y, q.z, t.x, t.y}, static_cast<int>(v.size()));
      if (fresh) {
        v.push_back(p);
        n.push_back(q);
        uv.push_back(t);
      }
      lists.back().push_back(it->second);
    }
  }
  return Make(std::move(v), std::move(n), std::move(uv), std::move(lists));
}

// Counts the vertices a part could do without: later copies of one already seen in the same
// sub-mesh, and those no triangle uses. Three equal vertices count as 2.
int DuplicateVertices(const slicing::MeshPart& part) {
  using Key = std::tuple<float, float, float, float, float, float, float, float>;
  int duplicates = 0;
  std::vector<int> uses(part.Vertices.size(), 0);
  for (auto& list : part.Triangles) {
    std::map<Key, int> seen;
    for (int i : list) {
      const size_t k = static_cast<size_t>(i);
      // Looks at each index on its first use only. Triangles sharing a vertex are not duplicates,
      // and neither is one index used by two sub-meshes.
      if (uses[k]++) continue;
      const Vector3 p = part.Vertices[k], n = part.Normals[k];
      const Vector2 t = part.UV[k];
      if (seen[{p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y}]++) ++duplicates;
    }
  }
  for (int u : uses)
    if (u == 0) ++duplicates;
  return duplicates;
}

// Stricter than UnpairedEdges: each directed edge must occur once and its reverse once. A closed
// surface laid twice on itself is balanced there but bad on every edge here. The count is of
// directed edges, so an open border edge adds 1, and one run twice one way and once back adds 2.
int NonManifoldEdges(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris) {
  using Key = std::tuple<float, float, float, float, float, float>;
  std::map<Key, int> directed;
  for (auto& list : tris)
    for (size_t j = 0; j + 2 < list.size(); j += 3)
      for (size_t e = 0; e < 3; ++e) {
        const Vector3 a = v[static_cast<size_t>(list[j + e])], b = v[static_cast<size_t>(list[j + (e + 1) % 3])];
        if (!a.ExactlyEquals(b)) ++directed[{a.x, a.y, a.z, b.x, b.y, b.z}];
      }
  int bad = 0;
  for (auto& [edge, count] : directed) {
    auto [ax, ay, az, bx, by, bz] = edge;
    auto back = directed.find({bx, by, bz, ax, ay, az});
    if (count != 1 || back == directed.end() || back->second != 1) ++bad;
  }
  return bad;
}

namespace {
// The cap triangles' corners, three a triangle.
std::vector<Vector3> CapCorners(const std::vector<Vector3>& v, const std::vector<Vector3>& n,
                                const std::vector<std::vector<int>>& tris, Vector3 capNormal) {
  std::vector<Vector3> corners;
  for (auto& list : tris)
    for (size_t j = 0; j + 2 < list.size(); j += 3) {
      const size_t i0 = static_cast<size_t>(list[j]), i1 = static_cast<size_t>(list[j + 1]),
                   i2 = static_cast<size_t>(list[j + 2]);
      // Exact comparison, so capNormal must be the very value the cut wrote: the plane's normal,
      // or its negative for the positive side. Old surface that carries exactly this normal is
      // taken as well.
      if (n[i0].ExactlyEquals(capNormal) && n[i1].ExactlyEquals(capNormal) && n[i2].ExactlyEquals(capNormal))
        corners.insert(corners.end(), {v[i0], v[i1], v[i2]});
    }
  return corners;
}
}  // namespace

// Counts cap triangles of at most the given area, the limit included, so an area of 0 finds those
// with no extent at all.
int SmallCapTriangles(const std::vector<Vector3>& v, const std::vector<Vector3>& n,
                      const std::vector<std::vector<int>>& tris, Vector3 capNormal, double area) {
  const std::vector<Vector3> c = CapCorners(v, n, tris, capNormal);
  int small = 0;
  for (size_t k = 0; k < c.size(); k += 3) {
    const Vector3 a = c[k], b = c[k + 1], d = c[k + 2];
    // Subtracted in double, as thin triangles would otherwise lose their small area to rounding.
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double wx = double(d.x) - a.x, wy = double(d.y) - a.y, wz = double(d.z) - a.z;
    const double cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
    if (std::sqrt(cx * cx + cy * cy + cz * cz) / 2 <= area) ++small;
  }
  return small;
}

// The cap's area from its outline alone: edges run both ways inside the cap cancel, and the rest
// are summed as signed triangles about the cap's first corner. capNormal must have length 1. A
// triangle folded back counts negative here but positive in CapArea, so the two differ on a cap
// that folds over itself. No cap gives 0.
double CapOutlineArea(const std::vector<Vector3>& v, const std::vector<Vector3>& n,
                      const std::vector<std::vector<int>>& tris, Vector3 capNormal) {
  const std::vector<Vector3> c = CapCorners(v, n, tris, capNormal);
  using Key = std::tuple<float, float, float, float, float, float>;
  std::map<Key, int> directed;
  for (size_t k = 0; k < c.size(); k += 3)
    for (size_t e = 0; e < 3; ++e) {
      const Vector3 a = c[k + e], b = c[k + (e + 1) % 3];
      ++directed[{a.x, a.y, a.z, b.x, b.y, b.z}];
    }
  // Green's theorem over the edges left unpaired, about a point of the cap.
  const double o[3] = {c.empty() ? 0.0 : c[0].x, c.empty() ? 0.0 : c[0].y, c.empty() ? 0.0 : c[0].z};
  double area = 0;
  for (auto& [edge, count] : directed) {
    auto [ax, ay, az, bx, by, bz] = edge;
    auto back = directed.find({bx, by, bz, ax, ay, az});
    // An edge run twice one way and once back counts once. The reverse edge has its own entry with
    // a net of -1, which is skipped so that nothing counts double.
    const int net = count - (back == directed.end() ? 0 : back->second);
    if (net <= 0) continue;
    const double a[3] = {ax - o[0], ay - o[1], az - o[2]}, b[3] = {bx - o[0], by - o[1], bz - o[2]};
    const double cr[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    area += net * (cr[0] * capNormal.x + cr[1] * capNormal.y + cr[2] * capNormal.z) / 2;
  }
  return area;
}

// The area the plane cuts out of a closed mesh, worked out without the slicer so that caps can be
// compared with it. Each crossed triangle gives one directed segment, and the segments add up by
// the shoelace rule; no loops need to be joined. Walls of a hole face the other way, so their
// segments subtract. The plane's normal must have length 1.
double SectionArea(const Mesh& m, const Plane& plane) {
  const auto& v = m.Vertices();
  const double n[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
  auto dist = [&](const Vector3& p) { return n[0] * p.x + n[1] * p.y + n[2] * p.z + plane.distance; };
  double sum = 0;
  for (int s = 0; s < m.SubMeshCount(); ++s) {
    const auto& t = m.GetTriangles(s);
    for (size_t j = 0; j + 2 < t.size(); j += 3) {
      const Vector3 c[3] = {v[static_cast<size_t>(t[j])], v[static_cast<size_t>(t[j + 1])],
                            v[static_cast<size_t>(t[j + 2])]};
      std::vector<std::array<double, 3>> hits;
      for (int e = 0; e < 3; ++e) {
        const Vector3 &a = c[e], &b = c[(e + 1) % 3];
        const double da = dist(a), db = dist(b);
        // A corner exactly on the plane counts as not positive. With just two classes, a triangle
        // changes side on two edges or none, even when the plane passes through a corner. It also
        // keeps da - db below from being zero.
        if ((da > 0) == (db > 0)) continue;
        // The share of the way from a to b: distances 3 and -1 give 3 / 4.
        const double f = da / (da - db);
        hits.push_back({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)});
      }
      if (hits.size() != 2) continue;
      // Directed along n x (the triangle's facing): every crossing then runs the same way
      // round the section.
      const Vector3 face = Vector3::Cross(c[1] - c[0], c[2] - c[0]);
      const double dir[3] = {n[1] * face.z - n[2] * face.y, n[2] * face.x - n[0] * face.z,
                             n[0] * face.y - n[1] * face.x};
      auto& p = hits[0];
      auto& q = hits[1];
      if ((q[0] - p[0]) * dir[0] + (q[1] - p[1]) * dir[1] + (q[2] - p[2]) * dir[2] < 0) std::swap(p, q);
      const double cross[3] = {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
      sum += 0.5 * (cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2]);
    }
  }
  // The sum is negative for a mesh that faces in; its size is the area either way.
  return std::fabs(sum);
}

// Adds the sizes of the cap triangles, so overlaps and folds make it larger than the section
// instead of cancelling. facingWrongWay may be null; otherwise it receives the number of triangles
// wound against capNormal.
double CapArea(const std::vector<Vector3>& v, const std::vector<Vector3>& n, const std::vector<std::vector<int>>& tris,
               Vector3 capNormal, int* facingWrongWay) {
  double area = 0;
  int wrong = 0;
  for (auto& list : tris)
    for (size_t j = 0; j + 2 < list.size(); j += 3) {
      const size_t i0 = static_cast<size_t>(list[j]), i1 = static_cast<size_t>(list[j + 1]),
                   i2 = static_cast<size_t>(list[j + 2]);
      if (!(n[i0].ExactlyEquals(capNormal) && n[i1].ExactlyEquals(capNormal) && n[i2].ExactlyEquals(capNormal)))
        continue;
      const Vector3 face = Vector3::Cross(v[i1] - v[i0], v[i2] - v[i0]);
      area += face.Magnitude() / 2;
      // Triangles of no area (points in line, to rounding) face any way.
      if (Vector3::Dot(face, capNormal) < 0 && face.Magnitude() > 1e-6f) ++wrong;
    }
  if (facingWrongWay) *facingWrongWay = wrong;
  return area;
}

namespace {

// Each triangle with its own three vertices (every position repeated in several entries),
// normals from the face.
struct Soup {
  std::vector<Vector3> v, n;
  std::vector<int> tris;
  // Each index is taken before its vertex is pushed, so it points at that vertex. The winding of
  // a, b, c decides the facing.
  void Add(Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 f = Vector3::Cross(b - a, c - a).Normalized();
    for (Vector3 p : {a, b, c}) {
      tris.push_back(static_cast<int>(v.size()));
      v.push_back(p);
      n.push_back(f);
    }
  }
  std::shared_ptr<Mesh> Build() { return WithLinearUv(Make(std::move(v), std::move(n), {}, {std::move(tris)})); }
};

}  // namespace

// A star outline counter-clockwise in xy, each edge split into `split` collinear steps,
// extruded along z from 0 to `depth`. Ends are fans from the centre (the star is seen whole
// from there), so the fan triangles meet the collinear points too.
std::shared_ptr<Mesh> StarPrism(int points, float inner, float outer, float depth, int split) {
  // 2 * points corners, outer and inner in turn, about a centre at (0.3, -0.2). With 48 points and
  // a split of 3 the outline has 288 points, and at four triangles each the prism has 1152.
  std::vector<Vector3> corners;
  for (int i = 0; i < 2 * points; ++i) {
    const float a = Mathf::PI * static_cast<float>(i) / static_cast<float>(points);
    const float r = i % 2 == 0 ? outer : inner;
    corners.emplace_back(r * std::cos(a) + 0.3f, r * std::sin(a) - 0.2f, 0.0f);
  }
  std::vector<Vector3> outline;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vector3 a = corners[i], b = corners[(i + 1) % corners.size()];
    // Stops short of the edge's end, which the next edge adds as its own start; otherwise each
    // corner would be in the outline twice.
    for (int s = 0; s < split; ++s)
      outline.push_back(Vector3::Lerp(a, b, static_cast<float>(s) / static_cast<float>(split)));
  }
  const Vector3 up(0, 0, depth);
  const Vector3 centre(0.3f, -0.2f, 0.0f);
  Soup m;
  // Each outline point is computed once and reused by walls and ends, so the edges match exactly
  // although no vertex is shared.
  for (size_t i = 0; i < outline.size(); ++i) {
    const Vector3 a = outline[i], b = outline[(i + 1) % outline.size()];
    m.Add(a, b, b + up);
    m.Add(a, b + up, a + up);
    m.Add(centre + up, a + up, b + up);
    // b before a, so that the end at z = 0 faces -z while the one at depth faces +z.
    m.Add(centre, b, a);
  }
  return m.Build();
}

// A sphere whose radius rises and falls with the direction: `frequency` sets how many bumps,
// so a high one gives many small features. Positions shared by neighbours stay identical
// because the bump is a function of the position alone.
std::shared_ptr<Mesh> BumpySphere(int subdivisions, float amplitude, float frequency) {
  auto m = Icosphere(subdivisions);
  std::vector<Vector3> v = m->Vertices();
  for (auto& p : v) {
    // Between -1 and 1, so the radius stays within 1 - amplitude and 1 + amplitude. An amplitude
    // below 1 keeps it positive, and the surface does not pass through its centre.
    const float bump = std::sin(frequency * p.x) * std::sin(frequency * p.y) * std::sin(frequency * p.z);
    p = p * (1.0f + amplitude * bump) + Vector3(0.15f, -0.1f, 0.05f);
  }
  m->SetVertices(std::move(v));
  // The sphere's directions no longer fit the bumpy surface, so the normals are worked out again
  // from the triangles.
  m->RecalculateNormals();
  return WithLinearUv(m);
}

// A closed box whose faces are grids of quads (collinear points along every grid line, each
// quad its own vertices), with zero-area slivers (a, midpoint, b and back) laid on its faces
// and through its inside.
std::shared_ptr<Mesh> GridBoxWithSlivers(int cells) {
  // Gives 12 * cells * cells triangles for the faces and 6 for the three slivers: 198 for 4 cells.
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
    // Lies 0.37 of the way along, so the two short edges differ in length.
    const Vector3 mid = Vector3::Lerp(a, b, 0.37f);
    // The same three points in both directions: each edge is balanced by its reverse, so slivers
    // leave UnpairedEdges and the volume as they were, up to rounding.
    m.Add(a, mid, b);
    m.Add(b, mid, a);
  };
  sliver(lo + Vector3(0.1f, 0.1f, 0), lo + Vector3(1.0f, 0.7f, 0));  // on the z = lo face
  sliver(lo + d * 0.2f, lo + d * 0.8f);                              // through the inside
  sliver(Vector3(hi.x, lo.y + 0.05f, lo.z + 0.05f), Vector3(hi.x, hi.y - 0.05f, hi.z - 0.05f));
  return m.Build();
}

// Planes that meet the mesh in its own faces, edges or corners, four to a case. The number at the
// end is the section the first plane leaves to be capped, leaving out faces already in the plane.
// For the U at y = 1 that is its two arms, 2 * 1.3; the floor between them is surface already. The
// sphere's -1 cannot be an area.
std::vector<DegenerateCase> DegenerateCases() {
  const float kRoot2 = std::sqrt(2.0f);
  auto u = [] { return CellPrism({"#.#", "#.#", "###"}, 1.3f); };
  auto l = [] { return CellPrism({"#.", "#.", "##"}, 0.8f); };
  auto ring = [] { return Ring(0.6f, 1.0f, 0.5f, 40); };
  // Points on the inner edges of the U and the L, halfway along their depths of 1.3 and 0.8.
  const Vector3 reflexU(1, 1, 0.65f), reflexL(1, 1, 0.4f);
  // Four directions through one point, for cascades whose planes all meet there.
  auto star = [](Vector3 at) {
    return std::vector<Plane>{Plane(Vector3(1, 1, 0), at), Plane(Vector3(1, 0, 0), at), Plane(Vector3(0, 1, 0), at),
                              Plane(Vector3(1, -1, 0.5f), at)};
  };
  // The distance is the negative of the position along the normal: -1 with normal y is the plane y
  // = 1.
  const Plane y1(Vector3(0, 1, 0), -1.0f), x2(Vector3(1, 0, 0), -2.0f);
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
      {"ring on its bottom face",
       ring(),
       {Plane(Vector3(0, 1, 0), 0.0f), Plane(Vector3(0, 0, 1), 0.0f), Plane(Vector3(1, 0, 0), 0.0f),
        Plane(Vector3(0, 1, 0), -0.25f)},
       0},
      {"ring on its top face",
       ring(),
       {Plane(Vector3(0, -1, 0), 0.5f), Plane(Vector3(1, 0, 0), 0.0f), Plane(Vector3(0, 0, 1), 0.0f),
        Plane(Vector3(1, 0, 1), 0.0f)},
       0},
      {"ring through its corners on the axis",
       ring(),
       {Plane(Vector3(0, 0, 1), 0.0f), Plane(Vector3(0, 1, 0), -0.25f), Plane(Vector3(1, 0, 0), 0.0f),
        Plane(Vector3(0, 1, 0), -0.5f)},
       2 * 0.4 * 0.5},
      {"box on a face, then through its edges",
       Box({0, 0, 0}, {1, 1, 1}),
       {Plane(Vector3(0, 1, 0), 0.0f), Plane(Vector3(1, 1, 0), -1.0f), Plane(Vector3(1, 0, 1), -1.0f),
        Plane(Vector3(0, 1, 1), -1.0f)},
       0},
      {"box through its diagonal edges", Box({0, 0, 0}, {1, 1, 1}), star(Vector3(0.5f, 0.5f, 0.5f)), kRoot2},
      {"sphere through one of its corners", Icosphere(2), star(Icosphere(2)->Vertices()[0]), -1},
  };
}

// The area of the mesh's faces lying in the plane with `normal` at their corners.
double FacesInPlane(const Mesh& m, const Plane& plane, Vector3 normal) {
  // Finds old surface that would pass for cap: a triangle counts if its corners lie within 1e-5 of
  // the plane and carry exactly this normal. For the U with the plane y = 1 and normal +y it is
  // the floor of the gap, 1 * 1.3.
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
      if (in) area += Area(v, {{t[j], t[j + 1], t[j + 2]}});
    }
  }
  return area;
}

// The part's triangles that lie in the plane.
std::vector<std::vector<int>> InPlane(const slicing::MeshPart& part, const Plane& plane) {
  // One list per sub-mesh, in the same places and possibly empty, with indices into the part's own
  // vertices. It goes by position alone, so caps and old faces in the plane are both taken,
  // whichever way they face.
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

}  // namespace slicekit
