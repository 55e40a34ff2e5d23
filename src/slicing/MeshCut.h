#pragma once
// Cutting a mesh along planes as plain arrays: no scene objects, no engine state. The slicer
// component turns the parts made here into physical pieces.

#include <functional>
#include <utility>
#include <vector>

#include "platform/math/Math.h"
#include "slicing/SectionCap.h"

class Mesh;

namespace slicing {

// One part of a mesh: the source or a cut result, in the mesh's space. A cut part is indexed:
// within a sub-mesh, vertices alike in every bit (position, normal, texture coordinate) are
// one, so vertices are split only where a normal, a texture coordinate or a material differs.
struct MeshPart {
  std::vector<Vector3> Vertices;
  std::vector<Vector3> Normals;             // parallel to Vertices
  std::vector<std::vector<int>> Triangles;  // one index list per sub-mesh
  std::vector<Vector2> UV;                  // parallel to Vertices
  // Set where no two vertices are alike in every bit (position, normal, texture coordinate):
  // the cut then finds the vertices its parts share by where they come from alone, without
  // comparing them. MeshDestroy learns it of a mesh once (TwinFree).
  bool distinctVertices = false;

  // Appends one triangle with its own three vertices to sub-mesh `submesh`; the sub-meshes
  // before it keep their (possibly empty) places so that sub-mesh i matches material i.
  void AddTriangle(int submesh, Vector3 v1, Vector3 v2, Vector3 v3, Vector3 n1, Vector3 n2, Vector3 n3, Vector2 t1,
                   Vector2 t2, Vector2 t3);
  // Whether the triangles cover more than `minDoubleArea` (twice the area, summed).
  bool HasArea(float minDoubleArea) const;
  size_t TriangleCount() const;
  // The volume the triangles enclose, positive for a closed surface facing out.
  double Volume() const;
};

// The source part of a mesh: its positions, normals and sub-meshes with the given texture
// coordinates. Attributes are read per vertex, so short arrays are padded with zeros.
MeshPart SourcePart(const Mesh& mesh, const std::vector<Vector2>& uvs);

// The vertices of one sub-mesh of a part being written, found by their bits: a part keeps one
// vertex for each position, normal and texture coordinate alike in every bit (-0 as +0), in
// the order its triangles first name them.
class VertexWelder {
 public:
  // Starts a sub-mesh (vertices are not shared across materials).
  void Begin(size_t expected);
  // The index of the part's vertex alike to (p, n, uv), appended to the arrays if new.
  int Find(MeshPart& part, Vector3 p, Vector3 n, Vector2 uv);
  // Whether two vertices are alike, as Find compares them.
  static bool Alike(Vector3 p, Vector3 n, Vector2 uv, Vector3 q, Vector3 m, Vector2 t);

 private:
  static size_t Hash(Vector3 p, Vector3 n, Vector2 uv);
  std::vector<int> _slots;  // vertex index + 1, 0 when free
  size_t _used = 0;
};

// Allocations kept between cuts.
struct CutScratch {
  std::vector<float> distances;
  std::vector<unsigned char> patterns;
  std::vector<size_t> counts;
  std::vector<CutSegment> segments;
  std::vector<Vector2> uvTo;  // per segment, the texture coordinate at its end
  // Edges of whole triangles lying in the plane: (triangle, corner) pairs, corners 0-2 for the
  // positive side, 3-5 for the negative.
  std::vector<std::pair<size_t, int>> inPlane;
  Cap cap, negativeCap;
  VertexWelder welder;
  CapScratch capScratch;
};

// Both sides of one plane in one pass over `source`: `positive` receives what lies above the
// plane, `negative` what lies below, each closed by a cap where the plane cut it. A triangle
// with a corner on the plane (within rounding) is split through that corner; one lying in the
// plane goes to the side whose surface it is (facing up: below). Either side may be left out
// (null).
void Split(const MeshPart& source, const Plane& plane, MeshPart* positive, MeshPart* negative, CutScratch& scratch);
// One side of a cut: the positive side when `left`, else the negative.
MeshPart CutSide(const MeshPart& source, const Plane& plane, bool left);

// `cascades` passes, each cutting every part by the next plane from `nextPlane`: up to
// 2^cascades parts, the positive part of a cut before its negative part. No pass below one.
// All 2^cascades - 1 planes are drawn before the first pass, in the order the parts are cut
// (pass by pass, part by part); the parts are bit for bit those of splitting each part in turn.
std::vector<MeshPart> Slice(MeshPart source, int cascades, const std::function<Plane()>& nextPlane);

// Whether no two vertices of the part are alike in every bit (-0 as +0).
bool TwinFree(const MeshPart& part);

// Twice the area below which a part of a mesh with these bounds counts as empty.
float EmptyDoubleArea(const Bounds& meshBounds);

}  // namespace slicing
