// The renderer on scenes built in code, in a small offscreen window: shadows, and the draw
// calls that grouping and culling save. Skipped, saying so, where no GL context exists.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/GlContext.h"
#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/Environment.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/window/ShadowPass.h"
#include "platform/window/WindowSystem.h"

namespace {
// The tests drive one cycle: SetUp lays down the data and scene, Open makes the window, LookDown
// and Cube fill the scene, and Frame renders it. BrightnessAt reads the pixels that the last Frame
// captured, so it needs a Frame before it.
class RenderScene : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A data folder whose default look has the sun shining down at 45 degrees towards +x.
    dir = std::make_unique<TempFolder>("render_scene");
    std::filesystem::create_directories(dir->Path() / "themes");
    // The stream is a temporary, closed and flushed at the end of this statement, so the file is
    // complete before the data root points to it.
    std::ofstream(dir->Path() / "themes" / "meadow.json")
        << R"({"sunDirection": [1, -1, 0], "ambientSky": [0.4, 0.4, 0.4], "ambientGround": [0.4, 0.4, 0.4]})";
    AssetStore::SetDataRoot(dir->Path().string());
    MakeScene();
  }
  // The engine goes down before its data folder is removed. The shared material stays, so a second
  // SetUp in one test goes on using it.
  void TearDown() override {
    EngineTest::TearDown();
    dir.reset();
  }
  // Size and visibility are forced whatever the caller passes; only the other options, such as
  // shadows, come through.
  bool Open(const WindowOptions& extra, std::string& why) {
    WindowOptions o = extra;
    o.width = 160;
    o.height = 160;
    o.hidden = true;
    return engine->AddSystem<WindowSystem>().Open(o, why);
  }
  Camera* LookDown(float height) {
    SceneObject* cam = SceneObject::Create("Camera");
    cam->GetTransform()->SetPosition({0, height, 0});
    cam->GetTransform()->SetRotation(Quaternion::Euler(90, 0, 0));
    return cam->AddComponent<Camera>();
  }
  SceneObject* Cube(Vector3 position, Vector3 scale, Color color) {
    SceneObject* o = SceneObject::Create("Cube");
    o->GetTransform()->SetPosition(position);
    o->GetTransform()->SetLocalScale(scale);
    o->AddComponent<MeshFilter>()->SetSharedMesh(AssetStore::Load<Mesh>("builtin:cube"));
    auto* r = o->AddComponent<MeshRenderer>();
    // The first cube's colour decides the material, and later cubes share it whatever colour they
    // pass. Set material to null to start another.
    if (!material) {
      material = std::make_shared<Material>();
      material->color = color;
    }
    r->SetSharedMaterials({material});
    return o;
  }
  // Brightness (0..765) at the screen point of a world position.
  int BrightnessAt(Camera* cam, Vector3 world) {
    auto& ws = engine->GetSystem<WindowSystem>();
    const auto& px = ws.CapturedPixels();
    Vector3 s = cam->WorldToScreenPoint(world);
    // Screen y counts up from the bottom but the captured rows run from the top: at height 160, a
    // y of 80 is row 79. The point must be in view, since the index is not range-checked.
    int x = static_cast<int>(s.x), yFromTop = ws.Height() - 1 - static_cast<int>(s.y);
    const unsigned char* p = &px[static_cast<size_t>((yFromTop * ws.Width() + x) * 4)];
    return p[0] + p[1] + p[2];
  }
  int Frame() {
    auto& ws = engine->GetSystem<WindowSystem>();
    // The capture is requested before the frame runs, so that this frame's pixels are the ones
    // kept.
    ws.RequestCapture();
    engine->Frame();
    return ws.DrawCalls();
  }
  std::unique_ptr<TempFolder> dir;
  std::shared_ptr<Material> material;
};
}  // namespace

TEST_F(RenderScene, AShadowDarkensTheGroundUnderAnItem) {
  for (bool shadows : {true, false}) {
    SCOPED_TRACE(shadows ? "with shadows" : "without shadows");
    TearDown();
    SetUp();
    WindowOptions o;
    o.shadows = shadows;
    std::string why;
    if (!Open(o, why)) GL_CONTEXT_MISSING("core") << why;
    Camera* cam = LookDown(12);
    Cube({0, -0.5f, 0}, {30, 1, 30}, Color(0.8f, 0.8f, 0.8f, 1));
    // A crate hovering 2 m up: with the sun at 45 degrees its shadow lies 2.5 m towards +x.
    Cube({-1, 2.5f, 0}, {1, 1, 1}, Color(0.8f, 0.8f, 0.8f, 1));
    Frame();
    int shadowed = BrightnessAt(cam, {1.5f, 0, 0});
    int open = BrightnessAt(cam, {1.5f, 0, 3});
    int beside = BrightnessAt(cam, {-3.5f, 0, 0});
    EXPECT_NEAR(open, beside, 20) << "the lit ground is even";
    if (shadows)
      EXPECT_LT(shadowed, open * 3 / 4) << "shadowed " << shadowed << ", lit " << open;
    else
      EXPECT_NEAR(shadowed, open, 20);
  }
}

