/*
 * Opens one SDL window with a GL context and turns SDL's event queue into WindowEvents. Open picks
 * a size, creates the window, lets FitFrame correct it for the real frame, then creates the
 * context and records the drawable size. Poll scales pointer positions by that recorded size and
 * refreshes it when a resize arrives. Inject pushes into the same queue that Poll drains. The two
 * free functions hold the size and placement arithmetic and make no SDL calls.
 */
#include "platform/window/GameWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/window/GlApi.h"

// Window and context are both null until Open succeeds, since its failure paths leave them so.
// Width and height are drawable pixels, not window points.
struct GameWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  int width = 0, height = 0;
  std::string renderer;
  int aspectW = 0, aspectH = 0;  // the shape asked for at opening
};

WindowSize FitWindowSize(int width, int height, int usableWidth, int usableHeight, int decoration) {
  WindowSize s{width, height};
  if (usableWidth <= 0 || usableHeight <= 0 || width <= 0 || height <= 0) return s;
  // A decoration taller than the screen would make the room zero or negative, and the scale with
  // it; one pixel is the floor.
  const int roomH = std::max(1, usableHeight - decoration);
  const int roomW = std::max(1, usableWidth);
  // Scale by the tighter side, keeping the asked shape; never grow.
  const double scale = std::min({1.0, static_cast<double>(roomH) / height, static_cast<double>(roomW) / width});
  // 900 x 1600 in an area of 1600 x 864 with 64 of decoration: 800 of room, scale 0.5, height 800,
  // then width 800 * 900 / 1600 = 450.
  s.height = std::max(1, static_cast<int>(height * scale));
  // Taken from the height already rounded, so the two sides agree to within a pixel; the 64-bit
  // product cannot overflow.
  s.width = std::max(1, static_cast<int>(s.height * static_cast<long long>(width) / height));
  return s;
}

WindowRect PlaceWindow(int width, int height, WindowRect usable, WindowFrame frame) {
  WindowRect r{usable.x, usable.y, width, height};
  if (usable.width <= 0 || usable.height <= 0) return r;
  // The side borders come off the width here because FitWindowSize takes its decoration from the
  // height alone.
  const WindowSize fit = FitWindowSize(width, height, usable.width - frame.left - frame.right, usable.height,
                                       frame.top + frame.bottom);
  r.width = fit.width;
  r.height = fit.height;
  const int outerW = r.width + frame.left + frame.right, outerH = r.height + frame.top + frame.bottom;
  // The position is that of the inside: half the spare room, then the border. With 1600 usable
  // from x 0, a width of 450 and borders of 4, the outer width is 458, the spare 1142, and x is
  // 571 + 4 = 575. A window too big for the area starts at its top left instead of hanging off it.
  r.x = usable.x + frame.left + std::max(0, (usable.width - outerW) / 2);
  r.y = usable.y + frame.top + std::max(0, (usable.height - outerH) / 2);
  return r;
}

GameWindow::GameWindow() : _impl(std::make_unique<Impl>()) {}

