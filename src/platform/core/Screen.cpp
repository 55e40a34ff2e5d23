/*
 * Keeps the screen's size, safe area and dpi in one run-scoped state that the accessors read and
 * write. The safe area follows the size until it is set on its own, after which size changes leave
 * it alone. The flag parser stores through the same setters, so the two flags may come in either
 * order.
 */
#include "platform/core/Screen.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"

namespace {
struct ScreenState {
  int width = 1080, height = 1920;
  bool customSafe = false;
  Rect safe{0, 0, 1080, 1920};
  float dpi = 160;
};
RunScoped<ScreenState> g_screen;
}  // namespace

int Screen::Width() { return g_screen.Get().width; }
int Screen::Height() { return g_screen.Get().height; }
void Screen::SetSize(int w, int h) {
  auto& s = g_screen.Get();
  s.width = w;
  s.height = h;
  if (!s.customSafe) s.safe = {0, 0, static_cast<float>(w), static_cast<float>(h)};
}
Rect Screen::SafeArea() { return g_screen.Get().safe; }
void Screen::SetSafeArea(Rect r) {
  g_screen.Get().safe = r;
  g_screen.Get().customSafe = true;
}
float Screen::Dpi() { return g_screen.Get().dpi; }
void Screen::SetDpi(float dpi) { g_screen.Get().dpi = dpi; }

bool Screen::ApplyFlag(const std::string& arg) {
  const std::string screen = "--screen=", safe = "--safe-area=";
  if (arg.rfind(screen, 0) == 0) {
    std::string v = arg.substr(screen.size());
    int w = 0, h = 0;
    char end = 0;
    // The trailing %c catches leftover text: 1080x1920 converts two fields and passes, 1080x1920px
    // converts three and is rejected.
    if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &end) != 2 || w <= 0 || h <= 0) {
      Log::Error("flag " + arg + ": expected --screen=WIDTHxHEIGHT with positive sizes");
      return true;
    }
    SetSize(w, h);
    return true;
  }
  if (arg.rfind(safe, 0) == 0) {
    std::string v = arg.substr(safe.size());
    float x = 0, y = 0, w = 0, h = 0;
    char end = 0;
    // Unlike the screen size, a zero width or height passes here, and x and y may be negative.
    if (std::sscanf(v.c_str(), "%f,%f,%f,%f%c", &x, &y, &w, &h, &end) != 4 || w < 0 || h < 0) {
      Log::Error("flag " + arg + ": expected --safe-area=X,Y,WIDTH,HEIGHT in pixels");
      return true;
    }
    SetSafeArea({x, y, w, h});
    return true;
  }
  return false;
}
