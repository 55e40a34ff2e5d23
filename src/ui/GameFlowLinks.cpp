/*
 * Forwards requests from the interface to the active LevelLoader, looked up anew on each call;
 * with none active, the request is logged under the caller's name and dropped.
 */
#include "ui/GameFlowLinks.h"

#include <string>

#include "flow/LevelLoader.h"
#include "flow/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace GameFlowLinks {
LevelLoader* FindLevelLoader(const char* who) {
  LevelLoader* loader = Engine::Current().FindFirstActive<LevelLoader>();
  if (!loader) Log::Error(std::string(who) + ": no active LevelLoader among the loaded scenes");
  return loader;
}

void RestartLevel(const char* who) {
  if (LevelLoader* loader = FindLevelLoader(who)) loader->RestartLevel();
}

void LoadNext(const char* who) {
  if (LevelLoader* loader = FindLevelLoader(who)) loader->LoadNext();
}

void RestoreItems(const char* who) {
  // A loader without a level makes this a silent no-op.
  if (LevelLoader* loader = FindLevelLoader(who))
    if (LevelManager* level = loader->Level()) level->RestoreItems();
}
}  // namespace GameFlowLinks
