#pragma once
// Chooses the level scene to play from the stored level index and asks the scene loader for
// it; the grab-and-throw controller's Init runs when it has loaded.

#include <memory>

#include "flow/SceneSequence.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class LevelLoader : public Behaviour {
 public:
  void Start() override;
  void RestartLevel();
  // Raises the stored index and loads that level; past the last one play wraps to the first.
  void LoadNext();
  void SetSceneSequence(std::shared_ptr<SceneSequence> sequence) { _sceneSeqence = std::move(sequence); }

  static void Reflect(TypeBuilder<LevelLoader>& t);

 private:
  void LoadLevelFromProgress();

  std::shared_ptr<SceneSequence> _sceneSeqence;
};
