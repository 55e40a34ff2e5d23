#pragma once
// A group of enemies that joins the level some time after it has started. The enemies are
// children of the wave's object and lie inactive until the wave arrives: then they appear,
// and once they have started (the next frame) the wave announces them through `Arrived`,
// and the level manager sets them running. A wave is called early when the field is clear.

#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Enemy;

class EnemyWave : public Behaviour {
 public:
  static void Reflect(TypeBuilder<EnemyWave>& t);

  // Raised once, with the wave, when its enemies are up and ready to run.
  Event<EnemyWave*> Arrived;

  // The level has started: the wave arrives after its delay.
  void Begin();
  // Arrives now, whatever is left of the delay.
  void ArriveNow();
  bool HasArrived() const { return _arrived; }
  float Delay() const { return _delay; }
  void SetDelay(float seconds) { _delay = seconds; }
  // The wave's enemies, active or not.
  std::vector<Enemy*> Enemies() const;

  // The enemies wait out of play until the wave arrives.
  void OnCreate() override;

 private:
  Routine Arrive(double delay);

  // Seconds of game time from the level's start to the wave's arrival.
  float _delay = 10;
  bool _begun = false;
  bool _coming = false;
  bool _arrived = false;
  RoutineHandle _routine;
};
