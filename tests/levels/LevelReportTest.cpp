// The level report's sums and files on plays made up here, so every figure is known: the
// nearest-rank median and 90th percentile, the pass rate over every run, the means over the
// runs that ended, and the CSV, play list, table and SVG chart written from them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "LevelReport.h"
#include "kit/FileKit.h"
#include "kit/TempFolder.h"

namespace {

LevelPlay Play(const std::string& profile, int level, uint64_t seed, bool won, double seconds, int throws = 0,
               int kills = 0, int itemsLeft = 0) {
  LevelPlay p;
  p.profile = profile;
  p.level = level;
  p.seed = seed;
  p.played = true;
  p.won = won;
  p.seconds = seconds;
  p.throws = throws;
  p.kills = kills;
  p.itemsLeft = itemsLeft;
  p.enemies = kills;
  p.scene = "Level0" + std::to_string(level + 1);
  p.bodies = 0xab00 + seed;
  return p;
}

// Expert on level 1: ten wins of 1..10 s given out of order, one loss, one play that got
// stuck and one that failed; expert on level 2: one win; novice on level 1: two losses.
std::vector<LevelPlay> Plays() {
  std::vector<LevelPlay> plays;
  uint64_t seed = 1;
  for (double s : {7, 3, 10, 1, 9, 5, 2, 8, 4, 6}) plays.push_back(Play("expert", 0, seed++, true, s, 3, 2, 1));
  plays.push_back(Play("expert", 0, seed++, false, 40, 6, 1, 4));
  LevelPlay stuck = Play("expert", 0, seed++, false, 0);
  stuck.played = false;
  stuck.stuck = true;
  stuck.problem = "passed the game-time limit";
  plays.push_back(stuck);
  LevelPlay failed = Play("expert", 0, seed++, false, 0);
  failed.played = false;
  failed.problem = "the run stopped";
  plays.push_back(failed);
  plays.push_back(Play("novice", 0, 1, false, 12, 5, 0, 2));
  plays.push_back(Play("expert", 1, 1, true, 20, 4, 4, 0));
  plays.push_back(Play("novice", 0, 2, false, 30, 3, 1, 3));
  return plays;
}

}  // namespace

TEST(LevelReport, SumsPerProfileAndLevelUseNearestRanksAndCountOnlyEndedRunsInMeans) {
  const std::vector<LevelSummary> rows = Summarise(Plays());
  ASSERT_EQ(rows.size(), 3u);
  // Profiles in the order they first appear, levels in order within each.
  EXPECT_EQ(rows[0].profile, "expert");
  EXPECT_EQ(rows[0].level, 0);
  EXPECT_EQ(rows[1].profile, "expert");
  EXPECT_EQ(rows[1].level, 1);
  EXPECT_EQ(rows[2].profile, "novice");

  const LevelSummary& e = rows[0];
  EXPECT_EQ(e.scene, "Level01");
  EXPECT_EQ(e.runs, 13);
  EXPECT_EQ(e.wins, 10);
  EXPECT_EQ(e.failedRuns, 2);
  EXPECT_EQ(e.stuckRuns, 1);
  EXPECT_EQ(e.problem, "passed the game-time limit");  // the first that did not end
  EXPECT_DOUBLE_EQ(e.passRate, 10.0 / 13);             // runs that did not end count as not won
  EXPECT_DOUBLE_EQ(e.winMedian, 5);                    // rank ceil(0.5 x 10) = 5
  EXPECT_DOUBLE_EQ(e.winP90, 9);                       // rank ceil(0.9 x 10) = 9
  EXPECT_DOUBLE_EQ(e.loseMedian, 40);
  EXPECT_DOUBLE_EQ(e.loseP90, 40);
  EXPECT_DOUBLE_EQ(e.loseMax, 40);
  EXPECT_DOUBLE_EQ(e.throwsPerKill, 36.0 / 21);  // 10 x 3 + 6 throws for 10 x 2 + 1 kills
  EXPECT_DOUBLE_EQ(e.itemsLeft, 14.0 / 11);      // over the 11 runs that ended

  const LevelSummary& n = rows[2];
  EXPECT_EQ(n.wins, 0);
  EXPECT_DOUBLE_EQ(n.passRate, 0);
  EXPECT_DOUBLE_EQ(n.winMedian, 0);  // no wins: 0, not a made-up time
  EXPECT_DOUBLE_EQ(n.loseMedian, 12);
  EXPECT_DOUBLE_EQ(n.loseP90, 30);
  EXPECT_DOUBLE_EQ(n.throwsPerKill, 8);
  EXPECT_DOUBLE_EQ(n.itemsLeft, 2.5);

  // Even counts and single values: the nearest rank, never a mean of two.
  struct Case {
    std::vector<double> wins;
    double median, p90;
  };
  const Case cases[] = {{{4}, 4, 4}, {{1, 2}, 1, 2}, {{3, 1, 2, 4}, 2, 4}, {{5, 5, 50}, 5, 50}};
  for (const Case& c : cases) {
    std::vector<LevelPlay> plays;
    for (double s : c.wins) plays.push_back(Play("casual", 2, 1, true, s));
    const LevelSummary s = Summarise(plays).at(0);
    EXPECT_DOUBLE_EQ(s.winMedian, c.median) << c.wins.size() << " wins";
    EXPECT_DOUBLE_EQ(s.winP90, c.p90) << c.wins.size() << " wins";
  }
}

