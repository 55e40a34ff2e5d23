// The game's window in a browser: the page's canvas with a WebGL 2 context. Touch and mouse
// are the pointer (the first finger down leads until it lifts), and the canvas follows the
// CSS size of the page at the device's pixel ratio, with the CSS safe-area insets as the
// screen's safe area.
//
// Losing focus pauses until focus comes back. The page being hidden (another app, a locked
// phone), the phone turned on its side (the page asks for it upright) and a lost GL context
// pause too, but the game then goes on only after a tap on the page's pause screen: nobody
// comes back to a level already running. A lost context is given back empty by the browser;
// the renderer then makes its GPU objects again and the level is as it was.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/Screen.h"
#include "platform/window/GameWindow.h"
#include "platform/window/GlApi.h"

namespace {
constexpr const char* kCanvas = "#canvas";
// Past this ratio the fill cost outweighs the sharpness on a phone's GPU.
constexpr double kMaxPixelRatio = 2.0;

// clang-format off
// The safe-area insets of the canvas in CSS pixels (top, right, bottom, left): the page's
// env(safe-area-inset-*), read through a probe element, as far as they reach into the canvas.
// A canvas that does not touch an edge of the page (the portrait column of a phone turned to
// landscape, its notch at the side) loses nothing on that side.
EM_JS(void, web_safe_insets, (float* out), {
  var probe = document.getElementById('safe-area-probe');
  if (!probe) {
    probe = document.createElement('div');
    probe.id = 'safe-area-probe';
    probe.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
        'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) ' +
        'env(safe-area-inset-left)';
    document.body.appendChild(probe);
  }
  var s = getComputedStyle(probe);
  var page = [parseFloat(s.paddingTop) || 0, parseFloat(s.paddingRight) || 0, parseFloat(s.paddingBottom) || 0,
              parseFloat(s.paddingLeft) || 0];
  var canvas = document.querySelector('#canvas');
  var b = canvas ? canvas.getBoundingClientRect() : null;
  var w = window.innerWidth, h = window.innerHeight;
  var v = b ? [page[0] - b.top, b.right - (w - page[1]), b.bottom - (h - page[2]), page[3] - b.left] : page;
  for (var i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = Math.max(0, v[i]);
});

// The page's pause screen (index.html), shown while the game waits for a tap.
EM_JS(void, web_show_pause, (int shown, int lost), {
  if (Module.showPause) Module.showPause(!!shown, !!lost);
});
// clang-format on
}  // namespace

struct GameWindow::Impl {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  int width = 0, height = 0;
  double ratio = 1;
  std::string renderer;
  std::vector<WindowEvent> queued;
  bool mouseDown = false;
  long touchId = -1;  // the finger that is the pointer, -1: none
  bool hidden = false;
  bool awaitingTap = false;  // paused until the pause screen is tapped
  bool contextLost = false;

  // Matches the canvas's pixels to its CSS size; true when they changed.
  bool FitCanvas() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    ratio = std::min(std::max(emscripten_get_device_pixel_ratio(), 1.0), kMaxPixelRatio);
    int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    bool changed = w != width || h != height;
    if (changed) emscripten_set_canvas_element_size(kCanvas, w, h);
    width = w;
    height = h;
    float in[4] = {0, 0, 0, 0};
    web_safe_insets(in);
    float top = in[0] * static_cast<float>(ratio), right = in[1] * static_cast<float>(ratio);
    float bottom = in[2] * static_cast<float>(ratio), left = in[3] * static_cast<float>(ratio);
    Screen::SetSafeArea({left, bottom, std::max(0.0f, static_cast<float>(w) - left - right),
                         std::max(0.0f, static_cast<float>(h) - top - bottom)});
    // Phones lay out at about 160 CSS pixels to the inch.
    Screen::SetDpi(static_cast<float>(160.0 * ratio));
    return changed;
  }

