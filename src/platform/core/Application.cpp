/*
 * Holds the application's settings and its pause, quit and failure state in one run-scoped record
 * that the static functions read and write. Most setters only store a value for others to read;
 * SetPaused also notifies behaviours and subscribers, and Fail also logs.
 */
#include "platform/core/Application.h"

#include <cstdlib>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"

namespace {
struct AppState {
  bool runInBackground = true;
  int targetFrameRate = -1;
  int vsync = 1;
  bool paused = false;
  bool quit = false;
  std::string failure;
  std::string dataPath;
};
RunScoped<AppState> g_app;
}  // namespace

Event<bool> Application::pauseChanged;
bool Application::RunInBackground() { return g_app.Get().runInBackground; }
void Application::SetRunInBackground(bool v) { g_app.Get().runInBackground = v; }
int Application::TargetFrameRate() { return g_app.Get().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { g_app.Get().targetFrameRate = fps; }
int Application::VSyncCount() { return g_app.Get().vsync; }
void Application::SetVSyncCount(int n) { g_app.Get().vsync = n; }
bool Application::IsPaused() { return g_app.Get().paused; }
void Application::SetPaused(bool paused) {
  // Repeating the current state notifies nobody. The flag changes before the callbacks run, so
  // IsPaused already gives the new value inside them; behaviours hear of it before subscribers of
  // pauseChanged.
  if (g_app.Get().paused == paused) return;
  g_app.Get().paused = paused;
  if (Engine::HasCurrent()) {
    for (Behaviour* b : Engine::Current().FindAllActive<Behaviour>()) b->OnApplicationPause(paused);
  }
  pauseChanged.Invoke(paused);
}
void Application::Quit() { g_app.Get().quit = true; }
bool Application::QuitRequested() { return g_app.Get().quit; }
void Application::Fail(const std::string& reason) {
  auto& app = g_app.Get();
  if (app.failure.empty()) app.failure = reason.empty() ? "the run failed" : reason;
  Log::Error(reason);
}
const std::string& Application::Failure() { return g_app.Get().failure; }
std::string Application::PersistentDataPath() {
  AppState& a = g_app.Get();
  // The folder is worked out on first use and then kept, so later changes to the environment go
  // unnoticed. A variable that is set but empty counts as unset.
  if (a.dataPath.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg)
      a.dataPath = std::string(xdg) + "/beamgame";
    else if (home && *home)
      a.dataPath = std::string(home) + "/.local/share/beamgame";
    else
      a.dataPath = ".beamgame";
  }
  return a.dataPath;
}
void Application::SetPersistentDataPath(const std::string& path) { g_app.Get().dataPath = path; }