TEST(LevelReport, TheCsvAndThePlayListHoldEveryRowInFull) {
  TempFolder folder("levelreport");
  const std::vector<LevelPlay> plays = Plays();
  const std::string csv = (folder.Path() / "report.csv").string(), list = (folder.Path() / "plays.csv").string();
  ASSERT_TRUE(WriteCsv(Summarise(plays), csv));
  EXPECT_EQ(filekit::ReadAll(csv),
            "profile,level,scene,runs,wins,not_ended,pass_rate,win_median_s,win_p90_s,lose_median_s,lose_p90_s,"
            "throws_per_kill,items_left\n"
            "expert,1,Level01,13,10,2,0.769,5.00,9.00,40.00,40.00,1.714,1.27\n"
            "expert,2,Level02,1,1,0,1.000,20.00,20.00,0.00,0.00,1.000,0.00\n"
            "novice,1,Level01,2,0,0,0.000,0.00,0.00,12.00,30.00,8.000,2.50\n");

  ASSERT_TRUE(WritePlays(plays, list));
  std::istringstream lines(filekit::ReadAll(list));
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), plays.size() + 1);
  EXPECT_EQ(got[0], "profile,level,scene,seed,result,seconds,throws,kills,enemies,items_left,bodies");
  EXPECT_EQ(got[1], "expert,1,Level01,1,won,7.0000,3,2,2,1,000000000000ab01");
  EXPECT_EQ(got[11], "expert,1,Level01,11,lost,40.0000,6,1,1,4,000000000000ab0b");
  EXPECT_EQ(got[12], "expert,1,Level01,12,stuck,0.0000,0,0,0,0,000000000000ab0c");
  EXPECT_EQ(got[13], "expert,1,Level01,13,failed,0.0000,0,0,0,0,000000000000ab0d");
  EXPECT_EQ(got[15], "expert,2,Level02,1,won,20.0000,4,4,4,0,000000000000ab01");

  // A file that cannot be written is said, not passed over.
  const std::string nowhere = (folder.Path() / "no-such-folder" / "x.csv").string();
  EXPECT_FALSE(WriteCsv(Summarise(plays), nowhere));
  EXPECT_FALSE(WritePlays(plays, nowhere));
  EXPECT_FALSE(WriteSvg(Summarise(plays), nowhere));
}

TEST(LevelReport, TheTableAndTheStuckListNameEachLevelAndPlay) {
  const std::vector<LevelPlay> plays = Plays();
  std::ostringstream table, stuck;
  WriteTable(Summarise(plays), table);
  WriteStuck(plays, stuck);
  const std::string t = table.str();
  EXPECT_NE(t.find("\nexpert\nlevel scene"), std::string::npos) << t;
  EXPECT_NE(t.find("\nnovice\nlevel scene"), std::string::npos) << t;
  EXPECT_TRUE(
      std::regex_search(t, std::regex("\n +1 Level01 +13 +77%  +5\\.0 s +9\\.0 s +40\\.0 s +40\\.0 s +1\\.71 +1\\.3  "
                                      "\\(some plays got stuck\\)\n")))
      << t;
  EXPECT_TRUE(
      std::regex_search(t, std::regex("\n +2 Level02 +1 +100% +20\\.0 s +20\\.0 s +0\\.0 s +0\\.0 s +1\\.00 +0\\.0\n")))
      << t;
  EXPECT_EQ(stuck.str(), "stuck: expert level 1 seed 12: passed the game-time limit\n");
}

// The chart: one line per profile through one point per level, each at its pass rate (100%
// at the top of the plot, 0% at its foot), in the profile's colour and named in the legend.
TEST(LevelReport, TheChartPlotsEachProfilesPassRatePerLevel) {
  TempFolder folder("levelreport");
  const std::string path = (folder.Path() / "chart.svg").string();
  std::vector<LevelPlay> plays = {Play("expert", 0, 1, true, 5), Play("expert", 1, 1, false, 5),
                                  Play("expert", 2, 1, true, 5), Play("expert", 2, 2, false, 5),
                                  Play("novice", 0, 1, false, 5)};
  ASSERT_TRUE(WriteSvg(Summarise(plays), path));
  const std::string svg = filekit::ReadAll(path);
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u) << svg;
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // The plot spans x 60..820 for levels 1..3 and y 40 (100%) .. 340 (0%).
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m,
                                std::regex("<polyline fill=\"none\" stroke=\"(#[0-9a-f]+)\" stroke-width=\"2\" "
                                           "points=\"([^\"]*)\"/>")));
  const std::string expertColour = m[1];
  EXPECT_EQ(m[2].str(), "60,40 440,340 820,190 ");
  const std::string rest = m.suffix();
  ASSERT_TRUE(std::regex_search(rest, m,
                                std::regex("<polyline fill=\"none\" stroke=\"(#[0-9a-f]+)\" stroke-width=\"2\" "
                                           "points=\"([^\"]*)\"/>")));
  EXPECT_NE(m[1].str(), expertColour);
  EXPECT_EQ(m[2].str(), "60,340 ");
  EXPECT_NE(svg.find(">expert</text>"), std::string::npos);
  EXPECT_NE(svg.find(">novice</text>"), std::string::npos);
  size_t circles = 0;
  for (size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) ++circles;
  EXPECT_EQ(circles, 4u);
}
