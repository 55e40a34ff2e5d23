#pragma once
// A bar of cells showing the player's way through the current group of levels; completing
// a group pays a bonus.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

class Sprite;

class LevelProgressBar : public Behaviour {
 public:
  static constexpr int32_t MONEY_REWARD = 50;

  // The cell count of the group holding `index`; barLevelIndex = the level's place in it.
  int32_t GetPositionsCountFromlevelIndex(int32_t index, int32_t& barLevelIndex) const;
  void UpdateProgressBar();
  // The level at the current index has just been won.
  void OnLevelCompleted();

  void Start() override;
  void OnDestroy() override;
  static void Reflect(TypeBuilder<LevelProgressBar>& t);

 private:
  int32_t SizeAt(int64_t group) const;
  void ShowCells(int32_t cells, int32_t done);

  // Levels per group, in order; every later group has the last size.
  const std::vector<int32_t> _desiredProgressSizes{3, 5, 8, 12, 12, 15};
  std::shared_ptr<Sprite> _done;
  std::shared_ptr<Sprite> _undone;
  std::vector<Ref<Image>> _positions;
  Ref<RectTransform> _backgroundRect;
  float _cellSize = 0;
};
