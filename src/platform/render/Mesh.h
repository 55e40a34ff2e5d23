#pragma once
// Triangle meshes: positions, normals, one texture-coordinate channel and one triangle list
// per sub-mesh. Shared as assets; a mesh filter may hold its own copy.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/math/Math.h"

class Mesh : public Asset {
 public:
  std::string name;
  // A coarser stand-in drawn where the mesh covers few pixels, and into shadows; none: the
  // mesh itself. Copies (Clone) leave it out, as they may be changed.
  std::shared_ptr<Mesh> lowDetail;

  // A mesh from the text of an OBJ file (material libraries are not read); none with
  // "path: why" when the text is not a usable OBJ file.
  static std::shared_ptr<Mesh> FromObjText(const std::string& text, const std::string& path, std::string& error);
  static constexpr size_t kMaxObjFileBytes = size_t(32) << 20;
  // Corners of one OBJ face: far more than a modelled shape needs (a round cap has a few
  // dozen), few enough that splitting it into triangles stays quick.
  static constexpr size_t kMaxFaceCorners = 256;

  const std::vector<Vector3>& Vertices() const { return _vertices; }
  const std::vector<Vector3>& Normals() const { return _normals; }
  const std::vector<Vector2>& UV() const { return _uv; }
  void SetVertices(std::vector<Vector3> v) {
    _vertices = std::move(v);
    ++_version;
  }
  void SetNormals(std::vector<Vector3> n) {
    _normals = std::move(n);
    ++_version;
  }
  void SetUV(std::vector<Vector2> uv) {
    _uv = std::move(uv);
    ++_version;
  }

  int SubMeshCount() const { return static_cast<int>(_triangles.size()); }
  void SetSubMeshCount(int n) { _triangles.resize(static_cast<size_t>(n < 0 ? 0 : n)); }
  const std::vector<int>& GetTriangles(int subMesh) const { return _triangles[static_cast<size_t>(subMesh)]; }
  void SetTriangles(std::vector<int> tris, int subMesh);
  // All sub-meshes' indices, in order.
  std::vector<int> Triangles() const;

  // Local-space bounds of the vertices; brought up to date on demand after a change.
  const Bounds& GetBounds() const;
  void RecalculateBounds();
  int VertexCount() const { return static_cast<int>(_vertices.size()); }
  // The first vertex that is not a finite point, or -1. Such a mesh is neither cut nor given
  // a collider: a NaN spreads into every piece and body it reaches, and an infinite bound
  // hides the object.
  int FirstNonFiniteVertex() const;
  void RecalculateNormals();
  // A deep copy (mesh filters hand out their own instance).
  std::shared_ptr<Mesh> Clone() const;
  // Bumped on every change, so drawing and colliders know to rebuild.
  unsigned Version() const { return _version; }
  void MarkChanged() { ++_version; }

 private:
  void UpdateBounds() const;
  std::vector<Vector3> _vertices;
  std::vector<Vector3> _normals;
  std::vector<Vector2> _uv;
  std::vector<std::vector<int>> _triangles;
  mutable Bounds _bounds;
  mutable unsigned _boundsVersion = ~0u;
  unsigned _version = 0;
};
