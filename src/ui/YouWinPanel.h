#pragma once
// The win panel: pays the level reward and stores the win as it appears, counts the reward
// up once it has appeared, offers a bonus that triples the shown reward, and leads to the
// next level when it closes.

#include <cstdint>

#include "platform/core/Event.h"
#include "platform/core/RunScoped.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "ui/BaseGameOverPanel.h"

class YouWinPanel : public BaseGameOverPanel {
 public:
  static constexpr int32_t MoneyReward = 50;
  static constexpr int32_t VideoReward = 100;
  // Raised each time a win panel becomes active, before the won level's index moves on.
  static RunScoped<Event<>> Showing;

  void GetVideoReward();

  void OnEnable() override;
  static void Reflect(TypeBuilder<YouWinPanel>& t);

 protected:
  void OnShowCompleted() override;
  void OnHideCompleted() override;

 private:
  void CountReward(int32_t from, int32_t to);

  Ref<Text> _rewardLabel;
  Ref<Text> _videoRewardLabel;
  Ref<Button> _rewardButton;
};
