/*
 * Swaps a shared mesh for a private copy on the first GetMesh; ownership holds while both pointers
 * name the same mesh.
 */
#include "platform/render/MeshFilter.h"

#include "platform/render/Mesh.h"

void MeshFilter::Reflect(TypeBuilder<MeshFilter>& t) { t.Field("mesh", &MeshFilter::_sharedMesh); }

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  // Passing the filter's own mesh back keeps it owned.
  if (mesh != _ownMesh) _ownMesh.reset();
  _sharedMesh = std::move(mesh);
}

const std::shared_ptr<Mesh>& MeshFilter::GetMesh() {
  if (!HasOwnMesh() && _sharedMesh) {
    _ownMesh = _sharedMesh->Clone();
    _sharedMesh = _ownMesh;
  }
  return _sharedMesh;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) {
  _ownMesh = mesh;
  _sharedMesh = std::move(mesh);
}
