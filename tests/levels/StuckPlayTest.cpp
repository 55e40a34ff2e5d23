// A play that never ends must not hold up the report: past its game-time limit, or its
// real-time limit (a frame that never returns), it is ended, counted and named.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "LevelReport.h"

TEST(StuckPlays, APlayPastItsTimeLimitIsEndedCountedAndNamedBySeed) {
  struct Case {
    const char* limit;
    double gameSeconds, realSeconds;
    bool hangs;
    const char* reason;
  };
  const Case cases[] = {
      // The idle player takes 23 s of game time to lose level 1: far past half a second.
      {"game time", 0.5, 600, false, "seconds of game time"},
      // A play whose frame never returns: only the real-time limit ends it.
      {"real time", 180, 0.2, true, "seconds of real time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::vector<LevelPlay> plays = PlanPlays({"idle"}, 0, 0, 2);
    PlaySetup setup;
    setup.levelTimeLimit = c.gameSeconds;
    setup.wallLimit = c.realSeconds;
    if (c.hangs)
      setup.play = [](LevelPlay&, const PlaySetup&, const std::string&) {
        for (;;) ::pause();
      };
    PlayLevels(plays, 2, setup);
    for (const LevelPlay& p : plays) {
      EXPECT_TRUE(p.stuck);
      EXPECT_FALSE(p.played);
      EXPECT_NE(p.problem.find(c.reason), std::string::npos) << p.problem;
    }
    std::vector<LevelSummary> rows = Summarise(plays);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].runs, 2);
    EXPECT_EQ(rows[0].stuckRuns, 2);
    EXPECT_EQ(rows[0].passRate, 0);
    std::ostringstream out;
    WriteStuck(plays, out);
    EXPECT_NE(out.str().find("stuck: idle level 1 seed 1: "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("stuck: idle level 1 seed 2: "), std::string::npos) << out.str();
  }
}

// A play that ends within its limits is played, however it was played.
TEST(StuckPlays, APlayGivenToTheReportIsPlayedInItsOwnProcess) {
  std::vector<LevelPlay> plays = PlanPlays({"casual"}, 2, 3, 2);
  PlaySetup setup;
  setup.screen = {1080, 2340};
  setup.play = [](LevelPlay& p, const PlaySetup& s, const std::string&) {
    p.played = true;
    p.won = p.seed == 2;
    p.seconds = s.screen.height / 100.0;
    p.scene = "Level0" + std::to_string(p.level + 1);
  };
  PlayLevels(plays, 2, setup);
  for (const LevelPlay& p : plays) {
    EXPECT_TRUE(p.played) << p.problem;
    EXPECT_EQ(p.won, p.seed == 2);
    EXPECT_DOUBLE_EQ(p.seconds, 23.4);
    EXPECT_EQ(p.scene, "Level0" + std::to_string(p.level + 1));
  }
}

// With no descriptor left for a play's pipe and no play running to free one, trying again
// would spin for ever: every play fails at once with the reason. Run in a child process
// (descriptors are the process's), under an alarm so a spin fails the test instead of
// hanging it.
TEST(StuckPlays, NoPipeForAnyPlayFailsThemAllWithTheReason) {
  EXPECT_EXIT(
      {
        ::alarm(30);
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 64;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        while (::dup(0) >= 0) {
        }
        std::vector<LevelPlay> plays = PlanPlays({"idle"}, 0, 1, 2);
        PlayLevels(plays, 2, "data");
        int right = 0;
        for (const LevelPlay& p : plays)
          right += !p.played && p.problem.find("could not open a pipe to the play: ") == 0 ? 1 : 0;
        // Nor is the plays' scratch folder left behind.
        std::error_code ec;
        const bool left = std::filesystem::exists(
            std::filesystem::temp_directory_path(ec) / ("levelreport-" + std::to_string(::getpid())), ec);
        std::fprintf(stderr, "%d of %zu plays failed with: %s%s\n", right, plays.size(), plays[0].problem.c_str(),
                     left ? " (scratch folder left)" : "");
        std::exit(right == static_cast<int>(plays.size()) && !left ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "4 of 4 plays failed with: could not open a pipe to the play: Too many open files");
}

// Each play finds a scratch folder of its own, empty, whatever ran before or beside it (plays
// that shared one rewrote each other's analytics outboxes), and none is left behind.
TEST(StuckPlays, EveryPlayHasAnEmptyScratchFolderOfItsOwn) {
  std::vector<LevelPlay> plays = PlanPlays({"casual"}, 0, 2, 3);
  PlaySetup setup;
  setup.play = [](LevelPlay& p, const PlaySetup&, const std::string& scratch) {
    std::error_code ec;
    int before = 0;
    for (auto it = std::filesystem::directory_iterator(scratch, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
      ++before;
    std::FILE* f = std::fopen((scratch + "/left-by-a-play").c_str(), "w");
    if (f) std::fclose(f);
    p.played = f != nullptr && before == 0;
    p.problem = ec ? "no scratch folder: " + ec.message() : std::to_string(before) + " files found";
    p.scene = scratch;
  };
  PlayLevels(plays, 3, setup);
  std::set<std::string> folders;
  for (const LevelPlay& p : plays) {
    EXPECT_TRUE(p.played) << p.problem;
    folders.insert(p.scene);
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(p.scene, ec)) << p.scene;
  }
  EXPECT_EQ(folders.size(), plays.size());
}

// Where the processes' time went: a play that spins on the CPU shows as running, one that
// sleeps as holding a play without running it. The spin is counted in CPU time, so a loaded
// machine makes it take longer but not count for less.
TEST(StuckPlays, TheReportTellsRunningPlaysFromWaitingOnes) {
  auto cpuSeconds = [] {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  };
  struct Case {
    const char* play;
    bool spins;
  };
  for (const Case& c : {Case{"spinning", true}, Case{"sleeping", false}}) {
    SCOPED_TRACE(c.play);
    std::vector<LevelPlay> plays = PlanPlays({"casual"}, 0, 0, 2);
    PlaySetup setup;
    setup.play = [&](LevelPlay& p, const PlaySetup&, const std::string&) {
      if (c.spins) {
        const double until = cpuSeconds() + 0.3;
        while (cpuSeconds() < until) {
        }
      } else {
        ::usleep(300000);
      }
      p.played = true;
    };
    const ProcessUse use = PlayLevels(plays, 2, setup);
    for (const LevelPlay& p : plays) EXPECT_TRUE(p.played) << p.problem;
    EXPECT_EQ(use.processes, 2);
    // Two plays of at least 0.3 s each, both alive from start to answer.
    EXPECT_GE(use.holding, 0.6);
    EXPECT_GE(use.wall, 0.3);
    EXPECT_LE(use.holding, 2 * use.wall + 1e-6);
    if (c.spins) {
      EXPECT_GE(use.onCpu, 0.6);
    } else {
      EXPECT_LT(use.onCpu, 0.3);
    }
    EXPECT_LE(use.onCpu + use.waitingForCpu, use.holding + 1e-3);
    EXPECT_NE(use.Describe().find(" of 2 busy ("), std::string::npos) << use.Describe();
  }
}
