#pragma once
// Renderers: what an object draws with which materials, and where it is in the world.
// MeshRenderer draws the mesh of the MeshFilter beside it; SkinnedMeshRenderer holds its own.

#include <memory>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

class Material;
class Mesh;

class Renderer : public Behaviour {
 public:
  static void Reflect(TypeBuilder<Renderer>& t);

  // One material per sub-mesh, shared with every other user of the same assets.
  const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return _sharedMaterials; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) { _sharedMaterials = std::move(materials); }
  std::shared_ptr<Material> SharedMaterial() const;

  // The mesh this renderer draws, or none.
  virtual const Mesh* DrawnMesh() const { return nullptr; }
  // The mesh's bounds in its own space; empty at the origin without a mesh.
  Bounds LocalBounds() const;
  // World-space box around the transformed mesh bounds.
  Bounds GetBounds() const;

  // Lights the renderer up white for a moment (a hit), fading out over `seconds`. Drawing
  // only: the materials stay as they are.
  void Flash(float seconds);
  // How strongly the flash shows at game time `now`, 1 at its start down to 0.
  float FlashAmount(double now) const;

  // Brightness the material's colour is drawn with (1 as authored), so parts that share a
  // material, like the pieces of one shattered crate, can still be told apart.
  float Shade() const { return _shade; }
  void SetShade(float s) { _shade = s; }

  // Drawn after the scene, over a cleared depth, like a view model: what is held before the
  // eye shows whole, whatever of the world lies nearer the camera (the player's own tower).
  // Its shadow still falls as usual. Drawing only; set at run time by whoever holds it.
  bool DrawnInFront() const { return _drawnInFront; }
  void SetDrawnInFront(bool v) { _drawnInFront = v; }

  void OnEnable() override;
  void OnDisable() override;
  // Every active, enabled renderer, in the order they were enabled.
  static const std::vector<Renderer*>& Active();

 protected:
  std::vector<std::shared_ptr<Material>> _sharedMaterials;

 private:
  double _flashStart = 0;
  float _flashTime = 0;
  float _shade = 1;
  bool _drawnInFront = false;
};

class MeshRenderer : public Renderer {
 public:
  static void Reflect(TypeBuilder<MeshRenderer>& t);
  const Mesh* DrawnMesh() const override;
};

class SkinnedMeshRenderer : public Renderer {
 public:
  static void Reflect(TypeBuilder<SkinnedMeshRenderer>& t);
  const std::shared_ptr<Mesh>& SharedMesh() const { return _sharedMesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { _sharedMesh = std::move(mesh); }
  const Mesh* DrawnMesh() const override { return _sharedMesh.get(); }

 private:
  std::shared_ptr<Mesh> _sharedMesh;
};
