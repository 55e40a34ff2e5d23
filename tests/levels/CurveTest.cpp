// The difficulty curve: the levels played by the bots of each skill, a few seeds each, in
// parallel processes, against the target curve in data/levels/curve.json. The full report
// (20 seeds) is the levelreport tool; this keeps to what a CI machine plays in a minute.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "LevelReport.h"

namespace {

constexpr int Seeds = 3;
// With three seeds a pass rate moves in steps of a third.
constexpr double Slack = 0.34;

// Every level of the sequence.
std::vector<LevelPlay> PlayAll(const std::vector<std::string>& profiles) {
  std::vector<LevelPlay> plays = PlanPlays(profiles, 0, SequenceLength("data") - 1, Seeds);
  int workers = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  PlayLevels(plays, workers, "data");
  return plays;
}

}  // namespace

TEST(DifficultyCurve, TheBotsOfEachSkillPlayTheLevelsAsDesigned) {
  ASSERT_GE(SequenceLength("data"), 30);
  std::vector<LevelPlay> plays = PlayAll({"novice", "casual", "expert", "idle"});
  for (const LevelPlay& p : plays) EXPECT_TRUE(p.played) << p.profile << " level " << p.level + 1 << ": " << p.problem;
  std::vector<LevelSummary> rows = Summarise(plays);
  std::vector<std::string> problems;
  ASSERT_TRUE(CheckCurve(rows, "data/levels/curve.json", Slack, problems)) << problems.front();
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << all;
}

TEST(DifficultyCurve, ACurveThatAsksTooMuchIsReported) {
  // A made-up summary against the real curve: an expert who loses, an idle player who wins
  // and a loss that takes too long are each named.
  std::vector<LevelSummary> rows(3);
  rows[0].profile = "expert";
  rows[0].runs = 4;
  rows[0].wins = 2;
  rows[0].passRate = 0.5;
  rows[1].profile = "idle";
  rows[1].level = 1;
  rows[1].runs = 4;
  rows[1].wins = 1;
  rows[1].passRate = 0.25;
  rows[1].loseMax = 40;
  rows[2].profile = "casual";
  rows[2].level = 4;
  rows[2].runs = 4;
  rows[2].wins = 4;
  rows[2].passRate = 1;
  rows[2].winMedian = 8;
  std::vector<std::string> problems;
  ASSERT_TRUE(CheckCurve(rows, "data/levels/curve.json", 0, problems));
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_NE(problems[0].find("expert level 1"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("median win takes 8.0 s"), std::string::npos) << problems[1];
  EXPECT_NE(problems[2].find("idle level 2"), std::string::npos) << problems[2];
  EXPECT_NE(problems[3].find("a loss took 40.0 s"), std::string::npos) << problems[3];
}

TEST(DifficultyCurve, AMissingCurveFileIsNamed) {
  std::vector<std::string> problems;
  EXPECT_FALSE(CheckCurve({}, "data/levels/no-such-curve.json", 0, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("no-such-curve.json"), std::string::npos);
}
