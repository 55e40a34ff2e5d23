#include "platform/render/Registration.h"

#include "platform/render/Camera.h"
#include "platform/render/CameraShake.h"
#include "platform/render/PointLight.h"
#include "platform/render/Environment.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Outline.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Renderer.h"
#include "platform/core/Registry.h"

// The loaders of the folder's file kinds, defined beside each loader.
void RegisterEnvironmentAssets();
void RegisterMaterialAssets();
void RegisterMeshAssets();
void RegisterTextureAssets();

void RegisterRenderComponents() {
  static const bool done = [] {
    RegisterComponent<Camera>("Camera");
    RegisterComponent<CameraShake>("CameraShake");
    RegisterComponent<PointLight>("PointLight");
    RegisterComponent<EnvironmentTheme>("EnvironmentTheme");
    RegisterComponent<LineRenderer>("LineRenderer");
    RegisterComponent<MeshFilter>("MeshFilter");
    RegisterComponent<Outline>("Outline");
    RegisterComponent<ParticleEffect>("ParticleEffect");
    // The base has no factory, so a level file cannot add a bare renderer that draws nothing.
    RegisterComponentBase<Renderer>("Renderer");
    RegisterComponent<MeshRenderer>("MeshRenderer");
    RegisterComponent<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    RegisterEnvironmentAssets();
    RegisterMaterialAssets();
    RegisterMeshAssets();
    RegisterTextureAssets();
    return true;
  }();
  (void)done;
}
