#pragma once
// The state of the level being played: the enemies still alive and where each takeable item
// lay when the level was loaded. Built and owned by the level loader once a level scene has
// loaded, prepared at once, started on the player's first touch (a level with a guide keeps its
// enemies standing until the first take); it shows the win panel when the last enemy has died
// and can put taken items back. The controller and the enemies hold weak handles to it.

#include <memory>
#include <string>
#include <vector>

#include "foundation/ILevelManager.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

class Enemy;
class EnemyWave;
class LevelGuide;
class TakeableObject;
class Taker;

class LevelManager : public ILevelManager, public std::enable_shared_from_this<LevelManager> {
 public:
  class ItemInfo {
   public:
    explicit ItemInfo(TakeableObject* item);
    // Back to where the item lay, at rest and untaken; false (nothing changed) for an item
    // that was never taken.
    bool TryToRestore();

    Ref<TakeableObject> Item;

   private:
    Vector3 _startPosition;
    Quaternion _startRotation;
  };

  // Census of the active enemies, enemy waves and takeable items among the loaded scenes.
  // The enemies of a wave join when it arrives; the level is won when no enemy is left and
  // no wave is still to come. The controller, if any, drops what it holds when items are
  // restored.
  explicit LevelManager(Taker* controller = nullptr);
  // Drops the subscriptions it still holds: the enemies and items may outlive it.
  ~LevelManager() override;
  LevelManager(const LevelManager&) = delete;
  LevelManager& operator=(const LevelManager&) = delete;

  // Listens to the enemies' deaths and the items' disabling. A manager owned by a shared_ptr
  // also hands itself to the census' enemies and those of its waves.
  void Prepare() override;
  // Sets every enemy running, then reports "Level_Started".
  void Start() override;
  // Lets the controller drop what it holds, then puts every taken item back.
  void RestoreItems() override;
  bool Lose() override;
  bool Won() const override { return _won; }

  // Which level of the sequence this is, for the stars its win earns.
  void SetPlace(int32_t index, std::string scene) {
    _index = index;
    _scene = std::move(scene);
  }
  // How the level is going: items thrown and enemies killed since the start.
  int Throws() const { return _throws; }
  int Kills() const { return _kills; }
  // Stars the win earned (0 before a win).
  int Stars() const { return _stars; }

  // The player's controller this level was handed to, or none.
  Taker* Controller() const { return _controller.Get(); }
  const std::vector<Ref<Enemy>>& Enemies() const { return _enemies; }
  // Whether the player's first touch has started the level.
  bool Started() const { return _started; }
  const std::vector<ItemInfo>& Items() const { return _items; }
  // Waves that have not arrived yet.
  const std::vector<Ref<EnemyWave>>& PendingWaves() const { return _waves; }

 private:
  void OnEnemyDied(Enemy* enemy);
  void StartEnemies();
  void OnTakeableDestroyed(TakeableObject* takeable);
  void OnWaveArrived(EnemyWave* wave);
  // No enemy is left: the next wave comes at once, or the level is won.
  void OnFieldClear();
  void OnThrown(TakeableObject* item);

  Ref<Taker> _controller;
  std::vector<Ref<Enemy>> _enemies;
  std::vector<ItemInfo> _items;
  std::vector<Ref<EnemyWave>> _waves;
  // The level's guide, while the enemies wait for its first take.
  Ref<LevelGuide> _guide;
  bool _started = false;
  bool _enemiesRunning = false;
  bool _won = false;
  bool _lost = false;
  int32_t _index = -1;
  std::string _scene;
  int _throws = 0;
  int _kills = 0;
  int _stars = 0;
  double _startTime = 0;
};
