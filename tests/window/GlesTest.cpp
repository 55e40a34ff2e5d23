// The renderer's shaders and passes on an OpenGL ES 3.0 context, the feature set the browser
// build (WebGL 2) has: every program compiles and links with the ES header, and a frame with
// shadows, multisampling and the interface draws. Skipped where no ES context can be made,
// failed where ./test found one can (kit/GlContext.h).

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/GlContext.h"
#include "platform/core/Assets.h"
#include "platform/render/Mesh.h"
#include "platform/ui/Font.h"
#include "platform/window/GlRenderer.h"
#include "window/TestFont.h"

// Three renderers run in turn on one hidden 96 by 64 window and its ES context, each with
// different options and each drawing the same small scene. Every pass is judged by GL's error
// state and by the pixel at the centre. The window and context outlive the loop, since each
// renderer needs them until it is destroyed.
TEST(Gles, TheRendererCompilesAndDrawsOnAnEs3Context) {
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as none, and a driver named in the environment wins over this hint.
  if (!std::getenv("SDL_VIDEODRIVER") && (!display || !*display)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GL_CONTEXT_MISSING("es") << "no video: " << SDL_GetError();
  // SDL reads these attributes when it creates the window and context, so they have to be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("es", 0, 0, 96, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    GL_CONTEXT_MISSING("es") << "no OpenGL ES 3.0 context: " << SDL_GetError();
  }
  std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_NE(version.find("OpenGL ES"), std::string::npos) << version;
  RendererOptions smoothed, multisampled, plain;
  multisampled.msaaSamples = 4;
  plain.smoothEdges = false;
  plain.shadows = false;
  for (const RendererOptions& ro : {smoothed, multisampled, plain}) {
    SCOPED_TRACE(testing::Message() << "msaa " << ro.msaaSamples << ", smoothing " << ro.smoothEdges << ", shadows "
                                    << ro.shadows);
    GlRenderer r;
    std::string error;
    std::vector<uint8_t> ttf;
    // A fatal failure inside the helper returns only from the helper; this wrapper ends the test
    // too.
    ASSERT_NO_FATAL_FAILURE(LoadTestFont(ttf));
    ASSERT_TRUE(r.Init(ttf, error, ro)) << error;
    auto cube = AssetStore::Load<Mesh>("builtin:cube");
    ASSERT_TRUE(cube);
    r.BeginFrame(96, 64, Color(0, 0, 0, 1));
    // The aspect 1.5 is 96 / 64. From height 2, tilted down 20 degrees, the middle ray drops about
    // 1.64 over the 4.5 to the cube's front face, meeting it at y 0.36, within its 0 to 1.
    r.SetCamera(Matrix4x4::TRS({0, 2, -5}, Quaternion::Euler(20, 0, 0), Vector3::one()).Inverse(),
                Matrix4x4::Perspective(60, 1.5f, 0.1f, 100), {0, 2, -5});
    r.DrawSky();
    r.DrawMesh(*cube, -1, Matrix4x4::TRS({0, 0.5f, 0}, Quaternion::identity(), Vector3::one()), Color(1, 0, 0, 1));
    r.DrawMesh(*cube, -1, Matrix4x4::TRS({0, -0.5f, 0}, Quaternion::identity(), {20, 1, 20}), Color(0, 1, 0, 0.5f));
    r.DrawBillboard({1, 1, 0}, 0.5f, Color(1, 1, 1, 1));
    r.DrawText("ES", 4, 4, 12, Color(1, 1, 1, 1));
    r.EndFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    unsigned char px[4] = {0, 0, 0, 0};
    // Read before any buffer swap; the zeroed pixel fails the check if nothing is read.
    glReadPixels(48, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_GT(px[0], 100) << "the red cube at the centre";
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
