/*
 * Keeps the child objects switched off until Begin starts the Arrive routine, which waits,
 * switches them on and raises Arrived a frame later. ArriveNow cuts the wait short, but only
 * between Begin and the arrival, while _coming is set.
 */
#include "enemies/EnemyWave.h"

#include "enemies/Enemy.h"

void EnemyWave::OnCreate() {
  for (auto& child : GetObject()->Children()) child->SetActive(false);
}

std::vector<Enemy*> EnemyWave::Enemies() const {
  std::vector<Enemy*> out;
  GetObject()->GetComponentsInChildren<Enemy>(out, true);
  return out;
}

void EnemyWave::Begin() {
  if (_begun || _arrived) return;
  _begun = true;
  _coming = true;
  _routine = StartRoutine(Arrive(_delay));
}

void EnemyWave::ArriveNow() {
  if (_arrived || !_coming) return;
  // The waiting routine must end first, or both would finish and raise Arrived twice.
  StopRoutine(_routine);
  _routine = StartRoutine(Arrive(0));
}

Routine EnemyWave::Arrive(double delay) {
  if (delay > 0) co_await WaitSeconds(delay);
  for (auto& child : GetObject()->Children()) child->SetActive(true);
  // The enemies start (find the player, set up their animation) before they are told to run.
  co_await NextFrame();
  _arrived = true;
  _coming = false;
  Arrived.Invoke(this);
}

void EnemyWave::Reflect(TypeBuilder<EnemyWave>& t) { t.Field("_delay", &EnemyWave::_delay).AtLeast(0); }
