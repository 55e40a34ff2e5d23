/*
 * Holds one level's state: the enemies left to fall, the items with their starting poses, the
 * waves still to come and the outcome. The constructor takes the census, Prepare subscribes to
 * what was found, and Start sets the clock and the enemies going. Each death shrinks the enemy
 * list and each arriving wave adds to it; when it is empty, OnFieldClear calls the next wave or
 * records the win. A level is won or lost once, and the first outcome stands.
 */
#include "flow/LevelManager.h"

#include <algorithm>

#include "enemies/Enemy.h"
#include "enemies/EnemyWave.h"
#include "flow/LevelGuide.h"
#include "flow/LevelStars.h"
#include "flow/Progress.h"
#include "foundation/IGameOverPanels.h"
#include "grab/HeldItemAid.h"
#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/RigidBody.h"
#include "services/GameFeel.h"
#include "services/analytics/AnalyticsService.h"

using Services::Analytics::AnalyticsService;

LevelManager::ItemInfo::ItemInfo(TakeableObject* item)
    : Item(item), _startPosition(item->GetTransform()->Position()), _startRotation(item->GetTransform()->Rotation()) {}

bool LevelManager::ItemInfo::TryToRestore() {
  TakeableObject* item = Item.Get();
  if (!item || !item->WasTaken()) return false;
  item->GetObject()->SetActive(true);
  // An item put back with its old velocities would fly on from its starting place.
  if (RigidBody* body = item->GetRigidbody()) {
    body->SetVelocity(Vector3::zero());
    body->SetAngularVelocity(Vector3::zero());
  }
  item->GetTransform()->SetPositionAndRotation(_startPosition, _startRotation);
  item->ResetTaken();
  return true;
}

LevelManager::LevelManager(Taker* controller) : _controller(controller) {
  // Enemies waiting in a wave are inactive and so not found here; OnWaveArrived adds them.
  for (Enemy* enemy : engine().FindAllActive<Enemy>()) _enemies.emplace_back(enemy);
  for (TakeableObject* item : engine().FindAllActive<TakeableObject>()) _items.emplace_back(item);
  for (EnemyWave* wave : engine().FindAllActive<EnemyWave>()) _waves.emplace_back(wave);
}

LevelManager::~LevelManager() {
  // Whatever still exists must drop its subscription, or its next event would call into a
  // destroyed object. The enemies, items and waves may be gone already, hence the tests.
  if (LevelGuide* guide = _guide.Get()) guide->EnemiesReleased.Unsubscribe(this, &LevelManager::StartEnemies);
  for (const Ref<Enemy>& enemy : _enemies)
    if (enemy) enemy->DeathEvent.Unsubscribe(this, &LevelManager::OnEnemyDied);
  for (const ItemInfo& info : _items)
    if (info.Item) info.Item->Disabling.Unsubscribe(this, &LevelManager::OnTakeableDestroyed);
  for (const Ref<EnemyWave>& wave : _waves)
    if (wave) wave->Arrived.Unsubscribe(this, &LevelManager::OnWaveArrived);
  if (Taker* controller = _controller.Get()) controller->Thrown.Unsubscribe(this, &LevelManager::OnThrown);
}

void LevelManager::Prepare() {
  // The enemies report their attacks here; a wave's enemies may attack once it has arrived.
  if (const std::weak_ptr<ILevelManager> self = weak_from_this(); !self.expired()) {
    // The handle is weak, so the enemies do not keep the level's state alive. It exists only when
    // a shared_ptr owns this object, so Prepare cannot do this part from the constructor.
    for (const Ref<Enemy>& enemy : _enemies) enemy->SetLevel(self);
    for (const Ref<EnemyWave>& wave : _waves)
      for (Enemy* enemy : wave->Enemies()) enemy->SetLevel(self);
  }
  // The level's guide and aiming aids follow the controller the level was handed to.
  if (Taker* controller = _controller.Get()) {
    for (LevelGuide* guide : engine().FindAllActive<LevelGuide>()) guide->SetController(controller);
    for (HeldItemAid* aid : engine().FindAllActive<HeldItemAid>()) aid->SetController(controller);
  }
  for (const Ref<Enemy>& enemy : _enemies) enemy->DeathEvent.Subscribe(this, &LevelManager::OnEnemyDied);
  for (const ItemInfo& info : _items) info.Item->Disabling.Subscribe(this, &LevelManager::OnTakeableDestroyed);
  for (const Ref<EnemyWave>& wave : _waves) wave->Arrived.Subscribe(this, &LevelManager::OnWaveArrived);
  if (Taker* controller = _controller.Get()) controller->Thrown.Subscribe(this, &LevelManager::OnThrown);
}

void LevelManager::OnThrown(TakeableObject*) {
  // Throws before the start or after the outcome do not count towards the stars.
  if (_started && !_won && !_lost) ++_throws;
}

void LevelManager::Start() {
  _started = true;
  _startTime = Time::TimeSinceStart();
  // A level that teaches keeps its enemies standing until the player's first take or the end
  // of the guide's patience.
  LevelGuide* guide = engine().FindFirstActive<LevelGuide>();
  if (guide && guide->HoldsEnemies()) {
    // `_guide` is set while the level waits on the guide, so a second Start does not subscribe
    // again.
    if (!_guide) {
      _guide.Reset(guide);
      guide->EnemiesReleased.Subscribe(this, &LevelManager::StartEnemies);
      guide->BeginWaiting();
    }
  } else {
    StartEnemies();
  }
  AnalyticsService::Instance()->LogEvent("Level_Started");
}

