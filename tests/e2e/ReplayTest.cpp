// Replays: the file holds what it was given, a damaged or foreign one is refused, and a
// recorded run played back ends with the same bodies.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "GameRun.h"
#include "Replay.h"
#include "kit/TempFolder.h"
#include "platform/core/Log.h"

namespace {

Replay Sample() {
  Replay r;
  r.build = ReplayBuildId();
  r.data = 0x0123456789abcdefull;
  r.seed = 77;
  r.screenWidth = 540;
  r.screenHeight = 1170;
  r.debug = true;
  r.prefs = {{"CurrentLevel", int32_t(4)}, {"Money", std::string("1250")}, {"Low", int32_t(-2147483647 - 1)}};
  r.frames = 4000;
  r.bodies = 0xfeedfacecafebeefull;
  // A tap, a drag with fractional, negative and far positions, a second finger, a long gap.
  r.events = {{3, 0, 0, 270.5f, 600.25f},  {3, 2, 0, 270.5f, 600.25f},     {40, 0, 0, 100, 100},
              {41, 1, 0, 103.125f, 98.f},  {42, 1, 0, -5.f, 1e6f},         {42, 0, 1, 10, 10},
              {43, 2, 1, 10, 10},          {3900, 2, 0, 0.0001f, -0.0f}};
  r.settles = {0, 1, 300, 3999};
  r.frameTimes.assign(2000, 8);
  r.frameTimes[5] = 9;
  r.frameTimes.resize(4000, 48);
  return r;
}

TEST(Replay, KeepsEverythingItIsGiven) {
  Replay in = Sample();
  std::string bytes = EncodeReplay(in), error;
  Replay out;
  ASSERT_TRUE(DecodeReplay(bytes, out, error)) << error;
  EXPECT_EQ(out.build, in.build);
  EXPECT_EQ(out.data, in.data);
  EXPECT_EQ(out.seed, in.seed);
  EXPECT_EQ(out.screenWidth, in.screenWidth);
  EXPECT_EQ(out.screenHeight, in.screenHeight);
  EXPECT_EQ(out.debug, in.debug);
  EXPECT_EQ(out.prefs, in.prefs);
  EXPECT_EQ(out.frames, in.frames);
  EXPECT_EQ(out.bodies, in.bodies);
  ASSERT_EQ(out.events.size(), in.events.size());
  for (size_t i = 0; i < in.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out.events[i].frame, in.events[i].frame);
    EXPECT_EQ(out.events[i].kind, in.events[i].kind);
    EXPECT_EQ(out.events[i].pointerId, in.events[i].pointerId);
    // Bit for bit: a replay plays the same only with the very same positions.
    EXPECT_EQ(std::memcmp(&out.events[i].x, &in.events[i].x, 4), 0);
    EXPECT_EQ(std::memcmp(&out.events[i].y, &in.events[i].y, 4), 0);
  }
  EXPECT_EQ(out.settles, in.settles);
  EXPECT_EQ(out.frameTimes, in.frameTimes);
  // 4000 frame times in three runs take a few bytes, not one or two per frame.
  EXPECT_LT(bytes.size(), 200u);
}

TEST(Replay, RefusesDamagedBytes) {
  const std::string whole = EncodeReplay(Sample());
  std::string error;
  Replay r;
  // Every cut short of the whole, and trailing bytes.
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(DecodeReplay(whole.substr(0, n), r, error));
  }
  EXPECT_FALSE(DecodeReplay(whole + "x", r, error));
  std::string notOne = whole;
  notOne[0] = 'X';
  EXPECT_FALSE(DecodeReplay(notOne, r, error));
  EXPECT_EQ(error, "not a replay file");
  std::string newer = whole;
  newer[4] = 9;
  EXPECT_FALSE(DecodeReplay(newer, r, error));
  EXPECT_NE(error.find("replay format 9"), std::string::npos) << error;
}

TEST(Replay, RefusesAnotherBuildOrData) {
  TempFolder dir("replay-data");
  std::filesystem::create_directories(dir.Path() / "levels");
  std::ofstream(dir.Path() / "levels/one.json") << "{}";
  Replay r = Sample();
  r.data = DataFolderHash(dir.Path().string());
  std::string why;
  EXPECT_TRUE(ReplayFits(r, dir.Path().string(), why)) << why;

  std::ofstream(dir.Path() / "levels/one.json") << "{ }";
  EXPECT_FALSE(ReplayFits(r, dir.Path().string(), why));
  EXPECT_NE(why.find("other level data"), std::string::npos) << why;

  r.data = DataFolderHash(dir.Path().string());
  r.build = "0000000000000000";
  EXPECT_FALSE(ReplayFits(r, dir.Path().string(), why));
  EXPECT_NE(why.find("another build"), std::string::npos) << why;
}

struct Played {
  uint64_t bodies = 0;
  long long frames = 0;
  size_t levels = 0;
};

