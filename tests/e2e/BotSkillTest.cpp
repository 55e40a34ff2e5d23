// The bot's skill profiles: how each one plays, and the parameters read from the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "BotSkill.h"
#include "GameRun.h"
#include "grab/Taker.h"
#include "kit/TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/EventSystem.h"

namespace {

// How the bot's finger moved over the first level: when it touched the screen and how fast it
// dragged, read from the pointer the game was given, as a player's would be watched.
struct Finger {
  double tap = -1;        // game time of the first press (the one that starts the level)
  double firstAim = -1;   // of the second: the first press that aims
  double fastest = 0;     // pixels per second while down
  int framesHolding = 0;  // frames in which the controller held an item, its take complete
};

Finger Watch(const std::string& profile, const std::string& dir) {
  GameOptions o;
  o.bot = GameOptions::BotMode::Play;
  EXPECT_TRUE(BotSkill::FromName(profile, o.skill));
  if (o.skill.idle) o.bot = GameOptions::BotMode::Idle;
  o.frames = 600;
  o.prefs = dir + "/prefs.json";
  o.persistentDataPath = dir + "/player";
  o.data = "data";
  Finger f;
  GameRun run(o);
  std::string error;
  EXPECT_TRUE(run.Start(error)) << error;
  if (!error.empty()) return f;
  Log::SetEcho(false, false);
  bool wasDown = false;
  int presses = 0;
  Vector2 last;
  double lastTime = 0;
  while (run.Step()) {
    const double t = Time::TimeSinceStart();
    const bool down = Pointer::IsDown();
    const Vector2 p = Pointer::Position();
    if (down && !wasDown && ++presses <= 2) (presses == 1 ? f.tap : f.firstAim) = t;
    if (down && wasDown && t > lastTime) f.fastest = std::fmax(f.fastest, (p - last).Magnitude() / (t - lastTime));
    if (Taker* taker = run.GetEngine().FindFirstActive<Taker>()) f.framesHolding += taker->Holding() ? 1 : 0;
    wasDown = down;
    last = p;
    lastTime = t;
  }
  run.Finish();
  return f;
}

}  // namespace

// Each profile plays with its limits: it aims no sooner than its reaction and choice times
// after the level starts (and not much later), its finger drags no faster than its hand, the
// machine has neither limit, and the idle player never holds anything.
TEST(BotSkill, EachProfileWaitsItsReactionAndDragsNoFasterThanItsHand) {
  TempFolder folder("botskill");
  const double frame = 1.0 / 60;
  for (const char* name : {"machine", "expert", "casual", "novice", "idle"}) {
    SCOPED_TRACE(name);
    BotSkill skill;
    ASSERT_TRUE(BotSkill::FromName(name, skill));
    const Finger f = Watch(name, (folder.Path() / name).string());
    ASSERT_GE(f.tap, 0) << "the bot never touched the screen";
    if (skill.idle) {
      EXPECT_EQ(f.framesHolding, 0);
      continue;
    }
    ASSERT_GE(f.firstAim, 0) << "the bot never aimed";
    EXPECT_GT(f.framesHolding, 0);
    const double wait = skill.reaction + skill.choiceTime;
    EXPECT_GE(f.firstAim - f.tap, wait - frame / 2);
    EXPECT_LE(f.firstAim - f.tap, wait + 0.25);
    BotSkill expert;
    BotSkill::FromName("expert", expert);
    if (skill.dragSpeed > 0) {
      EXPECT_LE(f.fastest, skill.dragSpeed * 1.01);
      EXPECT_GT(f.fastest, skill.dragSpeed * 0.9) << "the finger never reached its hand's speed";
    } else {
      EXPECT_GT(f.fastest, expert.dragSpeed) << "the machine drags no faster than a hand";
    }
  }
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
