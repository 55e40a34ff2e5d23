#pragma once
// Watches the level cycle from the outside, the way a player sees it: a new level has loaded
// (the level loader holds a new level state), the player's first touch started it, a panel
// ended it, and the panel has settled (it can be closed; the reward is paid). Keeps one
// LevelResult per ended level and counts the kills and throws of the level being played (the
// controller's throws, whoever works the pointer).

#include <set>
#include <string>
#include <vector>

#include "LevelResult.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

class BaseGameOverPanel;
class Enemy;
class LevelManager;
class Taker;
class TakeableObject;

class LevelTracker {
 public:
  enum class Phase { NoLevel, Ready, Playing, Ended };

  // Once per frame, after the frame.
  void Update();

  Phase CurrentPhase() const { return _phase; }
  // The game-over panel that is up, if any (win, lose or second chance).
  BaseGameOverPanel* ShownPanel() const;
  bool IsDead(const Enemy* e) const { return _dead.count(e) != 0; }
  // Game time since the level being played started (or loaded, before its start).
  double LevelSeconds() const;
  // A serial that changes with every level load.
  int LevelSerial() const { return _serial; }

  const std::vector<LevelResult>& Results() const { return _results; }
  // Ended levels whose panel has since been closed (the next level, or the same one, is on
  // its way).
  int ClosedCount() const { return _closed; }

 private:
  void BeginLevel(LevelManager* manager);
  BaseGameOverPanel* PanelOf(int which) const;
  // Takeable items in play that were never taken.
  int ItemsLeft() const;

  Phase _phase = Phase::NoLevel;
  // The level state last seen, compared by address only: the loader may have dropped it.
  const LevelManager* _manager = nullptr;
  int _serial = 0;
  double _loadTime = 0;
  double _startTime = 0;
  bool _started = false;
  bool _ended = false;
  bool _pointerWasDown = false;
  bool _awaitingClose = false;
  int _closed = 0;
  LevelResult _current;
  // The controller outlives its levels: one watch on its throws, moved to the level's own
  // controller at each load (a watch per level would pile up on it for the whole run).
  Ref<Taker> _taker;
  Callback<TakeableObject*> _throwWatch;
  std::set<const Enemy*> _dead;
  std::vector<LevelResult> _results;
};
