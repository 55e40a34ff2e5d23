// A level report split into shards and merged again: the merged plays are the plan's, in its
// order, to the last bit; and shard files that do not make up one plan are refused with a
// line naming the file and the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelShards.h"
#include "kit/FileKit.h"
#include "kit/TempFolder.h"

namespace {

// Plays of every kind: won, lost, stuck and failed with a problem that needs quoting.
std::vector<LevelPlay> Plan() {
  std::vector<LevelPlay> plan = PlanPlays({"novice", "expert"}, 0, 4, 3);
  for (size_t i = 0; i < plan.size(); ++i) {
    LevelPlay& p = plan[i];
    p.played = i % 7 != 3;
    p.stuck = i % 7 == 5;
    p.won = i % 2 == 0;
    p.seconds = 1.0 / 3.0 + static_cast<double>(i) * 0.1;
    p.throws = static_cast<int>(i);
    p.kills = static_cast<int>(i / 2);
    p.enemies = 4;
    p.itemsLeft = static_cast<int>(i % 3);
    p.scene = "Level0" + std::to_string(p.level + 1);
    p.bodies = 0xfedcba9876543210ULL - i;
    if (!p.played) p.problem = "level 4 did not end, \"stuck\"\nat the gate";
  }
  return plan;
}

void ExpectSame(const LevelPlay& a, const LevelPlay& b, size_t i) {
  EXPECT_EQ(a.profile, b.profile) << i;
  EXPECT_EQ(a.level, b.level) << i;
  EXPECT_EQ(a.seed, b.seed) << i;
  EXPECT_EQ(a.played, b.played) << i;
  EXPECT_EQ(a.stuck, b.stuck) << i;
  EXPECT_EQ(a.won, b.won) << i;
  EXPECT_EQ(a.seconds, b.seconds) << i;  // to the bit: medians and sums must not move
  EXPECT_EQ(a.throws, b.throws) << i;
  EXPECT_EQ(a.kills, b.kills) << i;
  EXPECT_EQ(a.enemies, b.enemies) << i;
  EXPECT_EQ(a.itemsLeft, b.itemsLeft) << i;
  EXPECT_EQ(a.scene, b.scene) << i;
  EXPECT_EQ(a.bodies, b.bodies) << i;
}

// Writes the plan as `n` shards; their paths.
std::vector<std::string> WriteShards(const std::vector<LevelPlay>& plan, int n, const TempFolder& dir,
                                     const std::string& name = "plan A") {
  std::vector<std::string> paths;
  for (int k = 1; k <= n; ++k) {
    std::vector<size_t> places;
    std::vector<LevelPlay> part = TakeShard(plan, {k, n}, places);
    std::string path = (dir.Path() / ("s" + std::to_string(k) + ".csv")).string();
    EXPECT_TRUE(WriteShard(part, places, plan.size(), name, {k, n}, path));
    paths.push_back(path);
  }
  return paths;
}

}  // namespace

TEST(LevelShards, ShardNamesAreKOfN) {
  struct Case {
    const char* text;
    bool ok;
    int k, n;
  } cases[] = {{"1/1", true, 1, 1}, {"3/8", true, 3, 8}, {"8/8", true, 8, 8}, {"0/4", false, 0, 0},
               {"5/4", false, 0, 0}, {"1/0", false, 0, 0}, {"2", false, 0, 0},   {"a/4", false, 0, 0},
               {"1/4x", false, 0, 0}, {"-1/4", false, 0, 0}, {"", false, 0, 0}};
  for (const Case& c : cases) {
    ShardSpec s;
    EXPECT_EQ(ParseShard(c.text, s), c.ok) << c.text;
    if (c.ok) {
      EXPECT_TRUE(s.k == c.k && s.n == c.n) << c.text;
    }
  }
}

TEST(LevelShards, MergedShardsAreThePlanInItsOrder) {
  const std::vector<LevelPlay> plan = Plan();
  for (int n : {1, 3, 7, 40}) {  // 40: more shards than plays, some empty
    TempFolder dir("shards" + std::to_string(n));
    std::vector<std::string> paths = WriteShards(plan, n, dir);
    std::swap(paths.front(), paths.back());  // given in any order
    std::vector<LevelPlay> merged;
    std::string name, error;
    ASSERT_TRUE(ReadShards(paths, merged, name, error)) << error;
    EXPECT_EQ(name, "plan A");
    ASSERT_EQ(merged.size(), plan.size());
    for (size_t i = 0; i < plan.size(); ++i) ExpectSame(merged[i], plan[i], i);
    // The problem stays on its line, quotes and commas kept.
    EXPECT_EQ(merged[3].problem, "level 4 did not end, \"stuck\" at the gate");
    // The summaries of the merged plays are the one run's.
    std::vector<LevelSummary> a = Summarise(plan), b = Summarise(merged);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].winMedian == b[i].winMedian && a[i].runs == b[i].runs);
  }
}

TEST(LevelShards, ShardsOfNoSinglePlanAreRefusedNamingTheFile) {
  const std::vector<LevelPlay> plan = Plan();
  TempFolder dir("bad");
  std::vector<std::string> three = WriteShards(plan, 3, dir);
  TempFolder other("other");
  std::vector<std::string> otherPlan = WriteShards(plan, 3, other, "plan B");
  const std::string broken = (dir.Path() / "broken.csv").string();
  std::string text = filekit::ReadAll(three[1]);
  filekit::WriteAll(broken, text.substr(0, text.rfind(',', text.size() - 2)) + "\n");  // last line a field short
  const std::string notShard = (dir.Path() / "table.csv").string();
  filekit::WriteAll(notShard, "profile,level\n");
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::string want;
  } cases[] = {
      {"missing", {three[0], three[2]}, "shard 2/3 is missing"},
      {"twice", {three[0], three[0], three[1], three[2]}, three[0] + ": line 1: shard 1/3 is also"},
      {"other plan", {three[0], otherPlan[1], three[2]}, otherPlan[1] + ": line 1: shard of another plan"},
      {"broken line", {three[0], broken, three[2]}, broken + ": line "},
      {"not a shard", {notShard}, notShard + ": line 1: not a level report shard"},
      {"no file", {(dir.Path() / "none.csv").string()}, "none.csv: cannot be read"},
      {"nothing", {}, "no shard files"},
  };
  for (const Case& c : cases) {
    std::vector<LevelPlay> merged;
    std::string name, error;
    EXPECT_FALSE(ReadShards(c.paths, merged, name, error)) << c.name;
    EXPECT_NE(error.find(c.want), std::string::npos) << c.name << ": " << error;
  }
}