TEST_F(RenderScene, ItemsOfOneMeshAndMaterialShareADrawAndThoseOutOfViewCostNone) {
  std::string why;
  WindowOptions o;
  o.shadows = false;
  if (!Open(o, why)) GL_CONTEXT_MISSING("core") << why;
  LookDown(20);
  Cube({0, 0, 0}, {1, 1, 1}, Color(0.5f, 0.5f, 0.5f, 1));
  int one = Frame();
  for (int i = 0; i < 99; ++i)
    Cube({static_cast<float>(i % 10) - 5, 0, static_cast<float>(i / 10) - 5}, {0.5f, 0.5f, 0.5f}, {});
  EXPECT_EQ(Frame(), one) << "a hundred crates of one material draw as one";
  // Behind the camera: culled, so a pile there adds nothing (not even a draw of no items).
  material = nullptr;
  for (int i = 0; i < 50; ++i) Cube({0, 40.0f + static_cast<float>(i), 0}, {1, 1, 1}, Color(1, 0, 0, 1));
  EXPECT_EQ(Frame(), one);
}

// The light's box holds the whole slice of the view that gets shadows, for views in any
// direction.
TEST(ShadowFit, TheLightsBoxHoldsTheShadowedSliceOfTheView) {
  struct Case {
    Vector3 eye, euler, sun;
  };
  // The last case has view and sun both straight down, where a light basis built from the world's
  // up axis alone would collapse.
  const Case cases[] = {{{0, 4, 0}, {10, 0, 0}, {0.35f, -0.8f, 0.45f}},
                        {{30, 2, -12}, {-20, 135, 0}, {-0.3f, -0.35f, 0.88f}},
                        {{0, 50, 0}, {90, 0, 0}, {0, -1, 0}}};
  const float distance = 60;
  for (const Case& c : cases) {
    ViewState v;
    v.eye = c.eye;
    v.view = Matrix4x4::TRS(c.eye, Quaternion::Euler(c.euler.x, c.euler.y, c.euler.z), Vector3::one()).Inverse();
    v.fieldOfView = 60;
    v.aspect = 0.5625f;
    v.nearClip = 0.3f;
    v.farClip = 1000;
    Matrix4x4 light = ShadowPass::FitLight(v, c.sun, distance, 1024);
    Matrix4x4 camToWorld = v.view.Inverse();
    // Half of the 60 degree field of view: at depth 60 the slice reaches 34.6 up and down and,
    // times the aspect, 19.5 to each side.
    float t = std::tan(30 * Mathf::Deg2Rad);
    // The slice ends at the shadow distance, not at the far clip. It is convex, as the box is, so
    // its eight corners being inside proves the whole slice is.
    for (float d : {v.nearClip, distance})
      for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
          Vector3 world = camToWorld.MultiplyPoint3x4({sx * d * t * v.aspect, sy * d * t, d});
          Vector3 clip = light.MultiplyPoint3x4(world);
          EXPECT_LE(std::fabs(clip.x), 1.0f);
          EXPECT_LE(std::fabs(clip.y), 1.0f);
          EXPECT_LE(std::fabs(clip.z), 1.0f);
        }
  }
}

// A held item sits low before the eye, where the near edge of the player's own tower lies
// between it and the camera: drawn in front, it shows over the edge; left in the world, the
// edge hides it.
TEST_F(RenderScene, WhatIsDrawnInFrontShowsOverNearerScenery) {
  for (bool inFront : {true, false}) {
    SCOPED_TRACE(inFront ? "drawn in front" : "drawn with the world");
    TearDown();
    SetUp();
    std::string why;
    WindowOptions o;
    o.shadows = false;
    if (!Open(o, why)) GL_CONTEXT_MISSING("core") << why;
    Camera* cam = LookDown(10);
    material = nullptr;
    Cube({0, 0, 0}, {1, 1, 1}, Color(1, 0, 0, 1))->GetComponent<Renderer>()->SetDrawnInFront(inFront);
    material = nullptr;
    Cube({0, 4, 0}, {3, 0.5f, 3}, Color(0, 0, 1, 1));
    Frame();
    auto& ws = engine->GetSystem<WindowSystem>();
    const Vector3 s = cam->WorldToScreenPoint({0, 0.5f, 0});
    const int x = static_cast<int>(s.x), yFromTop = ws.Height() - 1 - static_cast<int>(s.y);
    const unsigned char* p = &ws.CapturedPixels()[static_cast<size_t>((yFromTop * ws.Width() + x) * 4)];
    if (inFront)
      EXPECT_GT(p[0], p[2] + 40) << "the slab hides the item: " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    else
      EXPECT_GT(p[2], p[0] + 40) << "the item shows through the slab: " << int(p[0]) << "," << int(p[1]) << ","
                                 << int(p[2]);
  }
}
