/*
 * Checks the named skill profiles of the test bot and the text form that changes single values of
 * a profile. FromName fills a BotSkill, Apply changes it from key=value pairs, and Describe writes
 * text that Apply can read back.
 */
#include <gtest/gtest.h>

#include <string>

#include "BotSkill.h"

TEST(BotSkill, ProfilesRiseInSkillAndTheMachineHasNoHumanLimits) {
  BotSkill novice, casual, expert, machine, idle;
  ASSERT_TRUE(BotSkill::FromName("novice", novice));
  ASSERT_TRUE(BotSkill::FromName("casual", casual));
  ASSERT_TRUE(BotSkill::FromName("expert", expert));
  ASSERT_TRUE(BotSkill::FromName("machine", machine));
  ASSERT_TRUE(BotSkill::FromName("idle", idle));
  // An unknown name is passed with the machine's profile as output, so the zeros checked below
  // also show that a failed lookup leaves those values alone.
  EXPECT_FALSE(BotSkill::FromName("pro", machine));
  EXPECT_TRUE(idle.idle);
  EXPECT_GT(novice.reaction, casual.reaction);
  EXPECT_GT(casual.reaction, expert.reaction);
  EXPECT_GT(novice.aimError, casual.aimError);
  EXPECT_GT(casual.aimError, expert.aimError);
  EXPECT_LT(novice.dragSpeed, casual.dragSpeed);
  EXPECT_LT(casual.dragSpeed, expert.dragSpeed);
  EXPECT_EQ(machine.reaction, 0);
  EXPECT_EQ(machine.aimError, 0);
  EXPECT_EQ(machine.dragSpeed, 0);
}

TEST(BotSkill, ExplicitParametersOverrideAProfileAndBadOnesAreNamed) {
  struct Case {
    const char* text;
    bool ok;
    const char* error;  // part of the message
  };
  const Case cases[] = {
      {"reaction=0.5,aim=2", true, ""},
      {"drag=900,early=0.2,behind=1", true, ""},
      {"", true, ""},
      {"aim=-1", false, "bot parameter aim: '-1'"},
      {"early=1.5", false, "bot parameter early"},
      {"reaction", false, "'reaction' is not key=value"},
      {"speed=3", false, "unknown bot parameter 'speed'"},
      {"choice=abc", false, "bot parameter choice: 'abc'"},
  };
  for (const Case& c : cases) {
    BotSkill s;
    // Every case starts from a new casual profile, so no earlier change carries over.
    ASSERT_TRUE(BotSkill::FromName("casual", s));
    std::string error;
    EXPECT_EQ(s.Apply(c.text, error), c.ok) << c.text;
    // An empty expected text is found in any message, so the accepted cases check only the result.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
  }
  BotSkill s;
  BotSkill::FromName("casual", s);
  std::string error;
  ASSERT_TRUE(s.Apply("reaction=0.5,aim=2", error));
  EXPECT_DOUBLE_EQ(s.reaction, 0.5);
  EXPECT_FLOAT_EQ(s.aimError, 2.0f);
  // The plus sign marks a profile whose values were changed.
  EXPECT_EQ(s.name, "casual+");
  // What Describe writes, Apply reads back to the same skill.
  BotSkill back;
  // No profile is loaded into back first, so the text alone must carry the compared values.
  ASSERT_TRUE(back.Apply(s.Describe(), error)) << error;
  EXPECT_DOUBLE_EQ(back.reaction, s.reaction);
  EXPECT_FLOAT_EQ(back.aimError, s.aimError);
  EXPECT_FLOAT_EQ(back.dragSpeed, s.dragSpeed);
  EXPECT_FLOAT_EQ(back.missBehind, s.missBehind);
}
