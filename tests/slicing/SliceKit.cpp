#include "SliceKit.h"

#include <algorithm>
#include <array>

#include "platform/core/Engine.h"

namespace slicekit {

Plane RandomPlaneThroughOrigin() {
  Plane p;
  p.normal = Random::OnUnitSphere();
  p.distance = 0;
  return p;
}

std::shared_ptr<Mesh> Make(std::vector<Vector3> v, std::vector<Vector3> n, std::vector<Vector2> uv,
                           std::vector<std::vector<int>> subMeshes) {
  auto m = std::make_shared<Mesh>();
  m->SetVertices(std::move(v));
  m->SetNormals(std::move(n));
  m->SetUV(std::move(uv));
  m->SetSubMeshCount(static_cast<int>(subMeshes.size()));
  for (size_t s = 0; s < subMeshes.size(); ++s) m->SetTriangles(std::move(subMeshes[s]), static_cast<int>(s));
  return m;
}

std::shared_ptr<Mesh> Icosphere(int subdivisions, Vector3 scale, Vector3 offset) {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<Vector3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                            {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  for (auto& p : v) p = p.Normalized();
  std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int s = 0; s < subdivisions; ++s) {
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
      g.push_back({tri[0], a, c});
      g.push_back({tri[1], b, a});
      g.push_back({tri[2], c, b});
      g.push_back({a, b, c});
    }
    f = std::move(g);
  }
  std::vector<Vector3> n = v;
  std::vector<Vector2> uv;
  for (auto& p : v) {
    uv.push_back({p.x * 0.5f + 0.5f, p.y * 0.5f + 0.5f});
    p = Vector3::Scale(p, scale) + offset;
  }
  std::vector<int> tris;
  for (auto& tri : f) tris.insert(tris.end(), tri.begin(), tri.end());
  return Make(std::move(v), std::move(n), std::move(uv), {std::move(tris)});
}

std::shared_ptr<Mesh> Box(Vector3 mn, Vector3 mx) {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int> tris;
  // Each face: an axis, a sign; its corners wound to face along the sign.
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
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
        for (int i : {0, 2, 1, 0, 3, 2}) tris.push_back(base + i);
      }
    }
  return Make(std::move(v), std::move(n), std::move(uv), {std::move(tris)});
}

double Volume(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris) {
  double sum = 0;
  for (auto& list : tris)
    for (size_t j = 0; j + 2 < list.size(); j += 3) {
      const Vector3 &a = v[static_cast<size_t>(list[j])], &b = v[static_cast<size_t>(list[j + 1])],
                    &c = v[static_cast<size_t>(list[j + 2])];
      double cx = double(b.y) * c.z - double(b.z) * c.y;
      double cy = double(b.z) * c.x - double(b.x) * c.z;
      double cz = double(b.x) * c.y - double(b.y) * c.x;
      sum += a.x * cx + a.y * cy + a.z * cz;
    }
  return sum / 6.0;
}

double Volume(const Mesh& m) {
  std::vector<std::vector<int>> tris;
  for (int s = 0; s < m.SubMeshCount(); ++s) tris.push_back(m.GetTriangles(s));
  return Volume(m.Vertices(), tris);
}

std::vector<int> Weld(const std::vector<Vector3>& v, float tolerance) {
  std::vector<int> parent(v.size());
  for (size_t i = 0; i < v.size(); ++i) parent[i] = static_cast<int>(i);
  auto find = [&](int i) {
    while (parent[static_cast<size_t>(i)] != i)
      i = parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
    return i;
  };
  std::vector<size_t> order(v.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a].x < v[b].x; });
  for (size_t i = 0; i < order.size(); ++i)
    for (size_t j = i + 1; j < order.size() && v[order[j]].x - v[order[i]].x <= tolerance; ++j)
      if ((v[order[j]] - v[order[i]]).SqrMagnitude() <= tolerance * tolerance) {
        int a = find(static_cast<int>(order[i])), b = find(static_cast<int>(order[j]));
        if (a != b) parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
      }
  std::vector<int> id(v.size());
  for (size_t i = 0; i < v.size(); ++i) id[i] = find(static_cast<int>(i));
  return id;
}

int OpenEdges(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris, float tolerance) {
  std::vector<int> id = Weld(v, tolerance);
  std::map<std::pair<int, int>, int> edges;
  for (auto& list : tris)
    for (size_t j = 0; j + 2 < list.size(); j += 3) {
      int k[3] = {id[static_cast<size_t>(list[j])], id[static_cast<size_t>(list[j + 1])],
                  id[static_cast<size_t>(list[j + 2])]};
      if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2]) continue;
      for (int e = 0; e < 3; ++e) ++edges[{std::min(k[e], k[(e + 1) % 3]), std::max(k[e], k[(e + 1) % 3])}];
    }
  int open = 0;
  for (auto& [edge, count] : edges)
    if (count != 2) ++open;
  return open;
}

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
  for (auto& l : tris) n += l.size() / 3;
  return static_cast<int>(n);
}

}  // namespace slicekit
