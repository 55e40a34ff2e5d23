// The difficulty curve: the levels played by the bots of each skill, a few seeds each, in
// parallel processes, against the target curve in data/levels/curve.json. The full report
// (20 seeds) is the levelreport tool; this keeps to what a CI machine plays in a minute or
// two, and judges only what its plays can decide.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "LevelReport.h"
#include "kit/TempFolder.h"

namespace {

// The casual player carries the curve's shape, so it gets the seeds that can tell a level
// off its band; the others are held to floors and ceilings that three seeds can test.
constexpr int CasualSeeds = 10;
constexpr int OtherSeeds = 3;
// A bound fails when its plays would come out that far past it less often than this.
constexpr double Doubt = 0.05;

std::vector<LevelPlay> PlayAll(const std::vector<std::string>& profiles, int seeds) {
  std::vector<LevelPlay> plays = PlanPlays(profiles, 0, SequenceLength("data") - 1, seeds);
  int workers = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  PlayLevels(plays, workers, "data");
  return plays;
}

std::string Lines(const std::vector<std::string>& problems) {
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  return all;
}

LevelSummary Row(const std::string& profile, int level, int wins, int runs) {
  LevelSummary s;
  s.profile = profile;
  s.level = level - 1;
  s.scene = "L" + std::to_string(level);
  s.runs = runs;
  s.wins = wins;
  s.passRate = runs ? static_cast<double>(wins) / runs : 0;
  s.winMedian = wins ? 20 : 0;
  s.loseMax = wins < runs ? 10 : 0;
  return s;
}

// What the real curve asks, met by every profile on every level with `runs` plays each: the
// casual player at its curve, the others at their floors and ceilings.
std::vector<LevelSummary> OnTheCurve(int runs) {
  const double casual[] = {1.0,  1.0, 1.0,  0.97, 0.95, 0.93, 0.92, 0.9,  0.88, 0.75, 0.92, 0.9,  0.88, 0.85, 0.82,
                           0.8,  0.78, 0.75, 0.72, 0.62, 0.85, 0.8,  0.77, 0.74, 0.71, 0.69, 0.67, 0.65, 0.62, 0.58};
  std::vector<LevelSummary> rows;
  for (int level = 1; level <= 30; ++level) {
    rows.push_back(Row("expert", level, runs, runs));
    rows.push_back(Row("casual", level, static_cast<int>(casual[level - 1] * runs + 0.5), runs));
    rows.push_back(Row("novice", level, level <= 5 ? runs : 0, runs));
    rows.push_back(Row("idle", level, 0, runs));
  }
  return rows;
}

LevelSummary& Find(std::vector<LevelSummary>& rows, const std::string& profile, int level) {
  for (LevelSummary& s : rows)
    if (s.profile == profile && s.level == level - 1) return s;
  throw std::runtime_error("no row");
}

}  // namespace

TEST(DifficultyCurve, TheBotsOfEachSkillPlayTheLevelsAsDesigned) {
  ASSERT_GE(SequenceLength("data"), 30);
  std::vector<LevelPlay> plays = PlayAll({"casual"}, CasualSeeds);
  std::vector<LevelPlay> others = PlayAll({"novice", "expert", "idle"}, OtherSeeds);
  plays.insert(plays.end(), others.begin(), others.end());
  for (const LevelPlay& p : plays) EXPECT_TRUE(p.played) << p.profile << " level " << p.level + 1 << ": " << p.problem;
  std::vector<std::string> problems;
  CurveJudging judging;
  judging.doubt = Doubt;
  ASSERT_TRUE(CheckCurve(Summarise(plays), "data/levels/curve.json", judging, problems)) << problems.front();
  EXPECT_TRUE(problems.empty()) << Lines(problems);
}

TEST(DifficultyCurve, OneCasualLevelOffItsBandFailsTheCheck) {
  CurveJudging judging;
  judging.doubt = Doubt;
  std::vector<std::string> problems;
  std::vector<LevelSummary> rows = OnTheCurve(CasualSeeds);
  ASSERT_TRUE(CheckCurve(rows, "data/levels/curve.json", judging, problems));
  ASSERT_TRUE(problems.empty()) << Lines(problems);

  // Level 9 asks 88% +-15%: three wins in ten is far below, nine in ten inside.
  Find(rows, "casual", 9) = Row("casual", 9, 3, CasualSeeds);
  ASSERT_TRUE(CheckCurve(rows, "data/levels/curve.json", judging, problems));
  ASSERT_EQ(problems.size(), 1u) << Lines(problems);
  EXPECT_NE(problems[0].find("casual level 9 (L9): pass rate 30% (3 of 10) is off the curve's 88%"), std::string::npos)
      << problems[0];

  // Level 30 asks 58% +-15%: ten wins in ten is above its band, beyond doubt.
  problems.clear();
  rows = OnTheCurve(CasualSeeds);
  Find(rows, "casual", 30) = Row("casual", 30, 10, CasualSeeds);
  ASSERT_TRUE(CheckCurve(rows, "data/levels/curve.json", judging, problems));
  ASSERT_EQ(problems.size(), 1u) << Lines(problems);
  EXPECT_NE(problems[0].find("casual level 30"), std::string::npos) << problems[0];
}

