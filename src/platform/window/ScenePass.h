#pragma once
// The lit scene: the sky (gradient, sun disc, clouds) behind everything, opaque surfaces
// grouped by mesh and texture into instanced draws, then see-through surfaces from the back
// to the front, then the outlines of highlighted items. Light is toon-style: a sun in two
// tones with the shadow map, a sky/ground ambient, a spot highlight, a rim and contour on
// figures, and fog; tiled ground varies over distance so its repeat does not show. Colours
// are added up linearly and written gamma-encoded.

#include <string>
#include <vector>

#include "platform/window/GlResources.h"

class ShadowPass;

class ScenePass {
 public:
  ScenePass() = default;
  ScenePass(const ScenePass&) = delete;
  ScenePass& operator=(const ScenePass&) = delete;
  ~ScenePass();
  bool Init(std::string& error);
  void DrawSky(GlResources& res, const ViewState& view, const LightState& light);
  // `shadow` none: no shadows in this view (overlay views, or shadows switched off).
  void Draw(GlResources& res, std::vector<DrawItem>& items, const ViewState& view, const LightState& light,
            const ShadowPass* shadow);
  void DrawOutlines(GlResources& res, const std::vector<OutlineItem>& outlines, const ViewState& view);

 private:
  // Sets the frame's uniforms on both lit programs and leaves the plain one in use.
  void SetFrameUniforms(const ViewState& view, const LightState& light, const ShadowPass* shadow);
  // With `outlines`, runs holding instances with a rim draw the outline shell too.
  void DrawRuns(GlResources& res, const std::vector<const DrawItem*>& order, bool outlines);

  struct LitUniforms {
    int viewProj = -1, lightViewProj = -1, push = -1, flat = -1;
    int sunDir = -1, sunColor = -1, ambientSky = -1, ambientGround = -1, eye = -1;
    int fogColor = -1, fogRange = -1, shadows = -1, tex = -1, shadowMap = -1;
    int rimColor = -1, saturation = -1;
    int outlineColor = -1, outlinePx = -1, viewport = -1, shellFrom = -1;
    int pointCount = -1, pointPos = -1, pointColor = -1;
  };
  void SetFrameUniforms(unsigned program, const LitUniforms& u, const ViewState& view, const LightState& light,
                        const ShadowPass* shadow);
  unsigned _lit = 0, _litShell = 0, _sky = 0, _skyVao = 0;
  LitUniforms _u, _us;
  bool _shellSet = false;
  int _uSkyInvViewProj = -1, _uSkyTop = -1, _uSkyHorizon = -1, _uSkyFog = -1;
  int _uSkySunDir = -1, _uSkySunColor = -1, _uSkySunCos = -1, _uSkyClouds = -1;
  std::vector<InstanceData> _instances;
  std::vector<const DrawItem*> _opaque, _transparent;
};
