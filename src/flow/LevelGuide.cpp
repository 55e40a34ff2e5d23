/*
 * Waits for the controller's first completed take, then hides the guide and releases the enemies;
 * the patience timer may release them earlier. `_taker` marks a live subscription, which keeps
 * Listen from subscribing twice and lets StopListening be called repeatedly.
 */
#include "flow/LevelGuide.h"

#include "grab/Taker.h"

void LevelGuide::OnEnable() {
  if (_guide) _guide->SetActive(!_done);
  Listen();
}

void LevelGuide::OnDisable() { StopListening(); }
void LevelGuide::OnDestroy() { StopListening(); }

void LevelGuide::SetController(Taker* controller) {
  StopListening();
  _controller.Reset(controller);
  // While disabled the controller is only remembered; OnEnable subscribes to it.
  if (IsActiveAndEnabled()) Listen();
}

void LevelGuide::Listen() {
  if (_done || _taker) return;
  Taker* taker = _controller.Get();
  if (!taker) return;
  _taker.Reset(taker);
  taker->TakeCompleted.Subscribe(this, &LevelGuide::OnTakeCompleted);
}

void LevelGuide::StopListening() {
  if (Taker* taker = _taker.Get()) taker->TakeCompleted.Unsubscribe(this, &LevelGuide::OnTakeCompleted);
  _taker.Reset();
}

void LevelGuide::OnTakeCompleted(TakeableObject*) {
  if (_done) return;
  _done = true;
  StopListening();
  if (_guide) _guide->SetActive(false);
  FirstTakeCompleted.Invoke();
  Release();
}

void LevelGuide::BeginWaiting() {
  if (_waiting || _released) return;
  _waiting = true;
  if (_patience > 0) _patienceRoutine = StartRoutine(WaitOutPatience());
}

// Game time: a pause or the settings panel does not use up the newcomer's patience.
Routine LevelGuide::WaitOutPatience() {
  co_await WaitSeconds(_patience);
  // Dropped first, because Release stops the routine in this handle and is here called from within
  // that routine.
  _patienceRoutine.Reset();
  Release();
}

void LevelGuide::Release() {
  if (_released) return;
  // Set before the event, so listeners already find HoldsEnemies false and the other trigger
  // cannot raise it again.
  _released = true;
  StopRoutine(_patienceRoutine);
  EnemiesReleased.Invoke();
}

void LevelGuide::Reflect(TypeBuilder<LevelGuide>& t) {
  t.Field("_guide", &LevelGuide::_guide)
      .Field("_holdEnemies", &LevelGuide::_holdEnemies)
      .Field("_patience", &LevelGuide::_patience)
      .AtLeast(0);
}