TEST(DifficultyCurve, FewPlaysFailOnlyWhatTheyCanDecide) {
  struct Case {
    const char* what;
    int wins, runs;
    double bound;
    bool below, fails;
  };
  const Case cases[] = {
      {"two of three against a floor of 85%", 2, 3, 0.85, true, false},
      {"none of three against a floor of 85%", 0, 3, 0.85, true, true},
      {"three of three against a ceiling of 73%", 3, 3, 0.73, false, false},
      {"ten of ten against a ceiling of 73%", 10, 10, 0.73, false, true},
      {"six of ten against a floor of 73%", 6, 10, 0.73, true, false},
      {"two of ten against a floor of 73%", 2, 10, 0.73, true, true},
      {"a rate inside its bound", 9, 10, 0.73, true, false},
  };
  CurveJudging judging;
  judging.doubt = Doubt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelSummary s = Row("casual", 1, c.wins, c.runs);
    EXPECT_EQ(c.below ? PassRateBelow(s, c.bound, judging) : PassRateAbove(s, c.bound, judging), c.fails);
  }
  // Without doubt the rate itself is held to the bound, widened by the slack.
  CurveJudging exact;
  EXPECT_TRUE(PassRateBelow(Row("casual", 1, 2, 3), 0.85, exact));
  exact.slack = 0.2;
  EXPECT_FALSE(PassRateBelow(Row("casual", 1, 2, 3), 0.85, exact));
}

TEST(DifficultyCurve, ACurveThatAsksTooMuchIsReported) {
  // A made-up summary against the real curve: an expert who loses, an idle player who wins
  // and a loss that takes too long are each named, and every rule the rows leave out is said
  // to have matched no play.
  std::vector<LevelSummary> rows = {Row("expert", 1, 2, 4), Row("idle", 2, 1, 4), Row("casual", 5, 4, 4)};
  rows[1].loseMax = 40;
  rows[2].winMedian = 8;
  std::vector<std::string> problems;
  ASSERT_TRUE(CheckCurve(rows, "data/levels/curve.json", {}, problems));
  ASSERT_EQ(problems.size(), 5u) << Lines(problems);
  EXPECT_NE(problems[0].find("expert level 1"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("median win takes 8.00 s"), std::string::npos) << problems[1];
  EXPECT_NE(problems[2].find("novice levels 1-5): matched no play"), std::string::npos) << problems[2];
  EXPECT_NE(problems[3].find("idle level 2"), std::string::npos) << problems[3];
  EXPECT_NE(problems[4].find("a loss took 40.0 s"), std::string::npos) << problems[4];
}

TEST(DifficultyCurve, ACurveFileThatSaysWhatItShouldNotIsRefused) {
  struct Case {
    const char* what;
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"a misspelt key", R"({"rules": [{"profile": "expert", "minPas": 0.95}]})", "rules/0: unknown key 'minPas'"},
      {"a misspelt profile", R"({"rules": [{"profile": "Expert", "minPass": 0.95}]})",
       "rules/0: profile: unknown profile 'Expert'"},
      {"an unknown key at the top", R"({"rule": []})", "unknown key 'rule'"},
      {"a rate above 1", R"({"rules": [{"profile": "expert", "minPass": 95}]})", "minPass: not a number from 0 to 1"},
      {"a curve one level short", R"({"rules": [{"profile": "casual", "levels": "1-3", "pass": [1, 1]}]})",
       "pass: not a list of one rate per level of 1-3"},
      {"a curve without levels", R"({"rules": [{"profile": "casual", "pass": [1]}]})", "pass: a curve needs its levels"},
      {"levels that are not a range", R"({"rules": [{"profile": "casual", "levels": "1-3x", "minPass": 1}]})",
       "levels: not A-B"},
      {"a rule that checks nothing", R"({"rules": [{"profile": "casual", "levels": "1-3"}]})", "checks nothing"},
      {"a tolerance with no curve", R"({"rules": [{"profile": "casual", "tolerance": 0.1, "minPass": 1}]})",
       "tolerance: there is no curve"},
  };
  TempFolder folder("curve");
  std::vector<LevelSummary> rows = {Row("expert", 1, 1, 1), Row("casual", 1, 1, 1)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = (folder.Path() / "curve.json").string();
    std::ofstream(path) << c.text;
    std::vector<std::string> problems;
    EXPECT_FALSE(CheckCurve(rows, path, {}, problems));
    ASSERT_EQ(problems.size(), 1u) << Lines(problems);
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    EXPECT_EQ(problems[0].rfind(path, 0), 0u) << problems[0];
  }
}

TEST(DifficultyCurve, ARuleThatMatchedNoPlayFailsTheCheck) {
  // The expert alone on two levels leaves every other rule of the real curve unjudged: the
  // curve does not hold on that report.
  std::vector<std::string> problems;
  ASSERT_TRUE(CheckCurve({Row("expert", 1, 1, 1), Row("expert", 2, 1, 1)}, "data/levels/curve.json", {}, problems));
  EXPECT_EQ(problems.size(), 4u) << Lines(problems);
  for (const std::string& p : problems) EXPECT_NE(p.find("matched no play"), std::string::npos) << p;
}

TEST(DifficultyCurve, AMissingCurveFileIsNamed) {
  std::vector<std::string> problems;
  EXPECT_FALSE(CheckCurve({}, "data/levels/no-such-curve.json", {}, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("no-such-curve.json"), std::string::npos);
}
