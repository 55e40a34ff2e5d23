/*
 * Swaps level scenes beside the user-interface scene by asking the scene manager to unload the old
 * one and load the next. The load finishes later, so the record of the loaded level is updated in
 * its completion callback.
 */
#include "flow/SceneLoader.h"

void SceneLoader::OnCreate() {
  if (!IsSceneLoaded(_uiSceneName)) Engine::Current().Scenes().LoadSceneAsync(_uiSceneName, true);
}

bool SceneLoader::IsSceneLoaded(const std::string& sceneName) const {
  SceneManager& scenes = Engine::Current().Scenes();
  for (int i = 0; i < scenes.SceneCount(); ++i)
    if (scenes.GetSceneAt(i)->Name() == sceneName) return true;
  return false;
}

void SceneLoader::LoadGameScene(const std::string& sceneName, Callback<> onCompleted) {
  SceneManager& scenes = Engine::Current().Scenes();
  if (IsSceneLoaded(sceneName)) {
    // For a restart the record is left alone, as the completed load sets it to this name anyway.
    scenes.UnloadSceneAsync(sceneName);
  } else if (_loadedGameSceneName) {
    scenes.UnloadSceneAsync(*_loadedGameSceneName);
    _loadedGameSceneName.reset();
  }
  auto load = scenes.LoadSceneAsync(sceneName, true);
  // The load may outlast this loader: through the handle the callback then skips the record but
  // still activates the scene.
  Ref<SceneLoader> self(this);
  load->completed.Subscribe([self, sceneName, onCompleted] {
    onCompleted();
    if (SceneLoader* loader = self.Get()) loader->_loadedGameSceneName = sceneName;
    SceneManager& sm = Engine::Current().Scenes();
    sm.SetActiveScene(sm.GetSceneByName(sceneName));
  });
}

void SceneLoader::RestartGame() {
  SceneManager& scenes = Engine::Current().Scenes();
  // The recorded level is about to be replaced; a name kept here would make the next LoadGameScene
  // unload a scene that is gone.
  _loadedGameSceneName.reset();
  // The start scene is the first of the build.
  scenes.LoadScene(0);
  scenes.LoadSceneAsync(_uiSceneName, true);
}

void SceneLoader::Reflect(TypeBuilder<SceneLoader>& t) { t.Field("_uiSceneName", &SceneLoader::_uiSceneName); }