  void Pointer(WindowEvent::Kind kind, double cssX, double cssY) {
    WindowEvent e;
    e.kind = kind;
    e.x = static_cast<float>(cssX * ratio);
    e.y = static_cast<float>(height) - static_cast<float>(cssY * ratio);
    queued.push_back(e);
  }

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* t, void* user) {
    auto* self = static_cast<Impl*>(user);
    for (int i = 0; i < t->numTouches; ++i) {
      const EmscriptenTouchPoint& p = t->touches[i];
      if (!p.isChanged) continue;
      if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
        if (self->touchId >= 0 || self->mouseDown) continue;
        self->touchId = p.identifier;
        self->Pointer(WindowEvent::Kind::PointerDown, p.targetX, p.targetY);
      } else if (p.identifier == self->touchId) {
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
          self->Pointer(WindowEvent::Kind::PointerMove, p.targetX, p.targetY);
        } else {
          self->Pointer(WindowEvent::Kind::PointerUp, p.targetX, p.targetY);
          self->touchId = -1;
        }
      }
    }
    return EM_TRUE;  // no scrolling, zooming or emulated mouse events
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* m, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (self->touchId >= 0) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
      if (m->button != 0) return EM_FALSE;
      self->mouseDown = true;
      self->Pointer(WindowEvent::Kind::PointerDown, m->targetX, m->targetY);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      self->Pointer(WindowEvent::Kind::PointerMove, m->targetX, m->targetY);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
      if (m->button != 0 || !self->mouseDown) return EM_FALSE;
      self->mouseDown = false;
      self->Pointer(WindowEvent::Kind::PointerUp, m->targetX, m->targetY);
    }
    return EM_TRUE;
  }

  // Released pointers when the page goes away, so no press is left hanging.
  void LetGo() {
    if (touchId >= 0 || mouseDown) queued.push_back({WindowEvent::Kind::PointerUp});
    touchId = -1;
    mouseDown = false;
  }

  // Paused until the pause screen is tapped.
  void Hold() {
    LetGo();
    queued.push_back({WindowEvent::Kind::FocusLost});
    awaitingTap = true;
    web_show_pause(1, contextLost ? 1 : 0);
  }

  // The pause screen was tapped: the game goes on unless the page is away or has no picture.
  void Resume() {
    if (!awaitingTap || hidden || contextLost) return;
    awaitingTap = false;
    web_show_pause(0, 0);
    queued.push_back({WindowEvent::Kind::FocusGained});
  }

  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* v, void* user) {
    auto* self = static_cast<Impl*>(user);
    self->hidden = v->hidden;
    if (v->hidden) self->Hold();
    return EM_FALSE;
  }

  static EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (type == EMSCRIPTEN_EVENT_BLUR) {
      self->LetGo();
      self->queued.push_back({WindowEvent::Kind::FocusLost});
    } else if (!self->awaitingTap) {
      self->queued.push_back({WindowEvent::Kind::FocusGained});
    }
    return EM_FALSE;
  }

  // The browser gives the context back only if the loss is acknowledged (EM_TRUE).
  static EM_BOOL OnContextLost(int, const void*, void* user) {
    auto* self = static_cast<Impl*>(user);
    self->contextLost = true;
    self->Hold();
    return EM_TRUE;
  }

  static EM_BOOL OnContextRestored(int, const void*, void* user) {
    auto* self = static_cast<Impl*>(user);
    self->contextLost = false;
    self->queued.push_back({WindowEvent::Kind::ContextRestored});
    web_show_pause(1, 0);
    return EM_TRUE;
  }

  static EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
    auto* self = static_cast<Impl*>(user);
    self->FitCanvas();
    WindowEvent e;
    e.kind = WindowEvent::Kind::Resized;
    e.width = self->width;
    e.height = self->height;
    self->queued.push_back(e);
    return EM_FALSE;
  }
};

namespace {
// The open window's answer to the page's calls below (true: hold, false: resume).
std::function<void(bool)> g_pageCall;
}  // namespace

extern "C" {
// The page's pause screen was tapped.
EMSCRIPTEN_KEEPALIVE void web_resume() {
  if (g_pageCall) g_pageCall(false);
}
// The page holds the game (the phone is on its side) until its pause screen is tapped.
EMSCRIPTEN_KEEPALIVE void web_hold() {
  if (g_pageCall) g_pageCall(true);
}
}

