#include <string>
#include <vector>

#include "flow/Progress.h"
#include "flow/Wallet.h"
#include "platform/prefs/Prefs.h"
#include "ui/PanelKit.h"

namespace {
int Label(Text* t) { return std::stoi(t->GetText()); }
}  // namespace

TEST_F(PanelTest, OnlyOnePanelIsUpAtATime) {
  auto presenter = [&](int i) {
    IGameOverPresenter* p[] = {manager->WinPanel(), manager->LosePanel(), manager->AddItemsPanel()};
    return p[i];
  };
  BaseGameOverPanel* panels[] = {win, lose, addItems};
  EXPECT_EQ(manager->WinPanel(), static_cast<IGameOverPresenter*>(win));
  for (int first = 0; first < 3; ++first)
    for (int second = 0; second < 3; ++second) {
      if (first == second) continue;
      SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
      presenter(first)->Show();
      presenter(second)->Show();
      EXPECT_TRUE(Shown(panels[first]));
      EXPECT_FALSE(Shown(panels[second]));
      engine->Frames(F(ShowLength + 1));
      presenter(first)->Hide();
      engine->Frames(1);
      presenter(second)->Show();  // while the first one closes
      EXPECT_FALSE(Shown(panels[second]));
      engine->Frames(F(CloseLength) + 3);
      EXPECT_FALSE(Shown(panels[first]));
    }
}

TEST_F(PanelTest, HideIsIgnoredUntilTheControlsHaveAppeared) {
  CanvasGroup* skip = Skip(lose);
  skip->SetAlpha(1);
  lose->Show();
  EXPECT_EQ(skip->Alpha(), 0);
  // The show clip and the second after it: closing does nothing, the controls stay hidden.
  for (int i = 0; i < F(ShowLength + 1) - 1; ++i) {
    engine->Frame();
    lose->Hide();
    ASSERT_FALSE(lose->CanBeClosed()) << i;
    ASSERT_EQ(skip->Alpha(), 0) << i;
  }
  engine->Frames(F(CloseLength) + 1);
  EXPECT_TRUE(Shown(lose));
  EXPECT_EQ(world.builds["L0"], 1);
  EXPECT_TRUE(lose->CanBeClosed());
  EXPECT_GT(skip->Alpha(), 0);
  // The controls fade in within the next second.
  engine->Frames(F(1) - F(CloseLength) - 1);
  EXPECT_EQ(skip->Alpha(), 1);

  lose->Hide();
  engine->Frames(F(CloseLength) - 1);
  EXPECT_TRUE(Shown(lose));
  engine->Frame();
  EXPECT_FALSE(Shown(lose));
  engine->Frames(3);
  EXPECT_EQ(world.builds["L0"], 2);  // the lost level starts again
  EXPECT_EQ(Progress::CurrentLevelIndex(), 0);
}

TEST_F(PanelTest, WinningStoresTheRewardAndTheNextLevelAtOnceAndCountsItUpAfterTheShowClip) {
  rewardButton->SetInteractable(false);
  win->Show();
  EXPECT_EQ(rewardLabel->GetText(), "0");
  EXPECT_EQ(videoLabel->GetText(), "+100");
  EXPECT_TRUE(rewardButton->Interactable());
  // Paid and saved with the next level's index as the panel appears; the level on screen
  // stays the current one until the panel closes.
  EXPECT_EQ(Wallet::Money(), 50);
  EXPECT_EQ(Prefs::GetString(Wallet::MoneyKey), "50");
  EXPECT_EQ(Prefs::GetInt(Progress::CurrentLevelIndexKey, -1), 1);
  EXPECT_FALSE(Prefs::HasUnsavedChanges());
  EXPECT_EQ(Progress::CurrentLevelIndex(), 0);
  engine->Frames(F(ShowLength) - 1);
  EXPECT_EQ(rewardLabel->GetText(), "0");
  engine->Frame();
  std::vector<int> shown{Label(rewardLabel)};
  while (shown.size() < 8) {
    engine->Frame();
    shown.push_back(Label(rewardLabel));
  }
  EXPECT_GT(shown.front(), 0);
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]);
  // Value i is applied after (i + 1) / 16 s: 50 in the first step at or past 0.3 s.
  EXPECT_LT(shown[3], 50);
  EXPECT_EQ(shown[4], 50);
  EXPECT_EQ(shown.back(), 50);
  EXPECT_EQ(Wallet::Money(), 50);
}

