#pragma once
// The second-chance panel: freezes the enemies while it is up; accepting puts the taken
// items back and lets the enemies run again, declining restarts the level.

#include "ui/BaseGameOverPanel.h"

class AddItemsPanel : public BaseGameOverPanel {
 public:
  // The accepted second chance: closes the panel with the reward.
  void RewardedAddItems();

  void OnEnable() override;
  static void Reflect(TypeBuilder<AddItemsPanel>& t);

 protected:
  void OnShowCompleted() override {}
  void OnHideCompleted() override;

 private:
  bool _shouldBeRewarded = false;
};
