#include "ui/AddItemsPanel.h"

#include "enemies/Enemy.h"
#include "platform/core/Engine.h"
#include "ui/GameFlowLinks.h"

void AddItemsPanel::OnEnable() {
  // Each showing starts undecided.
  _shouldBeRewarded = false;
  for (Enemy* e : Engine::Current().FindAllActive<Enemy>()) e->Stop();
}

void AddItemsPanel::RewardedAddItems() {
  // Only a closing that actually starts carries the reward; a tap before the panel is
  // closable must not turn a later decline into an acceptance.
  if (!_canBeClosed) return;
  _shouldBeRewarded = true;
  Hide();
}

void AddItemsPanel::OnHideCompleted() {
  if (!_shouldBeRewarded) {
    GameFlowLinks::RestartLevel("AddItemsPanel");
    return;
  }
  _shouldBeRewarded = false;
  for (Enemy* e : Engine::Current().FindAllActive<Enemy>()) e->StartMove();
  GameFlowLinks::RestoreItems("AddItemsPanel");
}

void AddItemsPanel::Reflect(TypeBuilder<AddItemsPanel>& t) {
  ReflectPanel(t);
  t.Method("RewardedAddItems", &AddItemsPanel::RewardedAddItems);
}
