#pragma once
// Holds the mesh an object draws: the shared asset from level data, or the filter's own
// copy once something asks for it to change it.

#include <memory>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Mesh;

class MeshFilter : public Component {
 public:
  static void Reflect(TypeBuilder<MeshFilter>& t);

  // The mesh as configured (or the own instance, once there is one).
  const std::shared_ptr<Mesh>& SharedMesh() const { return _sharedMesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);
  // The filter's own instance: a copy of the shared mesh made on first access, so changes
  // never reach other users of the asset. None when the filter has no mesh at all.
  const std::shared_ptr<Mesh>& GetMesh();
  // Gives the filter a mesh of its own (pieces made at run time).
  void SetMesh(std::shared_ptr<Mesh> mesh);
  bool HasOwnMesh() const { return _ownMesh && _ownMesh == _sharedMesh; }

 private:
  std::shared_ptr<Mesh> _sharedMesh;
  std::shared_ptr<Mesh> _ownMesh;
};
