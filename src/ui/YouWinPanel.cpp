#include "ui/YouWinPanel.h"

#include <string>

#include "flow/Progress.h"
#include "flow/Wallet.h"
#include "foundation/BehaviourExtensions.h"
#include "foundation/CoroutineHelper.h"
#include "ui/GameFlowLinks.h"

RunScoped<Event<>> YouWinPanel::Showing;

void YouWinPanel::OnEnable() {
  _rewardButton->SetInteractable(true);
  _rewardLabel->SetText("0");
  _videoRewardLabel->SetText("+" + std::to_string(VideoReward));
  Showing->Invoke();
  // The win is kept the moment the panel appears: its reward and the next level's index in
  // one save, so a game closed at the panel neither loses the win nor pays it twice.
  Wallet::TryToAddMoney(static_cast<int64_t>(MoneyReward), true);
  Progress::StoreLevelWon();
}

void YouWinPanel::OnShowCompleted() { CountReward(0, MoneyReward); }

void YouWinPanel::GetVideoReward() {
  // Once per showing: the button turns itself off.
  _rewardButton->SetInteractable(false);
  Wallet::TryToAddMoney(static_cast<int64_t>(VideoReward), true);
  CountReward(MoneyReward, MoneyReward + VideoReward);
  // The delay equals the counter's 0.3 s, so the label has time to run from 50 to 150 before
  // hiding begins.
  BehaviourExtensions::DelayedAction(this, 0.3f, [this] { Hide(); });
}

void YouWinPanel::OnHideCompleted() { GameFlowLinks::LoadNext("YouWinPanel"); }

void YouWinPanel::CountReward(int32_t from, int32_t to) {
  // The counter holds its own reference to the label and checks it at each step, so it does not
  // reach through the panel.
  Ref<Text> label = _rewardLabel;
  StartRoutine(CoroutineHelper::IntCounter(from, to, 0.3f, [label](int32_t v) {
    if (label) label->SetText(std::to_string(v));
  }));
}

void YouWinPanel::Reflect(TypeBuilder<YouWinPanel>& t) {
  ReflectPanel(t);
  t.Field("_rewardLabel", &YouWinPanel::_rewardLabel)
      .Required()
      .Field("_videoRewardLabel", &YouWinPanel::_videoRewardLabel)
      .Required()
      .Field("_rewardButton", &YouWinPanel::_rewardButton)
      .Required()
      .Method("GetVideoReward", &YouWinPanel::GetVideoReward);
}
