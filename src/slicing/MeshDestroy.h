#pragma once
// Breaks the mesh of its object into pieces along random planes through the mesh's origin
// and turns every piece into a loose physical object placed where the uncut object stood.

#include <memory>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

class Mesh;
class Renderer;
class RigidBody;

class MeshDestroy : public Behaviour {
 public:
  // One part of a mesh: the source or a cut result. A built part shares no vertices between
  // triangles: each triangle owns three consecutive entries of the arrays.
  class PartMesh {
   public:
    PartMesh() = default;
    // The source part: the mesh's positions, normals and sub-meshes with the given
    // texture coordinates.
    PartMesh(const Mesh& mesh, const std::vector<Vector2>& uvs);

    std::vector<Vector3> Vertices;
    std::vector<Vector3> Normals;
    std::vector<std::vector<int>> Triangles;
    std::vector<Vector2> UV;

    void AddTriangle(int submesh, Vector3 vert1, Vector3 vert2, Vector3 vert3, Vector3 normal1, Vector3 normal2,
                     Vector3 normal3, Vector2 uv1, Vector2 uv2, Vector2 uv3);
    void FillArrays();
    // Whether the triangles cover more than `minDoubleArea` (twice the area, summed).
    bool HasArea(float minDoubleArea) const;
    // Makes the part's scene object (inactive afterwards is up to the caller); false for a
    // part without triangles.
    bool MakeGameobject(MeshDestroy& original);

    SceneObject* GetObject() const { return _object.Get(); }
    ::RigidBody* RigidBody() const { return _rigidBody.Get(); }

   private:
    friend class MeshDestroy;

    std::vector<Vector3> _vertices;
    std::vector<Vector3> _normals;
    std::vector<Vector2> _uvs;
    std::vector<std::vector<int>> _triangles;
    Ref<SceneObject> _object;
    Ref<::RigidBody> _rigidBody;
  };

  // A piece handed to the caller, awake and placed over the uncut object.
  class CuttedItem {
   public:
    CuttedItem(const PartMesh& part, MeshDestroy& original);
    SceneObject* GetObject() const { return _object.Get(); }
    ::RigidBody* RigidBody() const { return _rigidBody.Get(); }

   private:
    Ref<SceneObject> _object;
    Ref<::RigidBody> _rigidBody;
  };

  static void Reflect(TypeBuilder<MeshDestroy>& t);

  // Hides the uncut object and returns the live pieces.
  std::vector<CuttedItem> CutMesh();
  // Level tools: takes the renderer beside it and the mesh's texture coordinates.
  void Reset();

  void OnCreate() override;
  void Start() override;

  int Cascades() const { return _cascades; }
  void SetCascades(int c) { _cascades = c; }
  bool PreCut() const { return _preCut; }
  void SetPreCut(bool p) { _preCut = p; }
  const std::vector<Vector2>& StoredUvs() const { return _storedUvs; }
  void SetStoredUvs(std::vector<Vector2> uvs) { _storedUvs = std::move(uvs); }
  Renderer* GetRenderer() const { return _renderer.Get(); }
  void SetRenderer(Renderer* r);

 private:
  friend class MeshDestroyProbe;  // tests reach the cutting steps directly

  Mesh* GetMesh();
  // The mesh, or none without logging: for capturing defaults where a mesh may come later.
  Mesh* FindMesh(bool& hadSource);
  std::vector<PartMesh> CalculateSlicedParts();
  std::vector<PartMesh> SliceOnParts(PartMesh main);
  PartMesh GenerateMesh(const PartMesh& original, Plane plane, bool left);
  // Both sides of one plane in one pass over the part: the same parts as GenerateMesh with
  // left = true and then false. Either side may be left out.
  void Split(const PartMesh& original, Plane plane, PartMesh* positive, PartMesh* negative);
  void AddEdge(int subMesh, PartMesh& partMesh, Vector3 normal, Vector3 vertex1, Vector3 vertex2, Vector2 uv1,
               Vector2 uv2);
  std::vector<CuttedItem> CreateCuttedItemsFromParts(const std::vector<PartMesh>& parts);
  void CaptureDefaults();

  Ref<Renderer> _renderer;
  int _cascades = 1;
  bool _preCut = false;
  std::vector<Vector2> _storedUvs;
  bool edgeSet = false;
  Vector3 edgeVertex;
  Vector2 edgeUV;
  Plane edgePlane;
  std::vector<PartMesh> _precuttedParts;
  // Twice the area below which a part counts as empty, from the size of the mesh being cut.
  float _emptyArea = 0;
  // Per cut: signed distances of the vertices and the side pattern of each triangle, kept
  // to reuse their allocations.
  std::vector<float> _distances;
  std::vector<unsigned char> _patterns;
};
