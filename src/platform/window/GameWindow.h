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
    KeyEscape
  } kind = Kind::None;
  float x = 0, y = 0;  // pointer position in pixels, origin bottom-left
  int width = 0, height = 0;
};

class GameWindow {
 public:
  GameWindow();
  ~GameWindow();
  // Opens the window; false with a one-line reason when no display or context is available.
  bool Open(int width, int height, const std::string& title, bool hidden, std::string& error);
  bool IsOpen() const;
  // Drawable size in pixels (differs from the window size on high-DPI screens).
  int Width() const;
  int Height() const;
  void Poll(std::vector<WindowEvent>& out);
  void Swap();
  // Reads the back buffer of the frame just drawn (before Swap) as RGBA, top row first.
  std::vector<unsigned char> ReadPixels() const;
  bool SavePng(const std::string& path, std::string& error) const;
  const std::string& RendererName() const;
  void* NativeContext() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};
