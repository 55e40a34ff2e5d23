#pragma once
// Meshes and geometric checks shared by the slicer tests.

#include <functional>
#include <map>
#include <memory>
#include <string>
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
// Non-convex closed meshes. A torus around the y axis; a flat ring (a tube with its ends)
// around y from y = 0 to `height`; a prism of unit cells extruded along z from 0 to `depth`,
// one row string per y (top row first), '#' for a filled cell. Texture coordinates are
// LinearUv of the position.
std::shared_ptr<Mesh> Torus(float radius, float tube, int around, int across);
std::shared_ptr<Mesh> Ring(float inner, float outer, float height, int segments);
std::shared_ptr<Mesh> CellPrism(const std::vector<std::string>& rows, float depth);
// The same mesh with its triangles shared out into sub-meshes by `subMeshOf(face normal)`.
std::shared_ptr<Mesh> WithSubMeshes(const Mesh& m, int count, const std::function<int(Vector3)>& subMeshOf);
// Texture coordinates that are a linear function of the position: interpolation keeps them
// exact, so any point of a cut can be checked against its own position.
Vector2 LinearUv(Vector3 p);
std::shared_ptr<Mesh> WithLinearUv(std::shared_ptr<Mesh> m);

// Closed meshes shaped unlike the game's own, each triangle with its own three vertices
// (but the bumpy sphere) and texture coordinates that are LinearUv of the position. A star
// outline in xy with each edge split into `split` collinear steps, extruded along z; a sphere
// whose radius rises and falls with the direction (`frequency` bumps); a box whose faces are
// grids of quads, with zero-area slivers laid on its faces and through its inside.
std::shared_ptr<Mesh> StarPrism(int points, float inner, float outer, float depth, int split);
std::shared_ptr<Mesh> BumpySphere(int subdivisions, float amplitude, float frequency);
std::shared_ptr<Mesh> GridBoxWithSlivers(int cells);

// Planes that meet a mesh in its own points, on the solids that show each fault of such
// cuts: along the floor and walls of a U and an L, through their inner edges, on the faces of
// a ring and a box, through rows of corners, several planes through one point.
struct DegenerateCase {
  const char* name;
  std::shared_ptr<Mesh> mesh;
  std::vector<Plane> planes;  // pass p cuts every part by planes[p]
  double section;             // of the first plane, less the faces lying in it; < 0: not known
};
std::vector<DegenerateCase> DegenerateCases();
// The area of the mesh's faces lying in the plane with `normal` at their corners.
double FacesInPlane(const Mesh& m, const Plane& plane, Vector3 normal);
// The part's triangles that lie in the plane, per sub-mesh.
std::vector<std::vector<int>> InPlane(const slicing::MeshPart& part, const Plane& plane);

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
// Directed edges (a -> b) without exactly one opposite (b -> a), corners compared exactly:
// zero for a closed surface whose triangles all face the same way. Edges of no length are
// left out.
int UnpairedEdges(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris);
// Directed edges (a -> b, corners compared exactly) that do not occur exactly once with
// exactly one b -> a: zero for a closed two-manifold surface whose triangles all face the
// same way. Stricter than UnpairedEdges, which lets a -> b twice pair with b -> a twice.
int NonManifoldEdges(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris);
// The mesh with its vertices alike in every bit (position, normal, texture coordinate) made
// one, per sub-mesh: the kit's meshes give each face its own.
std::shared_ptr<Mesh> Welded(const Mesh& m);
// Vertices of a part alike (position, normal, texture coordinate; -0 as +0) to another
// vertex that a triangle of the same sub-mesh uses, and vertices no triangle uses: zero for a
// part indexed as tightly as its attributes allow.
int DuplicateVertices(const slicing::MeshPart& part);
// Cap triangles (those with `capNormal` at all three corners) of at most `area`.
int SmallCapTriangles(const std::vector<Vector3>& v, const std::vector<Vector3>& n,
                      const std::vector<std::vector<int>>& tris, Vector3 capNormal, double area);
// The area the cap triangles' outline encloses (their edges that no other cap triangle runs
// back along, summed as a polygon seen along `capNormal`): equal to their summed area where
// none overlaps another, less where they do.
double CapOutlineArea(const std::vector<Vector3>& v, const std::vector<Vector3>& n,
                      const std::vector<std::vector<int>>& tris, Vector3 capNormal);
// The area of the section of a closed mesh by a plane, from the mesh alone: the segments
// where the plane crosses its triangles, each directed by its triangle's facing, summed as a
// polygon (outer boundaries less holes).
double SectionArea(const Mesh& m, const Plane& plane);
// The total area of a part's cap triangles: those with `capNormal` at all three corners.
// `facingWrongWay` counts those among them turned against it (of all but no area).
double CapArea(const std::vector<Vector3>& v, const std::vector<Vector3>& n, const std::vector<std::vector<int>>& tris,
               Vector3 capNormal, int* facingWrongWay = nullptr);
double Area(const std::vector<Vector3>& v, const std::vector<std::vector<int>>& tris);
int TriangleCount(const std::vector<std::vector<int>>& tris);

}  // namespace slicekit
