/*
 * Turns the panel's buttons into calls on the active level loader, which is looked up at each
 * press; when there is none an error is logged. Restore reaches the items through the loader's
 * current level state, which does not exist until a first load has ended.
 */
#include "flow/DebugPanel.h"

#include "flow/LevelLoader.h"
#include "flow/LevelManager.h"
#include "flow/Progress.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace {
LevelLoader* FindLoader() {
  LevelLoader* loader = Engine::Current().FindFirstActive<LevelLoader>();
  if (!loader) Log::Error("DebugPanel: no active LevelLoader among the loaded scenes");
  return loader;
}
}  // namespace

void DebugPanel::Restart() {
  if (LevelLoader* loader = FindLoader()) loader->RestartLevel();
}

void DebugPanel::Next() {
  if (LevelLoader* loader = FindLoader()) loader->LoadNext();
}

void DebugPanel::Prev() {
  // On the first level this stores -1 for a moment; the loader wraps it back to 0.
  Progress::SetCurrentLevelIndex(Progress::CurrentLevelIndex() - 1);
  // The loader reads the stored index, so it has to be lowered first.
  Restart();
}

void DebugPanel::Restore() {
  if (LevelLoader* loader = FindLoader())
    if (LevelManager* level = loader->Level()) level->RestoreItems();
}

void DebugPanel::Reflect(TypeBuilder<DebugPanel>& t) {
  t.Method("Restart", &DebugPanel::Restart)
      .Method("Next", &DebugPanel::Next)
      .Method("Prev", &DebugPanel::Prev)
      .Method("Restore", &DebugPanel::Restore);
}
