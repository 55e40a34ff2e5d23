/*
 * Draws into small GL windows and compares the pixels read back with the colours asked for, from a
 * bare clear through renderer calls to a whole engine frame. The order is the same throughout:
 * open the window, draw, finish the frame, then read, because drawing may be deferred until the
 * frame ends. Interface coordinates start at the bottom left and grow upwards, while the pixels
 * come back as four-byte RGBA with the top row first, so interface height y lands in row height -
 * 1 - y.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "kit/GlContext.h"
#include "platform/window/GameWindow.h"

// Needs a display or an offscreen GL context; skipped, saying so, where there is none
// (failed where ./test found one can: kit/GlContext.h).
TEST(Window, OpensAContextAndReadsBackWhatWasDrawn) {
  GameWindow w;
  std::string error;
  if (!w.Open(64, 48, "test", true, error)) GL_CONTEXT_MISSING("core") << error;
  glViewport(0, 0, w.Width(), w.Height());
  glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  auto px = w.ReadPixels();
  // Stops the test on a wrong size, since the checks below index the buffer directly.
  ASSERT_EQ(px.size(), static_cast<size_t>(w.Width() * w.Height() * 4));
  EXPECT_EQ(px[0], 255);
  // 0.5 of 255 is 127.5, which may be stored as 127 or 128.
  EXPECT_NEAR(px[1], 128, 1);
  EXPECT_EQ(px[2], 0);
}

#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"
#include "platform/ui/Font.h"
#include "platform/window/GlRenderer.h"
#include "window/TestFont.h"

namespace {
std::shared_ptr<Mesh> Quad() {
  auto m = std::make_shared<Mesh>();
  m->SetVertices({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
  m->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
  m->SetUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // Both triangles run clockwise as seen from the -Z side, the side the normals point to; the
  // tests view the quad from there.
  m->SetTriangles({0, 2, 1, 0, 3, 2}, 0);
  return m;
}
}  // namespace

TEST(Window, DrawsALitMeshInFrontOfTheCameraAndText) {
  GameWindow w;
  std::string error;
  if (!w.Open(120, 80, "test", true, error)) GL_CONTEXT_MISSING("core") << error;
  // Declared after the window, so it is destroyed first, while the window still exists.
  GlRenderer r;
  std::vector<uint8_t> ttf;
  // A fatal assertion inside a helper only returns from that helper; this wrapper ends the test
  // too.
  ASSERT_NO_FATAL_FAILURE(LoadTestFont(ttf));
  ASSERT_TRUE(r.Init(ttf, error)) << error;
  r.BeginFrame(w.Width(), w.Height(), Color(0, 0, 0, 1));
  // Camera at the origin looking along +Z; the quad 5 units ahead faces it.
  Matrix4x4 view = Matrix4x4::TRS({0, 0, 0}, Quaternion::identity(), {1, 1, 1}).Inverse();
  r.SetCamera(view, Matrix4x4::Perspective(60, 1.5f, 0.1f, 100), {0, 0, 0});
  r.SetLight({0, 0, 1}, Color(1, 1, 1), Color(0, 0, 0));
  auto quad = Quad();  // drawing is deferred to the end of the view: the mesh must outlive it
  r.DrawMesh(*quad, -1, Matrix4x4::TRS({0, 0, 5}, Quaternion::identity(), {1, 1, 1}), Color(1, 0, 0, 1));
  r.DrawRect({0, 0, 10, 10}, Color(0, 1, 0, 1));
  r.DrawText("HUD", 60, 60, 16, Color(1, 1, 1, 1));
  r.EndFrame();
  auto px = w.ReadPixels();
  // For a 120 pixel wide window, at(60, 40) starts at byte (40 * 120 + 60) * 4 = 19440.
  auto at = [&](int x, int yFromTop) { return &px[static_cast<size_t>((yFromTop * w.Width() + x) * 4)]; };
  EXPECT_GT(at(60, 40)[0], 200);  // centre: the red quad, lit head-on
  EXPECT_LT(at(60, 40)[1], 30);
  EXPECT_GT(at(2, 77)[1], 200);  // bottom-left: the green rect
  int bright = 0;
  // With a 60 degree view at distance 5, the quad reaches about 14 pixels either side of row 40,
  // so it starts near row 26 and these rows stay clear of it.
  for (int y = 5; y < 25; ++y)
    for (int x = 60; x < 95; ++x) bright += at(x, y)[0] > 128 && at(x, y)[1] > 128;
  EXPECT_GT(bright, 10);  // the text left white pixels above the quad
}

// Interface images of many textures, each half over the one before, with text over them all:
// they keep their drawing order and still share a couple of draws instead of one each.
TEST(Window, InterfaceImagesOfManyTexturesKeepTheirOrderInFewDraws) {
  GameWindow w;
  std::string error;
  if (!w.Open(120, 40, "test", true, error)) GL_CONTEXT_MISSING("core") << error;
  RendererOptions plain;
  plain.smoothEdges = false;
  plain.shadows = false;
  GlRenderer r;
  std::vector<uint8_t> ttf;
  ASSERT_NO_FATAL_FAILURE(LoadTestFont(ttf));
  ASSERT_TRUE(r.Init(ttf, error, plain)) << error;
  constexpr int kImages = 10;
  // Blue flips between 0 and 1 from one image to the next, so a neighbour drawn on top by mistake
  // cannot pass for the right one. Image 3, for example, is about (85, 170, 255) in bytes.
  auto colour = [](int i) { return Color(i / 9.0f, 1 - i / 9.0f, static_cast<float>(i % 2), 1); };
  // Owns the textures until the test ends, as the draw calls get raw pointers.
  std::vector<std::unique_ptr<Texture2D>> textures;
  for (int i = 0; i < kImages; ++i) {
    textures.push_back(std::make_unique<Texture2D>(2, 2));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) textures.back()->SetPixel(x, y, colour(i));
  }
  r.BeginFrame(w.Width(), w.Height(), Color(0, 0, 0, 1));
  for (int i = 0; i < kImages; ++i)
    r.DrawImage({static_cast<float>(i * 10), 0, 20, 20}, Color(1, 1, 1, 1), textures[static_cast<size_t>(i)].get(), 0,
                0, 1, 1);
  r.DrawRect({0, 20, 120, 20}, Color(1, 1, 1, 1));
  // Uses the first texture again after the bar. Moving this draw forward to join the earlier one
  // would leave it under the bar, and white would show at (5, 5).
  r.DrawImage({0, 30, 10, 10}, Color(1, 1, 1, 1), textures[0].get(), 0, 0, 1, 1);
  r.EndFrame();
  EXPECT_LE(r.DrawCalls(), 2) << "eleven textures";
  auto px = w.ReadPixels();
  auto at = [&](int x, int yFromTop) { return &px[static_cast<size_t>((yFromTop * w.Width() + x) * 4)]; };
  for (int i = 0; i < kImages; ++i) {
    SCOPED_TRACE(testing::Message() << "image " << i);
    // Column i * 10 + 5 lies in the left half of image i, which also covers the right half of
    // image i - 1, so the later image must win. Row 35 is height 4, below the bar.
    const unsigned char* p = at(i * 10 + 5, 35);
    const Color want = colour(i);
    EXPECT_NEAR(p[0], want.r * 255, 3);
    EXPECT_NEAR(p[1], want.g * 255, 3);
    EXPECT_NEAR(p[2], want.b * 255, 3);
  }
  EXPECT_GT(at(60, 15)[2], 250) << "the white bar over the images";
  EXPECT_NEAR(at(5, 5)[0], 0, 3) << "the first image again, over the bar";
  EXPECT_GT(at(5, 5)[1], 250);
}

#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/window/WindowSystem.h"

using WindowScene = EngineTest;

TEST_F(WindowScene, DrawsWhatTheCameraSeesAndTheUserInterfaceOnTop) {
  MakeScene();
  auto& ws = engine->AddSystem<WindowSystem>();
  std::string error;
  WindowOptions o;
  o.width = 160;
  o.height = 120;
  o.hidden = true;
  if (!ws.Open(o, error)) GL_CONTEXT_MISSING("core") << error;
  SceneObject* cam = SceneObject::Create("Camera");
  auto* c = cam->AddComponent<Camera>();
  c->SetBackgroundColor(Color(0, 0, 1, 1));
  SceneObject* cube = SceneObject::Create("Cube");
  cube->GetTransform()->SetPosition({0, 0, 5});
  cube->AddComponent<MeshFilter>()->SetSharedMesh(AssetStore::Load<Mesh>("builtin:cube"));
  auto mat = std::make_shared<Material>();
  mat->color = Color(1, 0, 0, 1);
  auto* mr = cube->AddComponent<MeshRenderer>();
  mr->SetSharedMaterials({mat});
  SceneObject* canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  SceneObject* panel = SceneObject::Create("Panel", canvas->GetTransform());
  auto* rt = panel->AddComponent<RectTransform>();
  // Anchors and pivot all sit on the bottom-left corner, so the panel covers the 20 by 20 pixels
  // there, including the one checked at (3, h - 3).
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({0, 0});
  rt->SetPivot({0, 0});
  rt->SetSizeDelta({20, 20});
  panel->AddComponent<Image>()->SetColor(Color(0, 1, 0, 1));
  // Must come before the frame, whose pixels are read afterwards.
  ws.RequestCapture();
  engine->Frame();
  const auto& px = ws.CapturedPixels();
  ASSERT_EQ(px.size(), static_cast<size_t>(ws.Width() * ws.Height() * 4));
  auto at = [&](int x, int yFromTop) { return &px[static_cast<size_t>((yFromTop * ws.Width() + x) * 4)]; };
  int w = ws.Width(), h = ws.Height();
  // The red limit is loose because this test sets no light of its own; low blue is what rules out
  // the background.
  EXPECT_GT(at(w / 2, h / 2)[0], 100);  // the cube, in front of the camera
  EXPECT_LT(at(w / 2, h / 2)[2], 60);
  EXPECT_GT(at(3, 3)[2], 200);      // background at the top left
  EXPECT_GT(at(3, h - 3)[1], 200);  // the green panel at the bottom left
}
