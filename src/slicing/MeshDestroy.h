#pragma once
// Breaks the mesh of its object into pieces along random planes through the mesh's origin
// (the cutting itself is in MeshCut.h) and turns every piece into a loose physical object
// placed where the uncut object stood.

#include <memory>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"
#include "slicing/MeshCut.h"

class Mesh;
class Renderer;
class RigidBody;

class MeshDestroy : public Behaviour {
 public:
  // One part of a mesh (the source or a cut result) and, once made, its scene object.
  class PartMesh : public slicing::MeshPart {
   public:
    PartMesh() = default;
    explicit PartMesh(slicing::MeshPart&& part) : slicing::MeshPart(std::move(part)) {}

    // Makes the part's scene object (inactive afterwards is up to the caller); false for a
    // part without triangles or area.
    bool MakeGameobject(MeshDestroy& original);

    SceneObject* GetObject() const { return _object.Get(); }
    ::RigidBody* RigidBody() const { return _rigidBody.Get(); }

   private:
    friend class MeshDestroy;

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

  // Hides the uncut object and returns the live pieces; none, and the object stays, where its
  // mesh was refused for its size or covers no area (nothing there to break).
  std::vector<CuttedItem> CutMesh();
  // Level tools: takes the renderer beside it and the mesh's texture coordinates.
  void Reset();

  void OnCreate() override;
  void Start() override;

  // Each cascade doubles the pieces: 6 gives 64, past which a hit only costs memory and time.
  static constexpr int MaxCascades = 6;
  // The most triangles a mesh may have to be shattered: a cut's time grows with them, and a
  // larger mesh is refused when it loads (it stays whole) rather than stalling the first hit.
  static constexpr size_t MaxTriangles = 100000;

  int Cascades() const { return _cascades; }
  void SetCascades(int c) { _cascades = c; }
  bool PreCut() const { return _preCut; }
  void SetPreCut(bool p) { _preCut = p; }
  const std::vector<Vector2>& StoredUvs() const { return _storedUvs; }
  void SetStoredUvs(std::vector<Vector2> uvs) { _storedUvs = std::move(uvs); }
  // Pieces enclosing less than this share of the whole object's volume are left out (corner
  // wedges and slivers no player sees, which would still be bodies to simulate).
  float SmallestPiece() const { return _smallestPiece; }
  void SetSmallestPiece(float share) { _smallestPiece = share; }
  // The volume of the pieces the last cut left out for their size, in the mesh's space: with
  // the pieces made, the whole object's volume.
  double LeftOutVolume() const { return _leftOutVolume; }
  Renderer* GetRenderer() const { return _renderer.Get(); }
  void SetRenderer(Renderer* r);

 private:
  friend class MeshDestroyProbe;  // tests look at the parts cut in advance

  Mesh* GetMesh();
  // The mesh as shared with the renderer, without the copy GetMesh makes.
  const Mesh* SharedMesh() const;
  std::vector<PartMesh> CalculateSlicedParts();
  std::vector<PartMesh> SliceOnParts(PartMesh main);
  std::vector<CuttedItem> CreateCuttedItemsFromParts(const std::vector<PartMesh>& parts);
  void CaptureDefaults();

  Ref<Renderer> _renderer;
  int _cascades = 1;
  bool _preCut = false;
  // How long a piece lies still before it fades out, and how long the fade takes (PieceFade).
  float _pieceRest = 4;
  float _pieceFade = 1;
  float _smallestPiece = 1e-5f;
  double _leftOutVolume = 0;
  std::vector<Vector2> _storedUvs;
  std::vector<PartMesh> _precuttedParts;
  // Twice the area below which a part counts as empty, from the size of the mesh being cut.
  float _emptyArea = 0;
  // The mesh has more than MaxTriangles, or a point that is not finite: never cut.
  bool _refused = false;
  // Whether the mesh is one that is never cut (logging why, once).
  bool Refuse(const Mesh& mesh);
  bool _noArea = false;    // the mesh covers no area: never cut
  // The mesh cut last (and its vertex count then): whether no two of its vertices are alike,
  // and its volume.
  const Mesh* _learntOf = nullptr;
  size_t _learntVertices = 0;
  bool _twinFree = false;
  double _volume = 0;
};
