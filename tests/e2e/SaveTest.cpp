// Saves across builds: a save of the first builds (no version) plays on from its level with
// its money and is written back with a version; a save of a newer build stops the game and
// stays byte for byte as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameRun.h"
#include "flow/Progress.h"
#include "flow/Wallet.h"
#include "kit/FileKit.h"
#include "kit/TempFolder.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace {

using filekit::ReadAll;
using filekit::WriteAll;

const std::string Fixtures = "tests/fixtures/saves/";

GameOptions Options(const TempFolder& dir) {
  GameOptions o;
  o.bot = GameOptions::BotMode::Play;
  o.levels = 1;
  o.prefs = (dir.Path() / "prefs.json").string();
  o.persistentDataPath = (dir.Path() / "player").string();
  return o;
}

TEST(Saves, ASaveWithoutVersionPlaysOnFromItsLevelWithItsMoney) {
  TempFolder dir("save-today");
  GameOptions o = Options(dir);
  WriteAll(o.prefs, ReadAll(Fixtures + "today.json"));
  GameRun run(o);
  std::string error;
  ASSERT_TRUE(run.Start(error)) << error;
  EXPECT_EQ(Progress::CurrentLevelIndex(), 12);
  EXPECT_EQ(Progress::MaxCompletedLevelIndex(), 11);
  EXPECT_EQ(Wallet::Money(), 2350);
  Log::SetEcho(false, false);
  run.RunToEnd();
  run.Finish();
  ASSERT_EQ(run.Problem(), "");
  ASSERT_EQ(run.Results().size(), 1u);
  EXPECT_EQ(run.Results()[0].index, 12);

  std::string saved = ReadAll(o.prefs);
  EXPECT_NE(saved.find("\"version\": " + std::to_string(PrefsFormatVersion)), std::string::npos) << saved;
  // What the run did not touch is kept.
  EXPECT_NE(saved.find("\"MusicMuted\": 1"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"VibrationEnabled\": 0"), std::string::npos) << saved;
  if (run.Results()[0].won) {
    EXPECT_GT(Wallet::Money(), 2350);
  }
}

TEST(Saves, ASaveOfANewerBuildIsRefusedAndLeftAsItIs) {
  TempFolder dir("save-newer");
  GameOptions o = Options(dir);
  const std::string newer = ReadAll(Fixtures + "newer.json");
  WriteAll(o.prefs, newer);
  {
    GameRun run(o);
    std::string error;
    Log::SetEcho(false, false);
    EXPECT_FALSE(run.Start(error));
    EXPECT_NE(error.find("prefs.json: written by a newer build of the game (save version 7, this build reads up to"),
              std::string::npos)
        << error;
    run.Finish();
  }
  EXPECT_EQ(ReadAll(o.prefs), newer);
  EXPECT_FALSE(std::filesystem::exists(o.prefs + ".corrupt"));
}

}  // namespace
