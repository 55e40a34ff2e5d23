#pragma once
// A level's lesson for a first-time player: a guide object (a finger walking a curve path to
// an item, and a hint) shown from the level's load until the player's first completed take.
// The level's enemies may wait for that take as well, so the first try is not lost while
// the player is still finding out how to hold on an item; but only for `_patience` seconds
// of play, so a player who never touches an item still meets them. The level's state hands
// it the controller whose takes it watches when the level has loaded.

#include "platform/core/Event.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Taker;
class TakeableObject;

class LevelGuide : public Behaviour {
 public:
  // Whether the level's start leaves the enemies standing until the first take (or the end
  // of the guide's patience).
  bool HoldsEnemies() const { return _holdEnemies && !_released; }
  // The first take of this level has completed.
  bool Done() const { return _done; }
  // The level has started: the patience runs from now. Once.
  void BeginWaiting();
  // Seconds of play the enemies wait for the first take; 0 waits for the take alone.
  float Patience() const { return _patience; }
  // The controller whose first completed take ends the lesson; watched while enabled.
  void SetController(Taker* controller);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Raised once, when the first take has completed.
  Event<> FirstTakeCompleted;
  // Raised once, when the enemies may run: at the first take or when the patience ends,
  // whichever comes first.
  Event<> EnemiesReleased;

  static void Reflect(TypeBuilder<LevelGuide>& t);

 private:
  void Listen();
  void StopListening();
  void OnTakeCompleted(TakeableObject* item);
  void Release();
  Routine WaitOutPatience();

  Ref<SceneObject> _guide;
  bool _holdEnemies = true;
  float _patience = 0;
  bool _done = false;
  bool _waiting = false;
  bool _released = false;
  RoutineHandle _patienceRoutine;
  Ref<Taker> _controller;
  // The controller while subscribed to its takes.
  Ref<Taker> _taker;
};
