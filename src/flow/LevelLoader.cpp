#include "flow/LevelLoader.h"

#include "flow/LevelManager.h"
#include "flow/Progress.h"
#include "flow/SceneLoader.h"
#include "grab/Taker.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

LevelLoader::LevelLoader() = default;
LevelLoader::~LevelLoader() = default;

void LevelLoader::Start() { LoadLevelFromProgress(); }

void LevelLoader::RestartLevel() { LoadLevelFromProgress(); }

void LevelLoader::LoadNext() {
  // Stored before the load, so a later RestartLevel reloads the new level and not the one just
  // left.
  Progress::SetCurrentLevelIndex(Progress::CurrentLevelIndex() + 1);
  LoadLevelFromProgress();
}

void LevelLoader::LoadLevelFromProgress() {
  if (!_sceneSeqence) {
    Log::Error("LevelLoader on " + GetObject()->Path() + ": _sceneSeqence: no level sequence set; no level loaded");
    return;
  }
  for (;;) {
    int32_t index = Progress::CurrentLevelIndex();
    std::optional<std::string> name;
    if (_sceneSeqence->GetSceneNameAt(index, name)) {
      Callback<> onLoaded;
      if (Taker* taker = Engine::Current().FindFirstActive<Taker>()) {
        // Bound now, to the controller found now; it or this loader may be gone by the time the
        // load ends.
        Ref<Taker> controller(taker);
        Ref<LevelLoader> self(this);
        onLoaded = Callback<>([self, controller] {
          if (self && controller) self->BuildLevel(*controller);
        });
      } else {
        Log::Error("LevelLoader: no active Taker among the loaded scenes; " + *name + " loads without a level start");
      }
      SceneLoader::Instance()->LoadGameScene(*name, onLoaded);
      return;
    }
    // Wrapping to the first level needs a first level: stop rather than try index 0 forever.
    if (index == 0) {
      std::string asset = _sceneSeqence->AssetPath().empty() ? "the level sequence" : _sceneSeqence->AssetPath();
      Log::Error(asset + ": _sceneNames[0]: no scene at index 0; no level loaded");
      return;
    }
    Progress::SetCurrentLevelIndex(0);
  }
}

void LevelLoader::BuildLevel(Taker& controller) {
  // The census runs before the last level's state is dropped, so a new level's state never
  // has the address of the one it replaces.
  auto level = std::make_shared<LevelManager>(&controller);
  _level = level;
  level->Prepare();
  controller.Init(level);
}

void LevelLoader::Reflect(TypeBuilder<LevelLoader>& t) {
  t.Field("_sceneSeqence", &LevelLoader::_sceneSeqence)
      .Method("RestartLevel", &LevelLoader::RestartLevel)
      .Method("LoadNext", &LevelLoader::LoadNext);
}
