#pragma once
// A level's lesson for a first-time player: a guide object (a finger walking a curve path to
// an item, and a hint) shown from the level's load until the player's first completed take.
// The level's enemies may wait for that take as well, so the first try is not lost while
// the player is still finding out how to hold on an item.

#include "platform/core/Event.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Taker;
class TakeableObject;

class LevelGuide : public Behaviour {
 public:
  // Whether the level's start leaves the enemies standing until the first take.
  bool HoldsEnemies() const { return _holdEnemies && !_done; }
  // The first take of this level has completed.
  bool Done() const { return _done; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Raised once, when the first take has completed.
  Event<> FirstTakeCompleted;

  static void Reflect(TypeBuilder<LevelGuide>& t);

 private:
  void Listen();
  void StopListening();
  void OnTakeCompleted(TakeableObject* item);

  Ref<SceneObject> _guide;
  bool _holdEnemies = true;
  bool _done = false;
  Ref<Taker> _taker;
};
