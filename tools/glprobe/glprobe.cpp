// Says which GL contexts this machine makes in a hidden window, the way the game and the
// window tests ask for them (SDL's offscreen driver when there is no display): prints
// "core" for OpenGL 3.3 core and "es" for OpenGL ES 3.0, space-separated, and nothing else.
// ./test runs it before the tests; a window test that cannot get a context this printed
// then fails instead of skipping. On purpose none of the game's code: a fault there must
// not hide itself by failing the probe as well.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Makes(int profile, int major, int minor) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  bool made = false;
  if (SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
      using GetString = const unsigned char* (*)(unsigned int);
      auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
      made = getString && getString(0x1F02 /* GL_VERSION */) != nullptr;
      SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return made;
}

}  // namespace

int main() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!std::getenv("SDL_VIDEODRIVER") && (!display || !*display) && (!wayland || !*wayland))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  std::string kinds;
  if (Makes(SDL_GL_CONTEXT_PROFILE_CORE, 3, 3)) kinds += "core";
  if (Makes(SDL_GL_CONTEXT_PROFILE_ES, 3, 0)) kinds += kinds.empty() ? "es" : " es";
  std::printf("%s\n", kinds.c_str());
  return 0;
}
