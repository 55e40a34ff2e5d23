/*
 * Stores triangles, derives bounds and normals, and makes copies of a mesh. The version counter
 * links these: GetBounds recomputes only when the bounds were stamped with another version.
 * Normals have no such check, so call RecalculateNormals after moving vertices.
 */
#include "platform/render/Mesh.h"

#include <cmath>

void Mesh::SetTriangles(std::vector<int> tris, int subMesh) {
  if (subMesh < 0) return;
  // Storing into sub-mesh 2 of an empty mesh also creates 0 and 1, without triangles.
  if (subMesh >= SubMeshCount()) SetSubMeshCount(subMesh + 1);
  _triangles[static_cast<size_t>(subMesh)] = std::move(tris);
  ++_version;
}

std::vector<int> Mesh::Triangles() const {
  std::vector<int> all;
  for (auto& t : _triangles) all.insert(all.end(), t.begin(), t.end());
  return all;
}

const Bounds& Mesh::GetBounds() const {
  if (_boundsVersion != _version) UpdateBounds();
  return _bounds;
}

void Mesh::RecalculateBounds() { UpdateBounds(); }

void Mesh::UpdateBounds() const {
  // Stamped before the early return, so an empty mesh counts as up to date too.
  _boundsVersion = _version;
  if (_vertices.empty()) {
    _bounds = Bounds();
    return;
  }
  // Plain comparisons: the library's fmin/fmax are calls, and this runs over every vertex.
  Vector3 mn = _vertices[0], mx = _vertices[0];
  for (const Vector3& v : _vertices)
    for (int i = 0; i < 3; ++i) {
      mn[i] = v[i] < mn[i] ? v[i] : mn[i];
      mx[i] = v[i] > mx[i] ? v[i] : mx[i];
    }
  _bounds.SetMinMax(mn, mx);
}

int Mesh::FirstNonFiniteVertex() const {
  for (size_t i = 0; i < _vertices.size(); ++i) {
    const Vector3& v = _vertices[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return static_cast<int>(i);
  }
  return -1;
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(_vertices.size());
  for (auto& tris : _triangles)
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
      // A negative index turns into a huge size_t, so the upper check below drops it as well.
      size_t a = static_cast<size_t>(tris[i]), b = static_cast<size_t>(tris[i + 1]),
             c = static_cast<size_t>(tris[i + 2]);
      if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
      // Left at its full length, twice the triangle's area, so larger faces pull a shared vertex's
      // normal more.
      Vector3 f = Vector3::Cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
      n[a] += f;
      n[b] += f;
      n[c] += f;
    }
  for (auto& v : n) v = v.Normalized();
  _normals = std::move(n);
  ++_version;
}

std::shared_ptr<Mesh> Mesh::Clone() const {
  auto m = std::make_shared<Mesh>();
  m->name = name;
  m->_vertices = _vertices;
  m->_normals = _normals;
  m->_uv = _uv;
  m->_triangles = _triangles;
  m->_bounds = _bounds;
  // The copy counts versions from 0, so the stamp is translated: source version 7 with bounds at 7
  // gives 0, while bounds at 5 give ~0u, which forces a recompute.
  m->_boundsVersion = _boundsVersion == _version ? m->_version : ~0u;
  m->SetAssetPath(AssetPath());
  return m;
}