TEST_F(PanelTest, TheBonusTriplesTheRewardAndClosesIntoTheNextLevel) {
  ShowUntilClosable(win);
  win->GetVideoReward();
  EXPECT_FALSE(rewardButton->Interactable());
  EXPECT_EQ(Wallet::Money(), 150);
  EXPECT_GT(Label(rewardLabel), 50);
  engine->Frames(3);  // 0.25 s
  EXPECT_LT(Label(rewardLabel), 150);
  engine->Frame();
  EXPECT_EQ(Label(rewardLabel), 150);
  // Closed 0.3 s after the bonus, then the close clip.
  engine->Frames(F(CloseLength));
  EXPECT_TRUE(Shown(win));
  engine->Frames(2);
  EXPECT_FALSE(Shown(win));
  engine->Frames(3);
  EXPECT_EQ(Progress::CurrentLevelIndex(), 1);
  EXPECT_EQ(world.LoadedLevel(*engine), "L1");
  EXPECT_EQ(Wallet::Money(), 150);
}

TEST_F(PanelTest, ABonusBeforeThePanelIsClosableLeavesItUp) {
  win->Show();
  engine->Frames(F(ShowLength) + 2);
  win->GetVideoReward();
  engine->Frames(F(2));
  EXPECT_TRUE(Shown(win));
  EXPECT_EQ(Wallet::Money(), 150);
  win->Hide();
  engine->Frames(F(CloseLength) + 3);
  EXPECT_EQ(world.LoadedLevel(*engine), "L1");
}

TEST_F(PanelTest, TwoCloseTapsLoadTheNextLevelOnce) {
  ShowUntilClosable(win);
  win->Hide();
  engine->Frames(2);
  win->Hide();
  engine->Frames(F(1));
  EXPECT_FALSE(Shown(win));
  EXPECT_EQ(Progress::CurrentLevelIndex(), 1);
  EXPECT_EQ(world.builds["L1"], 1);
  EXPECT_EQ(world.announced, 1);
}

TEST_F(PanelTest, SecondChanceDeclinedRestartsAcceptedResumes) {
  // Declined: the level starts again.
  ShowUntilClosable(addItems);
  addItems->Hide();
  engine->Frames(F(CloseLength) + 3);
  EXPECT_FALSE(Shown(addItems));
  EXPECT_EQ(world.builds["L0"], 2);

  // Accepted: the panel closes and the level goes on. No controller is up, so there is no
  // level manager to restore.
  world.taker->GetObject()->SetActive(false);
  ShowUntilClosable(addItems);
  addItems->RewardedAddItems();
  engine->Frames(F(CloseLength) + 3);
  EXPECT_FALSE(Shown(addItems));
  EXPECT_EQ(world.builds["L0"], 2);
  EXPECT_EQ(Progress::CurrentLevelIndex(), 0);
  world.taker->GetObject()->SetActive(true);

  // The acceptance held for that closing only; a tap on it before the panel is closable
  // does not carry over to a later decline either.
  addItems->Show();
  engine->Frames(2);
  addItems->RewardedAddItems();
  engine->Frames(F(ShowLength + 1));
  EXPECT_TRUE(Shown(addItems));
  addItems->Hide();
  engine->Frames(F(CloseLength) + 3);
  EXPECT_EQ(world.builds["L0"], 3);
}
