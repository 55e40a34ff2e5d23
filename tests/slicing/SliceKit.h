#pragma once
// Meshes and geometric checks shared by the slicer tests.

#include <map>
#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Mesh.h"
#include "slicing/MeshCut.h"
#include "slicing/MeshDestroy.h"

// Reaches the parts a slicer cut in advance, which are private to the component.
class MeshDestroyProbe {
 public:
  static const std::vector<MeshDestroy::PartMesh>& Precut(const MeshDestroy& m) { return m._precuttedParts; }
};

namespace slicekit {

// Closed meshes wound so that cross(b - a, c - a) points out of the solid, with positions
// shared exactly between neighbouring triangles.
std::shared_ptr<Mesh> Icosphere(int subdivisions, Vector3 scale = Vector3::one(), Vector3 offset = Vector3::zero());
std::shared_ptr<Mesh> Box(Vector3 min, Vector3 max);  // 24 vertices, per-face normals
// A mesh from raw lists, one sub-mesh per index list.
std::shared_ptr<Mesh> Make(std::vector<Vector3> v, std::vector<Vector3> n, std::vector<Vector2> uv,
                           std::vector<std::vector<int>> subMeshes);

// Planes through the origin in directions from the shared generator, as the slicer draws them.
Plane RandomPlaneThroughOrigin();

double Volume(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris);
double Volume(const Mesh& m);
// Edges not shared by exactly two triangles, with corners closer than `tolerance` taken as
// one point; triangles with two such corners are left out, they cover nothing.
int OpenEdges(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris, float tolerance);
// Length of the summed area vectors: zero for a closed, consistently facing surface; a hole
// or a face turned the wrong way leaves (about) its area.
double ClosureGap(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris);
double Area(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris);
int TriangleCount(const std::vector<std::vector<int>>& tris);

}  // namespace slicekit