GameWindow::~GameWindow() {
  // The context goes before its window and the video subsystem last. A failed Open has already
  // given back its own start of the subsystem, so only an open window is counted here.
  if (_impl->context) SDL_GL_DeleteContext(_impl->context);
  if (_impl->window) SDL_DestroyWindow(_impl->window);
  if (_impl->window || _impl->context) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GameWindow::Open(int width, int height, const std::string& title, bool hidden, std::string& error) {
  // Without an X display, fall back to SDL's offscreen driver (EGL, no display needed).
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A driver named in SDL_VIDEODRIVER is left alone, and an empty display variable counts as none.
  // The hint has to come before SDL_InitSubSystem, which picks the driver.
  if (!std::getenv("SDL_VIDEODRIVER") && (!display || !*display) && (!wayland || !*wayland))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("window: video could not start: ") + SDL_GetError();
    return false;
  }
  // The window's pixel format is chosen from these attributes, so they are set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // Kept before the fit below shrinks width and height: FitFrame and the resize handling start
  // from the asked size, so rounding does not add up.
  _impl->aspectW = width;
  _impl->aspectH = height;
  SDL_Rect usable{};
  // A hidden window keeps exactly the size asked. The real frame cannot be measured before the
  // window exists, so this first fit uses the default decoration.
  if (!hidden && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    const WindowSize fit = FitWindowSize(width, height, usable.w, usable.h);
    width = fit.width;
    height = fit.height;
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (hidden) flags |= SDL_WINDOW_HIDDEN;
  _impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!_impl->window) {
    error = std::string("window: could not be created: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // Done before the drawable size is read below, as it may resize the window.
  if (!hidden && usable.w > 0 && usable.h > 0) FitFrame({usable.x, usable.y, usable.w, usable.h});
  _impl->context = SDL_GL_CreateContext(_impl->window);
  if (!_impl->context) {
    error = std::string("window: no OpenGL 3.3 core context: ") + SDL_GetError();
    SDL_DestroyWindow(_impl->window);
    _impl->window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // Swaps do not wait for the screen's refresh, so Swap does not pace the frames.
  SDL_GL_SetSwapInterval(0);
  SDL_GL_GetDrawableSize(_impl->window, &_impl->width, &_impl->height);
  if (_impl->width <= 0 || _impl->height <= 0) {
    _impl->width = width;
    _impl->height = height;
  }
  const GLubyte* r = glGetString(GL_RENDERER);
  _impl->renderer = r ? reinterpret_cast<const char*>(r) : "unknown";
  return true;
}

void GameWindow::FitFrame(WindowRect usable) {
  // The frame is known once the window manager has framed the window; a moment for it. A
  // screen without one (no frame) answers at once with zeros or not at all.
  int top = 0, left = 0, bottom = 0, right = 0;
  bool known = false;
  // At most 20 tries of 10 ms, so a silent window manager delays opening by about 200 ms.
  for (int i = 0; i < 20 && !known; ++i) {
    SDL_PumpEvents();
    known = SDL_GetWindowBordersSize(_impl->window, &top, &left, &bottom, &right) == 0;
    if (!known) SDL_Delay(10);
  }
  // Unknown: the room FitWindowSize keeps, mostly for a title bar.
  if (!known) top = 48, bottom = 16;
  int w = 0, h = 0;
  SDL_GetWindowSize(_impl->window, &w, &h);
  // Starts from the asked size, not the present one: a frame smaller than Open assumed lets the
  // window grow back.
  const WindowRect r = PlaceWindow(_impl->aspectW, _impl->aspectH, usable, {top, left, bottom, right});
  if (r.width != w || r.height != h) SDL_SetWindowSize(_impl->window, r.width, r.height);
  SDL_SetWindowPosition(_impl->window, r.x, r.y);
  // Window managers differ in whether a position places the inside or the frame: look where
  // it went and make up the difference once.
  int x = r.x, y = r.y;
  // Ends as soon as the reported position differs from the one asked; if it never does, this takes
  // about 100 ms and nothing is corrected.
  for (int i = 0; i < 10 && x == r.x && y == r.y; ++i) {
    SDL_PumpEvents();
    SDL_Delay(10);
    SDL_GetWindowPosition(_impl->window, &x, &y);
  }
  // Asked for y 100 and found at 130, the window is asked for 100 - 30 = 70, which the same shift
  // brings to 100.
  if (x != r.x || y != r.y) SDL_SetWindowPosition(_impl->window, r.x - (x - r.x), r.y - (y - r.y));
}

bool GameWindow::IsOpen() const { return _impl->context != nullptr; }
int GameWindow::Width() const { return _impl->width; }
int GameWindow::Height() const { return _impl->height; }
const std::string& GameWindow::RendererName() const { return _impl->renderer; }
void* GameWindow::NativeContext() const { return _impl->context; }

void GameWindow::Poll(std::vector<WindowEvent>& out) {
  SDL_Event e;
  int winW = 1, winH = 1;
  if (_impl->window) SDL_GetWindowSize(_impl->window, &winW, &winH);
  // Drawable pixels per window point: 800 pixels across a 400 point window give 2.
  float sx = winW > 0 ? static_cast<float>(_impl->width) / static_cast<float>(winW) : 1.0f;
  float sy = winH > 0 ? static_cast<float>(_impl->height) / static_cast<float>(winH) : 1.0f;
  // From window points (origin at the top left) to screen pixels (origin at the bottom
  // left); mouse and touch both come through here.
  auto pointer = [&](WindowEvent::Kind k, float x, float y) {
    WindowEvent w;
    w.kind = k;
    w.x = x * sx;
    // With a drawable height of 1600 and a scale of 2, a y of 100 from the top becomes 1600 - 200
    // = 1400 from the bottom.
    w.y = static_cast<float>(_impl->height) - y * sy;
    out.push_back(w);
  };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        out.push_back({WindowEvent::Kind::Quit});
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE) out.push_back({WindowEvent::Kind::KeyEscape});
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL also makes mouse events out of touches. They are dropped, as the finger cases below
        // report the same touch and it would count twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        pointer(WindowEvent::Kind::PointerDown, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        pointer(WindowEvent::Kind::PointerMove, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        pointer(WindowEvent::Kind::PointerUp, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
      // Fingers are not told apart: each one moves the same single pointer.
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Touch positions are fractions of the window.
        pointer(e.type == SDL_FINGERDOWN ? WindowEvent::Kind::PointerDown
                : e.type == SDL_FINGERUP ? WindowEvent::Kind::PointerUp
                                         : WindowEvent::Kind::PointerMove,
                e.tfinger.x * static_cast<float>(winW), e.tfinger.y * static_cast<float>(winH));
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            out.push_back({WindowEvent::Kind::FocusLost});
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
            out.push_back({WindowEvent::Kind::FocusGained});
            break;
          case SDL_WINDOWEVENT_RESIZED:
            // The player's resize keeps the shape the window opened with: the new height rules.
            if (_impl->aspectW > 0 && _impl->aspectH > 0 && e.window.data2 > 0) {
              // Opened at 900 x 1600 and dragged to 700 x 800, the width becomes 800 * 900 / 1600
              // = 450.
              const int w = static_cast<int>(static_cast<long long>(e.window.data2) * _impl->aspectW / _impl->aspectH);
              // One pixel of difference is let pass, so that rounding alone does not set off
              // another resize.
              if (std::abs(w - e.window.data1) > 1) SDL_SetWindowSize(_impl->window, w, e.window.data2);
            }
            [[fallthrough]];
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            SDL_GL_GetDrawableSize(_impl->window, &_impl->width, &_impl->height);
            WindowEvent w;
            w.kind = WindowEvent::Kind::Resized;
            w.width = _impl->width;
            w.height = _impl->height;
            out.push_back(w);
            break;
          }
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
}

void GameWindow::Inject(Injected kind, int x, int y) {
  // Only the event is made: an injected Minimised leaves the window itself as it is.
  if (!_impl->window) return;
  SDL_Event e{};
  const Uint32 id = SDL_GetWindowID(_impl->window);
  auto window = [&](Uint8 what) {
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = what;
  };
  auto button = [&](Uint32 type) {
    e.type = type;
    e.button.windowID = id;
    // Must not be SDL_TOUCH_MOUSEID, and the button must be the left one, or Poll would drop the
    // event.
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  };
  switch (kind) {
    case Injected::FocusLost:
      window(SDL_WINDOWEVENT_FOCUS_LOST);
      break;
    case Injected::FocusGained:
      window(SDL_WINDOWEVENT_FOCUS_GAINED);
      break;
    case Injected::Minimised:
      window(SDL_WINDOWEVENT_MINIMIZED);
      break;
    case Injected::Restored:
      window(SDL_WINDOWEVENT_RESTORED);
      break;
    case Injected::PointerDown:
      button(SDL_MOUSEBUTTONDOWN);
      break;
    case Injected::PointerUp:
      button(SDL_MOUSEBUTTONUP);
      break;
    case Injected::PointerMove:
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = id;
      e.motion.which = 0;
      e.motion.x = x;
      e.motion.y = y;
      break;
  }
  // SDL copies the event into its queue, so the local one may go out of scope.
  SDL_PushEvent(&e);
}

void GameWindow::Swap() {
  if (_impl->window) SDL_GL_SwapWindow(_impl->window);
}
