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
  // Folder of the player's own files (preferences, analytics outboxes).
  static std::string PersistentDataPath();
  static void SetPersistentDataPath(const std::string& path);
};