Played Play(GameOptions o) {
  Played out;
  GameRun run(o);
  std::string error;
  EXPECT_TRUE(run.Start(error)) << error;
  if (!error.empty()) return out;
  Log::SetEcho(false, false);
  run.RunToEnd();
  run.Finish();
  EXPECT_EQ(run.Problem(), "");
  out.bodies = run.BodiesHash();
  out.frames = run.FrameCount();
  out.levels = run.Results().size();
  return out;
}

// A bot that takes, throws and misses, from a level past the first, with money stored: the
// replay starts from the same store and gives the same hand.
TEST(Replay, PlaysBackTheRecordedRun) {
  TempFolder dir("replay-run");
  GameOptions o;
  o.bot = GameOptions::BotMode::Play;
  BotSkill::FromName("casual", o.skill);
  o.levels = 2;
  o.seed = 9;
  o.memoryPrefs = true;
  o.startLevel = 3;
  o.persistentDataPath = (dir.Path() / "player").string();
  o.recordReplay = (dir.Path() / "run.replay").string();
  Played original = Play(o);
  ASSERT_EQ(original.levels, 2u);

  auto replay = std::make_shared<Replay>();
  std::string error;
  ASSERT_TRUE(ReadReplayFile(o.recordReplay, *replay, error)) << error;
  EXPECT_TRUE(ReplayFits(*replay, "data", error)) << error;
  EXPECT_EQ(replay->bodies, original.bodies);
  EXPECT_EQ(replay->frames, original.frames);
  EXPECT_FALSE(replay->events.empty());

  GameOptions p;
  p.replay = replay;
  p.seed = replay->seed;
  p.persistentDataPath = o.persistentDataPath;
  Played again = Play(p);
  EXPECT_EQ(again.frames, original.frames);
  EXPECT_EQ(again.levels, original.levels);
  EXPECT_EQ(again.bodies, original.bodies);
}

// Upgrades change the play (the same seed runs otherwise) and live in the store a replay starts
// from, so a replay of an upgraded run gives the same hand without being told of them.
TEST(Replay, AnUpgradedRunPlaysItsOwnWayAndBackAgain) {
  TempFolder dir("replay-upgraded");
  GameOptions o;
  o.bot = GameOptions::BotMode::Play;
  BotSkill::FromName("casual", o.skill);
  o.levels = 1;
  o.seed = 4;
  o.memoryPrefs = true;
  o.startLevel = 4;
  o.persistentDataPath = (dir.Path() / "player").string();
  Played plain = Play(o);
  o.upgrades = "max";
  o.recordReplay = (dir.Path() / "run.replay").string();
  Played upgraded = Play(o);
  ASSERT_EQ(upgraded.levels, 1u);
  EXPECT_NE(upgraded.bodies, plain.bodies);

  auto replay = std::make_shared<Replay>();
  std::string error;
  ASSERT_TRUE(ReadReplayFile(o.recordReplay, *replay, error)) << error;
  GameOptions p;
  p.replay = replay;
  p.seed = replay->seed;
  p.persistentDataPath = o.persistentDataPath;
  EXPECT_EQ(Play(p).bodies, upgraded.bodies);
}

// The drag sensitivity is part of the store a replay starts from: a person's replay with a
// changed one plays back the same each time, and turns otherwise than at the designed one. A
// bot plays at the designed turn whatever the store says, so its runs (and the hashes pinned
// on them) do not move, and its replay carries no sensitivity of its own.
TEST(Replay, CarriesTheDragSensitivityAndBotsIgnoreIt) {
  TempFolder dir("replay-drag");
  auto botRun = [&](const std::string& name, const char* prefsText) {
    GameOptions o;
    o.bot = GameOptions::BotMode::Play;
    BotSkill::FromName("expert", o.skill);
    o.levels = 1;
    o.seed = 4;
    o.startLevel = 1;
    o.prefs = (dir.Path() / (name + ".json")).string();
    std::ofstream(o.prefs) << prefsText;
    o.persistentDataPath = (dir.Path() / "player").string();
    o.recordReplay = (dir.Path() / (name + ".replay")).string();
    return std::make_pair(Play(o), o.recordReplay);
  };
  auto [designed, designedReplay] = botRun("designed", "{}");
  auto [faster, fasterReplay] = botRun("faster", R"({"version": 1, "ints": {"DragSensitivity": 180}})");
  EXPECT_EQ(faster.bodies, designed.bodies);
  EXPECT_EQ(faster.frames, designed.frames);

  auto replay = std::make_shared<Replay>();
  std::string error;
  ASSERT_TRUE(ReadReplayFile(fasterReplay, *replay, error)) << error;
  EXPECT_EQ(replay->prefs.count("DragSensitivity"), 0u);

  // The same hand on a player's store that turns at 180 %.
  replay->prefs["DragSensitivity"] = int32_t(180);
  auto playBack = [&] {
    GameOptions p;
    p.replay = replay;
    p.seed = replay->seed;
    p.persistentDataPath = (dir.Path() / "player").string();
    return Play(p);
  };
  Played once = playBack();
  Played twice = playBack();
  EXPECT_EQ(once.bodies, twice.bodies);
  EXPECT_EQ(once.frames, twice.frames);
  EXPECT_NE(once.bodies, designed.bodies);
}

}  // namespace