void LevelManager::StartEnemies() {
  // Start may also call this directly; `_guide` is then empty and there is nothing to undo.
  if (LevelGuide* guide = _guide.Get()) guide->EnemiesReleased.Unsubscribe(this, &LevelManager::StartEnemies);
  _guide.Reset();
  _enemiesRunning = true;
  // An enemy that fell before the start dies inside StartMove and leaves the list: walk a copy.
  const std::vector<Ref<Enemy>> enemies = _enemies;
  for (const Ref<Enemy>& enemy : enemies)
    if (enemy) enemy->StartMove();
  // The waves' clocks run from when the enemies do.
  const std::vector<Ref<EnemyWave>> waves = _waves;
  for (const Ref<EnemyWave>& wave : waves)
    if (wave) wave->Begin();
  // A level may open with waves alone. No death would then report a clear field, so the first wave
  // is called from here.
  if (_enemies.empty() && !_waves.empty()) OnFieldClear();
}

void LevelManager::OnWaveArrived(EnemyWave* wave) {
  wave->Arrived.Unsubscribe(this, &LevelManager::OnWaveArrived);
  auto it = std::find_if(_waves.begin(), _waves.end(), [wave](const Ref<EnemyWave>& w) { return w.Get() == wave; });
  // From here on the wave no longer stands between a clear field and the win.
  if (it != _waves.end()) _waves.erase(it);
  std::vector<Enemy*> joined;
  // The win waits for the death of every listed enemy, so one that is not in play must stay off
  // the list.
  for (Enemy* enemy : wave->Enemies()) {
    if (!enemy->GetObject()->ActiveInHierarchy()) continue;
    _enemies.emplace_back(enemy);
    enemy->DeathEvent.Subscribe(this, &LevelManager::OnEnemyDied);
    joined.push_back(enemy);
  }
  // Only once all have joined: an enemy may die inside StartMove, and with the others not yet
  // listed the field would count as clear too early.
  for (Enemy* enemy : joined) enemy->StartMove();
  // A wave that added nobody has no death to report a clear field. If deaths inside StartMove have
  // already won the level, this call returns at `_won`.
  if (_enemies.empty()) OnFieldClear();
}

void LevelManager::OnFieldClear() {
  if (_won) return;
  // An item still in flight may fell the last enemy after the player was got: the attempt
  // stays lost, and its panel comes now if another panel kept the attack's from showing.
  if (_lost) {
    if (IGameOverPanels* ui = engine().FindFirstActive<IGameOverPanels>()) ui->LosePanel()->Show();
    return;
  }
  // Before the enemies run no wave is called early; StartEnemies checks for an empty field itself.
  if (!_waves.empty()) {
    // Nobody waits for a wave: with the field clear the next one comes now.
    if (!_enemiesRunning) return;
    // The shortest delay wins and a tie goes to the earlier entry: of 20, 10 and 10 the second is
    // taken.
    EnemyWave* next = nullptr;
    for (const Ref<EnemyWave>& wave : _waves)
      if (wave && (!next || wave->Delay() < next->Delay())) next = wave.Get();
    // If every wave left in the list has been destroyed, `next` stays null and the level is won
    // instead of waiting for them.
    if (next) {
      next->ArriveNow();
      return;
    }
  }
  // Set ahead of the steps below, so a further call cannot record the win twice.
  _won = true;
  // The time runs from Start, so waiting for the guide's release is part of it. Without rules a
  // win earns one star.
  if (auto rules = LevelStarRules::Current())
    _stars = rules->StarsFor(_scene, _throws, _kills, Time::TimeSinceStart() - _startTime);
  else
    _stars = 1;
  LevelStars::Record(_index, _stars);
  Progress::SetMaxCompletedLevelIndex(_index);
  GameFeel::LastKill();
  if (IGameOverPanels* ui = engine().FindFirstActive<IGameOverPanels>())
    ui->WinPanel()->Show();
  else
    Log::Error("LevelManager: no UIManager among the loaded scenes for the win panel");
  AnalyticsService::Instance()->LogEvent("Level_Completed");
}

void LevelManager::OnEnemyDied(Enemy* enemy) {
  enemy->DeathEvent.Unsubscribe(this, &LevelManager::OnEnemyDied);
  auto it = std::find_if(_enemies.begin(), _enemies.end(), [enemy](const Ref<Enemy>& e) { return e.Get() == enemy; });
  // An enemy that is not listed changes neither the kills nor the outcome.
  if (it == _enemies.end()) return;
  _enemies.erase(it);
  // Counted before OnFieldClear, which rates the run by its kills: the last one has to be
  // included.
  if (!_won && !_lost) ++_kills;
  if (!_enemies.empty()) return;
  OnFieldClear();
}

// True only for the call that loses the level; after a win or an earlier loss nothing changes.
bool LevelManager::Lose() {
  if (_won || _lost) return false;
  _lost = true;
  return true;
}

void LevelManager::OnTakeableDestroyed(TakeableObject* takeable) {
  takeable->Disabling.Unsubscribe(this, &LevelManager::OnTakeableDestroyed);
}

void LevelManager::RestoreItems() {
  if (Taker* taker = _controller.Get()) taker->ResetTakenData();
  for (ItemInfo& info : _items) {
    // Items that are gone or were not taken are skipped and keep whatever subscription they have.
    if (!info.TryToRestore()) continue;
    // Never twice: an item restored while still listened to keeps one subscription.
    info.Item->Disabling.Unsubscribe(this, &LevelManager::OnTakeableDestroyed);
    info.Item->Disabling.Subscribe(this, &LevelManager::OnTakeableDestroyed);
  }
}
