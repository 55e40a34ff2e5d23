#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "GameRun.h"
#include "Replay.h"
#include "flow/BestRuns.h"
#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace {
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A won level becomes the kept run of its level: a replay of the session up to the win,
// beside the preference file, which plays back to the body hash it was won with.
TEST(BestRun, AWinIsKeptAndPlaysBackAsItWasWon) {
  TempFolder dir("best-run");
  GameOptions o;
  o.bot = GameOptions::BotMode::Play;
  BotSkill::FromName("expert", o.skill);
  o.levels = 1;
  o.seed = 3;
  o.startLevel = 1;
  o.prefs = (dir.Path() / "prefs.json").string();
  o.persistentDataPath = (dir.Path() / "player").string();
  o.keepBestRuns = true;
  {
    GameRun run(o);
    std::string error;
    ASSERT_TRUE(run.Start(error)) << error;
    Log::SetEcho(false, false);
    run.RunToEnd();
    run.Finish();
    ASSERT_EQ(run.Results().size(), 1u);
    ASSERT_TRUE(run.Results()[0].won);
  }
  const std::filesystem::path kept = dir.Path() / "best-runs" / "level-02.replay";
  ASSERT_TRUE(std::filesystem::is_regular_file(kept));
  EXPECT_NE(ReadAll(o.prefs).find("\"BestRun.1\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "best-runs" / "level-01.replay"));

  auto replay = std::make_shared<Replay>();
  std::string error;
  ASSERT_TRUE(ReadReplayFile(kept.string(), *replay, error)) << error;
  EXPECT_TRUE(ReplayFits(*replay, "data", error)) << error;
  EXPECT_LE(EncodeReplay(*replay).size(), BestRuns::MaxBytes);
  GameOptions p;
  p.replay = replay;
  p.seed = replay->seed;
  p.persistentDataPath = o.persistentDataPath;
  GameRun again(p);
  ASSERT_TRUE(again.Start(error)) << error;
  again.RunToEnd();
  again.Finish();
  EXPECT_EQ(again.FrameCount(), replay->frames);
  EXPECT_EQ(again.BodiesHash(), replay->bodies);
  ASSERT_EQ(again.Results().size(), 1u);
  EXPECT_TRUE(again.Results()[0].won);
}

class BestRunStore : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Prefs::SetPath((dir.Path() / "prefs.json").string());
    BestRuns::SetFolder((dir.Path() / "best-runs").string());
    std::filesystem::create_directories(dir.Path() / "best-runs");
  }
  void Keep(int level, int stars, double seconds, const Replay& r) {
    std::string error;
    ASSERT_TRUE(WriteReplayFile(BestRuns::PathFor(level), r, error)) << error;
    BestRuns::Remember(level, {stars, seconds, 100});
  }
  TempFolder dir{"best-run-store"};
};

// Only a better win takes the kept one's place: more stars, or as many in less time. A
// record whose file has gone counts as none.
TEST_F(BestRunStore, OnlyABetterWinReplacesTheKeptOne) {
  EXPECT_TRUE(BestRuns::Beats(4, 1, 170));
  Keep(4, 2, 30, Replay{});
  struct Case {
    int stars;
    double seconds;
    bool beats;
  };
  const Case cases[] = {{3, 90, true}, {2, 29.5, true}, {2, 30, false}, {2, 31, false}, {1, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stars) + " stars in " + std::to_string(c.seconds) + " s");
    EXPECT_EQ(BestRuns::Beats(4, c.stars, c.seconds), c.beats);
  }
  BestRuns::Record r;
  ASSERT_TRUE(BestRuns::Find(4, r));
  EXPECT_EQ(r.stars, 2);
  EXPECT_EQ(r.watchFrom, 100);
  EXPECT_FALSE(BestRuns::Has(5));
  std::filesystem::remove(BestRuns::PathFor(4));
  EXPECT_FALSE(BestRuns::Has(4));
  EXPECT_TRUE(BestRuns::Beats(4, 1, 170));
}

// The check a run installs refuses a kept run from another build, or a damaged one, with the
// reason, and lets a fitting one be watched.
TEST(BestRun, AKeptRunFromAnotherBuildIsRefused) {
  TempFolder dir("best-run-check");
  GameOptions o;
  o.prefs = (dir.Path() / "prefs.json").string();
  o.persistentDataPath = (dir.Path() / "player").string();
  o.keepBestRuns = true;
  o.frames = 2;
  GameRun run(o);
  std::string error;
  ASSERT_TRUE(run.Start(error)) << error;
  Log::SetEcho(false, false);
  std::filesystem::create_directories(BestRuns::Folder());
  Replay fits;
  fits.build = ReplayBuildId();
  fits.data = DataFolderHash("data");
  Replay foreign = fits;
  foreign.build = "0000000000000000";
  ASSERT_TRUE(WriteReplayFile(BestRuns::PathFor(0), fits, error)) << error;
  BestRuns::Remember(0, {3, 20, 0});
  ASSERT_TRUE(WriteReplayFile(BestRuns::PathFor(1), foreign, error)) << error;
  BestRuns::Remember(1, {3, 20, 0});
  std::ofstream(BestRuns::PathFor(2), std::ios::binary) << "not a replay";
  BestRuns::Remember(2, {3, 20, 0});

  std::string why;
  EXPECT_TRUE(BestRuns::CanWatch(0, why)) << why;
  EXPECT_FALSE(BestRuns::CanWatch(1, why));
  EXPECT_NE(why.find("another build"), std::string::npos) << why;
  EXPECT_FALSE(BestRuns::CanWatch(2, why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(BestRuns::CanWatch(3, why));
  // A watch asked for ends the game's run, naming the kept file.
  BestRuns::RequestWatch(0);
  EXPECT_FALSE(run.Step());
  EXPECT_EQ(run.WatchRequest(), 0);
  EXPECT_EQ(run.WatchPath(), BestRuns::PathFor(0));
}
}  // namespace
