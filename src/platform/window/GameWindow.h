#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context. Works on a desktop,
// under Xvfb, and with SDL's offscreen driver over EGL when there is no display at all.

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct WindowEvent {
  enum class Kind {
    None,
    Quit,
    PointerDown,
    PointerMove,
    PointerUp,
    FocusLost,
    FocusGained,
    Resized,
    KeyEscape,
    // The GL context was lost and is back, empty: every GPU object must be made again.
    ContextRestored
  } kind = Kind::None;
  float x = 0, y = 0;  // pointer position in pixels, origin bottom-left
  int width = 0, height = 0;
};

// The largest size up to width x height, with the same 9:16 shape, that fits a screen area
// of usableWidth x usableHeight once the title bar and frame (`decoration` pixels of
// height) are counted. A non-positive usable size leaves the size as asked.
struct WindowSize {
  int width = 0, height = 0;
};
WindowSize FitWindowSize(int width, int height, int usableWidth, int usableHeight, int decoration = 64);

// Where the window's inside goes so that the whole window, its frame of `top`, `left`,
// `bottom` and `right` pixels included, lies in the usable area (x, y, width, height): as
// large as asked where it fits (else shrunk, keeping the shape) and centred in what is left.
struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
};
struct WindowFrame {
  int top = 0, left = 0, bottom = 0, right = 0;
};
WindowRect PlaceWindow(int width, int height, WindowRect usable, WindowFrame frame);

class GameWindow {
 public:
  GameWindow();
  ~GameWindow();
  // Opens the window, shrunk to fit the screen's usable area (FitWindowSize); false with a
  // one-line reason when no display or context is available.
  bool Open(int width, int height, const std::string& title, bool hidden, std::string& error);
  bool IsOpen() const;
  // Drawable size in pixels (differs from the window size on high-DPI screens).
  int Width() const;
  int Height() const;
  void Poll(std::vector<WindowEvent>& out);
  // Puts an event into the window system's own queue, as the desktop would, so that the next
  // Poll reads it like a real one. Pointer positions are window pixels from the top left.
  enum class Injected { FocusLost, FocusGained, Minimised, Restored, PointerDown, PointerMove, PointerUp };
  void Inject(Injected kind, int x = 0, int y = 0);
  void Swap();
  // Reads the back buffer of the frame just drawn (before Swap) as RGBA, top row first.
  std::vector<unsigned char> ReadPixels() const;
  bool SavePng(const std::string& path, std::string& error) const;
  const std::string& RendererName() const;
  void* NativeContext() const;

 private:
  // Moves (and if need be shrinks) the open window so that its frame fits the usable area.
  void FitFrame(WindowRect usable);
  struct Impl;
  std::unique_ptr<Impl> _impl;
};
