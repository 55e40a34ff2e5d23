// The weight of a hit: a stop of the game's clock for a hit, slow motion for the last kill,
// both in real time and only where a player watches (never in headless runs, whose bodies
// hashes are pinned), and none of it once the player has switched motion effects off.

#include <gtest/gtest.h>

#include "kit/TestEngine.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Time.h"
#include "platform/prefs/Prefs.h"
#include "services/EffectSettings.h"
#include "services/GameFeel.h"

namespace {
class WatchedFeel : public EngineTest {
 protected:
  EngineOptions Options() override {
    EngineOptions o;
    o.headless = false;
    o.frameTime = 0.01f;
    return o;
  }
  // Only what the feel reaches: the clock, the preference store and the mixer for the sting
  // (there may be no sound device; the mix then goes nowhere).
  void AddSystems(Engine& e) override {
    Prefs::Install(e);
    e.AddSystem<AudioMixer>();
  }
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
    feel = GameFeel::Instance();
    engine->Frame();
  }
  // Frames of 10 ms until the clock runs at full speed again; the seconds that took.
  double SecondsUntilFullSpeed() {
    double start = Time::UnscaledTime();
    for (int i = 0; i < 500 && Time::TimeScale() != 1; ++i) engine->Frame();
    return Time::UnscaledTime() - start;
  }
  GameFeel* feel = nullptr;
};
using HeadlessFeel = EngineTest;
}  // namespace

TEST_F(WatchedFeel, AHitStopsTheClockBrieflyAndTheLastKillSlowsIt) {
  GameFeel::Hit(12, true);
  EXPECT_EQ(Time::TimeScale(), 0);
  EXPECT_NEAR(SecondsUntilFullSpeed(), 0.07, 0.015);
  GameFeel::Hit(12, false);
  EXPECT_NEAR(SecondsUntilFullSpeed(), 0.05, 0.015);

  // The last kill's hit stops the clock; the slow motion follows the stop and outlasts it.
  GameFeel::Hit(12, true);
  GameFeel::LastKill();
  EXPECT_EQ(Time::TimeScale(), 0);
  for (int i = 0; i < 10; ++i) engine->Frame();
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.3f);
  EXPECT_NEAR(SecondsUntilFullSpeed(), 0.7, 0.02);
}

TEST_F(WatchedFeel, SwitchedOffNothingTouchesTheClockAndTheChoiceIsKept) {
  feel->SetMotionEnabled(false);
  EXPECT_EQ(Prefs::GetInt(EffectSettings::ShakeKey, -1), 0);
  EXPECT_EQ(Prefs::GetInt(EffectSettings::SlowMotionKey, -1), 0);
  GameFeel::Hit(12, true);
  GameFeel::LastKill();
  EXPECT_EQ(Time::TimeScale(), 1);
  // Switching off in the middle of a slow motion gives the clock back at once.
  feel->SetMotionEnabled(true);
  GameFeel::LastKill();
  EXPECT_LT(Time::TimeScale(), 1);
  feel->SetMotionEnabled(false);
  EXPECT_EQ(Time::TimeScale(), 1);
}

TEST_F(WatchedFeel, AClockHeldBySomeoneElseIsLeftAlone) {
  // The settings panel stops time while it is open: a hit then neither starts nor ends a stop.
  Time::SetTimeScale(0);
  GameFeel::Hit(12, true);
  for (int i = 0; i < 20; ++i) engine->Frame();
  EXPECT_EQ(Time::TimeScale(), 0);
  Time::SetTimeScale(1);
}

TEST_F(HeadlessFeel, HeadlessRunsKeepTheirClock) {
  MakeScene();
  GameFeel::Hit(12, true);
  EXPECT_EQ(Time::TimeScale(), 1);
}
