#pragma once
// Chooses the level scene to play from the stored level index and asks the scene loader for
// it. When it has loaded, builds that level's state and hands it to the grab-and-throw
// controller (its Init), keeping it until the next level has loaded.

#include <memory>

#include "flow/SceneSequence.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class LevelManager;
class Taker;

class LevelLoader : public Behaviour {
 public:
  LevelLoader();
  ~LevelLoader() override;

  void Start() override;
  void RestartLevel();
  // Raises the stored index and loads that level; past the last one play wraps to the first.
  void LoadNext();
  void SetSceneSequence(std::shared_ptr<SceneSequence> sequence) { _sceneSeqence = std::move(sequence); }
  const SceneSequence* Sequence() const { return _sceneSeqence.get(); }
  // The state of the level loaded last, or none before the first load has ended. Ask again at
  // each use: the next load replaces it.
  LevelManager* Level() const { return _level.get(); }

  static void Reflect(TypeBuilder<LevelLoader>& t);

 private:
  void LoadLevelFromProgress();
  void BuildLevel(Taker& controller);

  std::shared_ptr<SceneSequence> _sceneSeqence;
  // Owned here alone; shared only so that the controller and the enemies can hold weak
  // handles that read as none once the next level replaces it.
  std::shared_ptr<LevelManager> _level;
};
