#pragma once
// The game in a window: an engine system that turns window input into pointer events and
// pause/quit, and draws every frame: each base camera with its overlay stack, the meshes,
// lines and particle bursts they see, the outline of highlighted items, then the user
// interface and the overlay text.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/EngineSystem.h"

class GameWindow;

struct WindowOptions {
  int width = 540;
  int height = 960;
  bool hidden = false;
  std::string fontAsset;       // TTF in the data folder for all text; empty: the system's
  std::string screenshotPath;  // when set, frame `screenshotFrame` is saved as PNG
  long long screenshotFrame = 0;
  int msaaSamples = 0;      // multisampled anti-aliasing; 0: the edge smoothing pass instead
  bool smoothEdges = true;  // the edge smoothing pass (when not multisampling)
  bool shadows = true;
  int shadowMapSize = 1024;
};

class WindowSystem : public EngineSystem {
 public:
  WindowSystem();
  ~WindowSystem() override;
  // Opens the window; false with a one-line reason when there is no display or context.
  bool Open(const WindowOptions& options, std::string& error);
  bool IsOpen() const;
  // True once the screenshot asked for has been written (or failed, with an error logged).
  bool ScreenshotDone() const;
  // Why the screenshot could not be saved ("" when it was, or is still to come).
  const std::string& ScreenshotError() const;
  // The next drawn frame is kept as RGBA pixels, top row first (tests look at them).
  void RequestCapture();
  const std::vector<unsigned char>& CapturedPixels() const;
  // Frames are drawn unless this is turned off (a benchmark times the same frames without
  // drawing them).
  void SetDrawing(bool on);
  // Draw calls of the last drawn frame.
  int DrawCalls() const;
  int Width() const;
  int Height() const;

  // The window itself (tests inject its events).
  GameWindow& Window();

  void ProcessInput() override;
  void Render() override;
  // Reads the window (to see focus come back) and draws the still frame.
  void PausedFrame() override;
  int Order() const override { return 100; }  // draw after everything else has moved

 private:
  void ReadWindow(bool paused);

  struct Impl;
  std::unique_ptr<Impl> _impl;
};
