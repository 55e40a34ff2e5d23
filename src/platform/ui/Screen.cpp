/*
 * Keeps the screen's size, safe area and density in one run-scoped state.
 */
#include "platform/ui/Screen.h"

#include "platform/core/Engine.h"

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
  // The safe area follows the size until SetSafeArea has been called; from then on a resize leaves
  // it as it was set.
  if (!s.customSafe) s.safe = {0, 0, static_cast<float>(w), static_cast<float>(h)};
}
Rect Screen::SafeArea() { return g_screen.Get().safe; }
void Screen::SetSafeArea(Rect r) {
  g_screen.Get().safe = r;
  g_screen.Get().customSafe = true;
}
float Screen::Dpi() { return g_screen.Get().dpi; }
void Screen::SetDpi(float dpi) { g_screen.Get().dpi = dpi; }
