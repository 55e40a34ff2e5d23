#pragma once
// Loads level scenes one at a time, additively, beside the user-interface scene, which it
// requests once when it is created.

#include <optional>
#include <string>

#include "foundation/Singleton.h"
#include "platform/core/Event.h"

class SceneLoader : public Singleton<SceneLoader> {
 public:
  void OnCreate() override;
  // Unloads the level scene loaded before (or the same scene, for a restart) and loads
  // sceneName. When the load completes: onCompleted, then the record, then the new scene
  // becomes the active one.
  void LoadGameScene(const std::string& sceneName, Callback<> onCompleted = nullptr);
  // The whole game again: the start scene replaces every loaded scene, and the user-interface
  // scene (whose level loader then loads the stored level) is requested beside it.
  void RestartGame();
  // Whether a loaded scene has exactly this name.
  bool IsSceneLoaded(const std::string& sceneName) const;

  const std::string& UiSceneName() const { return _uiSceneName; }
  // The level scene loaded last and not unloaded since.
  const std::optional<std::string>& LoadedGameSceneName() const { return _loadedGameSceneName; }
  static void Reflect(TypeBuilder<SceneLoader>& t);

 private:
  std::string _uiSceneName = "UIScene";
  std::optional<std::string> _loadedGameSceneName;
};