GameWindow::GameWindow() : _impl(std::make_unique<Impl>()) {}

GameWindow::~GameWindow() {
  if (!_impl->context) return;
  g_pageCall = nullptr;
  emscripten_html5_remove_all_event_listeners();
  emscripten_webgl_destroy_context(_impl->context);
}

bool GameWindow::Open(int, int, const std::string&, bool, std::string& error) {
  _impl->FitCanvas();
  EmscriptenWebGLContextAttributes a;
  emscripten_webgl_init_context_attributes(&a);
  a.majorVersion = 2;
  a.minorVersion = 0;
  a.alpha = EM_FALSE;
  a.depth = EM_TRUE;
  a.stencil = EM_FALSE;
  a.antialias = EM_FALSE;
  a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  _impl->context = emscripten_webgl_create_context(kCanvas, &a);
  if (_impl->context <= 0) {
    _impl->context = 0;
    error = "window: this browser gives the page no WebGL 2 context";
    return false;
  }
  emscripten_webgl_make_context_current(_impl->context);
  const GLubyte* r = glGetString(GL_RENDERER);
  _impl->renderer = r ? reinterpret_cast<const char*>(r) : "unknown";

  Impl* self = _impl.get();
  emscripten_set_touchstart_callback(kCanvas, self, EM_TRUE, &Impl::OnTouch);
  emscripten_set_touchmove_callback(kCanvas, self, EM_TRUE, &Impl::OnTouch);
  emscripten_set_touchend_callback(kCanvas, self, EM_TRUE, &Impl::OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, self, EM_TRUE, &Impl::OnTouch);
  emscripten_set_mousedown_callback(kCanvas, self, EM_TRUE, &Impl::OnMouse);
  // A release outside the canvas still ends a press that began on it.
  emscripten_set_mousemove_callback(kCanvas, self, EM_TRUE, &Impl::OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, &Impl::OnMouse);
  emscripten_set_visibilitychange_callback(self, EM_TRUE, &Impl::OnVisibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, &Impl::OnFocus);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, &Impl::OnFocus);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, &Impl::OnResize);
  emscripten_set_webglcontextlost_callback(kCanvas, self, EM_TRUE, &Impl::OnContextLost);
  emscripten_set_webglcontextrestored_callback(kCanvas, self, EM_TRUE, &Impl::OnContextRestored);
  g_pageCall = [self](bool hold) { hold ? self->Hold() : self->Resume(); };
  return true;
}

bool GameWindow::IsOpen() const { return _impl->context != 0; }
int GameWindow::Width() const { return _impl->width; }
int GameWindow::Height() const { return _impl->height; }
const std::string& GameWindow::RendererName() const { return _impl->renderer; }
void* GameWindow::NativeContext() const { return reinterpret_cast<void*>(static_cast<intptr_t>(_impl->context)); }

void GameWindow::Poll(std::vector<WindowEvent>& out) {
  out.insert(out.end(), _impl->queued.begin(), _impl->queued.end());
  _impl->queued.clear();
}

void GameWindow::Inject(Injected kind, int x, int y) {
  WindowEvent e;
  e.x = static_cast<float>(x);
  e.y = static_cast<float>(_impl->height - y);
  switch (kind) {
    case Injected::FocusLost:
    case Injected::Minimised:
      e.kind = WindowEvent::Kind::FocusLost;
      break;
    case Injected::FocusGained:
    case Injected::Restored:
      e.kind = WindowEvent::Kind::FocusGained;
      break;
    case Injected::PointerDown:
      e.kind = WindowEvent::Kind::PointerDown;
      break;
    case Injected::PointerMove:
      e.kind = WindowEvent::Kind::PointerMove;
      break;
    case Injected::PointerUp:
      e.kind = WindowEvent::Kind::PointerUp;
      break;
  }
  _impl->queued.push_back(e);
}

// The browser shows the frame once the frame callback returns.
void GameWindow::Swap() {}
