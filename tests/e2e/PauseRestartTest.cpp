#include <gtest/gtest.h>

#include <string>

#include "GameRun.h"
#include "flow/LevelLoader.h"
#include "flow/LevelManager.h"
#include "kit/TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "ui/PausePanel.h"

namespace {
int Count(const std::string& line) {
  int n = 0;
  for (const Log::Entry& e : Log::Entries()) n += e.text == line ? 1 : 0;
  return n;
}

// "Restart" on the pause menu gives the attempt up: a level that had started is reported as
// failed once (every started level ends in a win or a loss for the analytics) and loads again;
// a restart before the first touch reports nothing.
TEST(PauseRestart, AStartedLevelIsReportedFailedOnce) {
  TempFolder dir("pause-restart");
  GameOptions o;
  o.bot = GameOptions::BotMode::Idle;
  o.memoryPrefs = true;
  o.persistentDataPath = dir.Path().string();
  o.levelTimeLimit = 1000;
  GameRun run(o);
  std::string error;
  ASSERT_TRUE(run.Start(error)) << error;
  Log::SetEcho(false, false);
  auto level = [&]() -> LevelManager* {
    LevelLoader* loader = run.GetEngine().FindFirstActive<LevelLoader>();
    return loader ? loader->Level() : nullptr;
  };
  // The menu is closed, so it is found by name among the loaded scenes.
  auto findPause = [&]() -> PausePanel* {
    PausePanel* found = nullptr;
    run.GetEngine().Scenes().ForEachLoaded([&](Scene& s) {
      for (auto& r : s.Roots())
        if (!found)
          if (Transform* t = r->GetTransform()->Find("PausePanel")) found = t->GetObject()->GetComponent<PausePanel>();
    });
    return found;
  };
  for (int i = 0; i < 600 && !(level() && level()->Started()); ++i) ASSERT_TRUE(run.Step());
  ASSERT_TRUE(level() && level()->Started());
  PausePanel* panel = findPause();
  ASSERT_NE(panel, nullptr);
  const LevelManager* before = level();
  const int failed = Count("LogEvent: Level_Failed");
  panel->Open();
  panel->Restart();
  EXPECT_EQ(Count("LogEvent: Level_Failed"), failed + 1);
  for (int i = 0; i < 300 && level() == before; ++i) ASSERT_TRUE(run.Step());
  ASSERT_NE(level(), before);
  ASSERT_FALSE(level()->Started());
  // Not started yet: nothing to report.
  panel->Open();
  panel->Restart();
  EXPECT_EQ(Count("LogEvent: Level_Failed"), failed + 1);
}
}  // namespace
