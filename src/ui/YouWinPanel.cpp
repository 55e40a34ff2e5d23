#include "ui/YouWinPanel.h"

#include <string>

#include "flow/LevelStars.h"
#include "flow/Progress.h"
#include "flow/Wallet.h"
#include "foundation/BehaviourExtensions.h"
#include "foundation/CoroutineHelper.h"
#include "ui/GameFlowLinks.h"

RunScoped<Event<>> YouWinPanel::Showing;

namespace {
const Color StarEarned(1.0f, 0.82f, 0.2f, 1.0f);
const Color StarMissed(0.35f, 0.35f, 0.42f, 0.8f);
}  // namespace

void YouWinPanel::OnEnable() {
  _rewardButton->SetInteractable(true);
  _rewardLabel->SetText("0");
  _videoRewardLabel->SetText("+" + std::to_string(VideoReward));
  for (Image* star : {_star1.Get(), _star2.Get(), _star3.Get()})
    if (star) {
      star->SetColor(StarMissed);
      star->GetTransform()->SetLocalScale(Vector3::one());
    }
  Showing->Invoke();
  // The win is kept the moment the panel appears: its reward and the next level's index in
  // one save, so a game closed at the panel neither loses the win nor pays it twice.
  Wallet::TryToAddMoney(static_cast<int64_t>(MoneyReward), true);
  Progress::StoreLevelWon();
}

void YouWinPanel::OnShowCompleted() {
  CountReward(0, MoneyReward);
  RevealStars();
}

void YouWinPanel::RevealStars() {
  // Each earned star lights up and pops a little larger for a moment, a beat after the last.
  Image* stars[3] = {_star1.Get(), _star2.Get(), _star3.Get()};
  for (int i = 0; i < LevelStars::LastWin() && i < 3; ++i) {
    Ref<Image> star(stars[i]);
    if (!star) continue;
    const float at = 0.15f + 0.3f * static_cast<float>(i);
    BehaviourExtensions::DelayedAction(this, at, [star] {
      if (!star) return;
      star->SetColor(StarEarned);
      star->GetTransform()->SetLocalScale(Vector3(1.3f, 1.3f, 1.0f));
    });
    BehaviourExtensions::DelayedAction(this, at + 0.12f, [star] {
      if (star) star->GetTransform()->SetLocalScale(Vector3::one());
    });
  }
}

void YouWinPanel::GetVideoReward() {
  // Once per showing: the button turns itself off.
  _rewardButton->SetInteractable(false);
  Wallet::TryToAddMoney(static_cast<int64_t>(VideoReward), true);
  CountReward(MoneyReward, MoneyReward + VideoReward);
  BehaviourExtensions::DelayedAction(this, 0.3f, [this] { Hide(); });
}

void YouWinPanel::OnHideCompleted() { GameFlowLinks::LoadNext("YouWinPanel"); }

void YouWinPanel::CountReward(int32_t from, int32_t to) {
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
      .Field("_star1", &YouWinPanel::_star1)
      .Field("_star2", &YouWinPanel::_star2)
      .Field("_star3", &YouWinPanel::_star3)
      .Method("GetVideoReward", &YouWinPanel::GetVideoReward);
}
