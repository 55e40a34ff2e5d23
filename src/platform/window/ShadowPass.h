#pragma once
// The sun's shadow map: depth seen from the sun, over a box fitted around what the camera sees
// up to a shadow distance. The box is a sphere around that slice of the view (so it keeps its
// size while the camera turns) moved in whole texels (so shadow edges do not crawl).

#include <string>
#include <vector>

#include "platform/window/GlResources.h"

class ShadowPass {
 public:
  ShadowPass() = default;
  ShadowPass(const ShadowPass&) = delete;
  ShadowPass& operator=(const ShadowPass&) = delete;
  ~ShadowPass();
  bool Init(int size, std::string& error);
  // Draws the shadow casters among `items` (every item with castsShadow) for this view.
  void Render(GlResources& res, const std::vector<DrawItem>& items, const ViewState& view, Vector3 sunDirection);
  const Matrix4x4& LightViewProjection() const { return _lightViewProj; }
  unsigned DepthTexture() const { return _depth; }
  int Size() const { return _size; }
  // Metres of the view that get shadows: the fog takes over from about here, and a shorter
  // reach spreads the map's texels over less ground, so the shadows near the player are crisp.
  float distance = 42;

  // The light's view-projection for a view: exposed so tests can check the fit.
  static Matrix4x4 FitLight(const ViewState& view, Vector3 sunDirection, float distance, int size);

 private:
  unsigned _fbo = 0, _depth = 0, _program = 0;
  int _uLightViewProj = -1;
  int _size = 0;
  Matrix4x4 _lightViewProj;
  std::vector<InstanceData> _instances;
  // What throws a shadow: an item, or a renderer's whole mesh (subMesh -1) for all its
  // sub-meshes at once.
  struct Caster {
    const DrawItem* item;
    int subMesh;
  };
  std::vector<Caster> _order;
};
