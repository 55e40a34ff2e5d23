// Stars: what a win earns against its level's thresholds, what is kept of it, and which
// threshold files are refused.

#include <gtest/gtest.h>

#include <string>

#include "flow/LevelStars.h"
#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/data/DataFile.h"
#include "platform/prefs/Prefs.h"

namespace {

class Stars : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AssetStore::SetDataRoot("data");
    Prefs::SetMemoryOnly();
  }
  static std::shared_ptr<LevelStarRules> Rules(const std::string& text, std::string& error) {
    auto doc = ParseDataText(text, error);
    return doc ? LevelStarRules::FromData(doc->Root(), "levels/test.stars.json", error) : nullptr;
  }
};

TEST_F(Stars, AWinEarnsOneAndEachThresholdMetOneMore) {
  std::string error;
  auto rules = Rules(R"({"levels": {"Level05": {"throwsPerKill": 1.5, "seconds": 20}}})", error);
  ASSERT_TRUE(rules) << error;
  struct Case {
    const char* scene;
    int throws, kills;
    double seconds;
    int stars;
  } cases[] = {
      {"Level05", 3, 2, 20.0, 3},  // both met, at the bounds
      {"Level05", 4, 2, 12.0, 2},  // too many throws
      {"Level05", 2, 2, 20.5, 2},  // too slow
      {"Level05", 9, 2, 60.0, 1},  // neither
      {"Level05", 0, 0, 5.0, 2},   // no kill (an enemy felled by scenery): no throws-per-kill star
      {"Level06", 1, 1, 1.0, 1},   // a level without thresholds: the win's star only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.throws) + "/" + std::to_string(c.kills));
    EXPECT_EQ(rules->StarsFor(c.scene, c.throws, c.kills, c.seconds), c.stars);
  }
}

TEST_F(Stars, TheBestOfEachLevelIsKept) {
  LevelStars::Record(4, 2);
  EXPECT_EQ(LevelStars::Best(4), 2);
  EXPECT_EQ(LevelStars::Best(3), 0);
  LevelStars::Record(4, 1);
  EXPECT_EQ(LevelStars::Best(4), 2);
  EXPECT_EQ(LevelStars::LastWin(), 1);
  LevelStars::Record(4, 3);
  LevelStars::Record(0, 1);
  EXPECT_EQ(LevelStars::Best(4), 3);
  EXPECT_EQ(Prefs::GetString(LevelStars::StarsKey), "10003");
  // A damaged entry reads as never won rather than as a number of stars.
  Prefs::SetString(LevelStars::StarsKey, "1x9");
  EXPECT_EQ(LevelStars::Best(1), 0);
  EXPECT_EQ(LevelStars::Best(2), 0);
}

TEST_F(Stars, ABrokenThresholdFileIsNamedWithItsPlace) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"([])", "levels/test.stars.json: expected an object"},
      {R"({"levels": {}, "extra": 1})", "levels/test.stars.json: extra: unknown field"},
      {R"({"levels": {"Nowhere": {"throwsPerKill": 1, "seconds": 9}}})", "levels.Nowhere: no such scene"},
      {R"({"levels": {"Level01": {"throwsPerKill": 0, "seconds": 9}}})", "levels.Level01.throwsPerKill: expected a number above 0"},
      {R"({"levels": {"Level01": {"seconds": 9}}})", "levels.Level01: needs both throwsPerKill and seconds"},
      {R"({"levels": {"Level01": {"throwsPerKill": 1, "seconds": 9, "items": 2}}})", "levels.Level01.items: unknown field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(Rules(c.text, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // The shipped thresholds load and name every level of the sequence.
  auto shipped = LevelStarRules::Current();
  ASSERT_TRUE(shipped);
  for (int i = 1; i <= 30; ++i) {
    char scene[16];
    std::snprintf(scene, sizeof scene, "Level%02d", i);
    EXPECT_TRUE(shipped->Find(scene)) << scene;
  }
}

}  // namespace
