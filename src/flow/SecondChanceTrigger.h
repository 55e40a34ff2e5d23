#pragma once
// Notices when the player has nothing left to throw while enemies of the started level are
// still alive, and raises its hook then (the level data binds it to the second-chance panel's
// Show), once per attempt: a level load or restart is a new attempt. An item counts as left
// while it is active, and the camera can turn to it, and it is not lying under the level.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class LevelManager;
class Taker;

class SecondChanceTrigger : public Behaviour {
 public:
  void Update() override;
  // Whether the level being played has an item the player can still take or `controller`
  // holds one.
  static bool AnyItemLeft(const Taker* controller);
  bool FiredThisAttempt() const { return _fired; }

  static void Reflect(TypeBuilder<SecondChanceTrigger>& t);

 private:
  EventHook _noItemsLeft;
  // Seconds that nothing must be left before the hook runs: a throw in the air may still win.
  float _delay = 2;
  // The level state last seen, compared by address only: a new one means a new attempt.
  const LevelManager* _attempt = nullptr;
  bool _fired = false;
  float _emptyFor = 0;
};
