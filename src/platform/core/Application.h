#pragma once
// The application's own settings and state: frame rate, pause, quit, the player's folder.

#include <string>

#include "platform/core/Event.h"

class Application {
 public:
  static bool RunInBackground();
  static void SetRunInBackground(bool v);
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);
  static int VSyncCount();
  static void SetVSyncCount(int n);
  static bool IsPaused();
  // Pause and resume (the window losing and regaining focus, or a test).
  static void SetPaused(bool paused);
  static Event<bool> pauseChanged;
  static void Quit();
  static bool QuitRequested();
  // Ends the run with an error (logged): something the game needs is missing, and going on
  // would crash or stall. The first reason is kept for the run's owner, which stops.
  static void Fail(const std::string& reason);
  static const std::string& Failure();  // "" while nothing failed
  // Folder of the player's own files (preferences, analytics outboxes).
  static std::string PersistentDataPath();
  static void SetPersistentDataPath(const std::string& path);
};
