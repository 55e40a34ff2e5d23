/*
 * Turns what can be seen of the game after a frame into a phase and a list of results. Update
 * first looks for a new level, for which BeginLevel clears the counts and hooks up throws and
 * deaths. It then checks in turn for a closed panel, the first touch, and a win or lose panel. The
 * callbacks carry the serial of their level and do nothing once _serial has moved on.
 */
#include "LevelTracker.h"

#include "enemies/Enemy.h"
#include "enemies/EnemyWave.h"
#include "flow/LevelLoader.h"
#include "flow/LevelManager.h"
#include "flow/Progress.h"
#include "flow/SceneLoader.h"
#include "flow/Wallet.h"
#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/ui/EventSystem.h"
#include "ui/BaseGameOverPanel.h"
#include "ui/UIManager.h"

namespace {
bool IsUp(const BaseGameOverPanel* p) { return p && p->GetObject()->ActiveInHierarchy(); }
}  // namespace

BaseGameOverPanel* LevelTracker::PanelOf(int which) const {
  UIManager* ui = Engine::Current().FindFirstActive<UIManager>();
  if (!ui) return nullptr;
  IGameOverPresenter* p = which == 0 ? ui->WinPanel() : which == 1 ? ui->LosePanel() : ui->AddItemsPanel();
  // A missing presenter, or one that is no BaseGameOverPanel, gives null, which IsUp takes as not
  // shown.
  return dynamic_cast<BaseGameOverPanel*>(p);
}

BaseGameOverPanel* LevelTracker::ShownPanel() const {
  for (int i = 0; i < 3; ++i)
    if (BaseGameOverPanel* p = PanelOf(i); IsUp(p)) return p;
  return nullptr;
}

double LevelTracker::LevelSeconds() const { return Time::TimeSinceStart() - (_started ? _startTime : _loadTime); }

void LevelTracker::BeginLevel(LevelManager* manager) {
  Engine& e = Engine::Current();
  _manager = manager;
  ++_serial;
  _phase = Phase::Ready;
  _loadTime = Time::TimeSinceStart();
  _started = false;
  _ended = false;
  _dead.clear();
  _current = LevelResult();
  _current.index = Progress::CurrentLevelIndex();
  SceneLoader* loader = SceneLoader::Instance();
  if (loader && loader->LoadedGameSceneName()) _current.scene = *loader->LoadedGameSceneName();
  if (_current.scene.empty() && e.Scenes().ActiveScene()) _current.scene = e.Scenes().ActiveScene()->Name();
  // Every death of this level counts once; a death reported after the next load does not.
  int serial = _serial;
  // Has to come before _taker and _throwWatch are replaced, as both are needed to take the old
  // watch off.
  if (_taker) _taker->Thrown.Unsubscribe(_throwWatch);
  _taker.Reset(manager->Controller());
  if (_taker) {
    _throwWatch = [this, serial](TakeableObject*) {
      if (serial == _serial && !_ended) ++_current.throws;
    };
    _taker->Thrown.Subscribe(_throwWatch);
  }
  auto watch = [this, serial](Enemy* enemy) {
    enemy->DeathEvent.Subscribe([this, serial](Enemy* dead) {
      if (serial != _serial || _dead.count(dead)) return;
      _dead.insert(dead);
      ++_current.kills;
    });
  };
  for (Enemy* enemy : e.FindAllActive<Enemy>()) {
    watch(enemy);
    ++_current.enemies;
  }
  // Enemies of later waves count from their arrival.
  for (EnemyWave* wave : e.FindAllActive<EnemyWave>()) {
    // The wave's size joins the total at load, while its death watches wait for the arrival: 3
    // enemies on the field and a coming wave of 4 make 7 from the start.
    _current.enemies += static_cast<int>(wave->Enemies().size());
    wave->Arrived.Subscribe([this, serial, watch](EnemyWave* w) {
      if (serial != _serial) return;
      for (Enemy* enemy : w->Enemies()) watch(enemy);
    });
  }
}

int LevelTracker::ItemsLeft() const {
  int left = 0;
  for (TakeableObject* item : Engine::Current().FindAllActive<TakeableObject>())
    if (!item->WasTaken()) ++left;
  return left;
}

void LevelTracker::Update() {
  Engine& e = Engine::Current();
  const LevelLoader* loader = e.FindFirstActive<LevelLoader>();
  LevelManager* manager = loader ? loader->Level() : nullptr;
  if (manager && manager != _manager) BeginLevel(manager);
  if (_phase == Phase::NoLevel) return;
  // BeginLevel leaves _awaitingClose alone, so a panel that goes away in the very frame of the
  // next load still counts as closed.
  if (_awaitingClose && !ShownPanel()) {
    _awaitingClose = false;
    ++_closed;
  }

  bool down = Pointer::IsDown();
  // Needs a fresh press: a pointer that was already down the frame before does not start the
  // level, nor does a press while a panel is up.
  if (!_started && down && !_pointerWasDown && !ShownPanel()) {
    _started = true;
    _startTime = Time::TimeSinceStart();
    if (_phase == Phase::Ready) _phase = Phase::Playing;
  }
  _pointerWasDown = down;

  if (_ended) return;
  BaseGameOverPanel* win = PanelOf(0);
  BaseGameOverPanel* lose = PanelOf(1);
  BaseGameOverPanel* shown = IsUp(win) ? win : IsUp(lose) ? lose : nullptr;
  if (!shown) return;
  // The outcome, time and items are fixed when the panel is first seen, so its settling adds no
  // seconds. Kills and throws go on counting until the row is stored.
  if (_phase != Phase::Ended) {
    _phase = Phase::Ended;
    _current.won = shown == win;
    _current.seconds = LevelSeconds();
    _current.itemsLeft = ItemsLeft();
  }
  // The row is complete once the panel has settled: the win reward is paid by then.
  if (shown->CanBeClosed()) {
    _ended = true;
    _current.money = static_cast<long long>(Wallet::Money());
    _results.push_back(_current);
    _awaitingClose = true;
  }
}
