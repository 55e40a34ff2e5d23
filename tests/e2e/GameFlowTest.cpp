// The whole game on the real data folder, headless, played by the bot through the pointer.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "app/GameSystems.h"
#include "enemies/DestroyableEntity.h"
#include "enemies/Enemy.h"
#include "flow/Progress.h"
#include "flow/Wallet.h"
#include "kit/TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  std::vector<LevelResult> rows;
  std::string table;
  uint64_t hash = 0;
  int errors = 0;
  std::string firstError;
  std::string problem;
  int storedLevel = 0;
  long long storedMoney = 0;
};

class GameFlow : public ::testing::Test {
 protected:
  GameOptions Options(GameOptions::BotMode bot, long long levels, uint64_t seed = 1) const {
    GameOptions o;
    o.bot = bot;
    o.levels = levels;
    o.seed = seed;
    o.prefs = dir + "/prefs.json";
    o.persistentDataPath = dir + "/player";
    o.data = "data";
    return o;
  }

  static Outcome Play(const GameOptions& o) {
    Outcome out;
    GameRun run(o);
    std::string error;
    EXPECT_TRUE(run.Start(error)) << error;
    if (!error.empty()) return out;
    Log::SetEcho(false, false);
    run.RunToEnd();
    run.Finish();
    out.rows = run.Results();
    out.table = run.Table();
    out.hash = run.BodiesHash();
    out.errors = Log::ErrorCount();
    for (const Log::Entry& e : Log::Entries())
      if (e.level == Log::Level::Error) {
        out.firstError = e.text;
        break;
      }
    out.problem = run.Problem();
    out.storedLevel = Progress::CurrentLevelIndex();
    out.storedMoney = static_cast<long long>(Wallet::Money());
    return out;
  }

  // A profile that has reached `level`, written the way the game writes it.
  void StoreLevel(int level) const {
    Engine engine;
    AddGameSystems(engine);
    Prefs::SetPath(dir + "/prefs.json");
    Prefs::SetInt(Progress::CurrentLevelIndexKey, level);
    Prefs::Save();
  }

  // The analytics events each outbox holds, in order, every one of them.
  std::vector<std::pair<std::string, std::vector<std::string>>> Outboxes() const {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    fs::path folder = fs::path(dir) / "player" / "analytics";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      std::ifstream in(f);
      std::vector<std::string> events;
      std::string line;
      while (std::getline(in, line))
        for (const char* name : {"Game_Start", "Level_Started", "Level_Completed", "Level_Failed"})
          if (line.find(std::string("\"name\":\"") + name + "\"") != std::string::npos) events.push_back(name);
      out.emplace_back(f.filename().string(), events);
    }
    return out;
  }

  TempFolder _folder{"e2e"};
  const std::string dir = _folder.string();
};

}  // namespace

TEST_F(GameFlow, WinsPayAdvanceAndSurviveARestartOfTheProgram) {
  Outcome first = Play(Options(GameOptions::BotMode::Play, 1));
  ASSERT_EQ(first.rows.size(), 1u) << first.problem;
  // A fresh profile starts at the first level with no money; the win pays 50 and moves on.
  EXPECT_EQ(first.rows[0].index, 0);
  EXPECT_EQ(first.rows[0].scene, "Level01");
  EXPECT_TRUE(first.rows[0].won);
  EXPECT_EQ(first.rows[0].money, 50);
  EXPECT_EQ(first.storedLevel, 1);

  // The next start of the program goes on from the stored level and balance; the third
  // level ends a group of three and pays 50 more.
  Outcome second = Play(Options(GameOptions::BotMode::Play, 2));
  ASSERT_EQ(second.rows.size(), 2u) << second.problem;
  EXPECT_EQ(second.rows[0].index, 1);
  EXPECT_EQ(second.rows[0].scene, "Level02");
  EXPECT_EQ(second.rows[0].money, 100);
  EXPECT_EQ(second.rows[1].index, 2);
  EXPECT_EQ(second.rows[1].money, 200);
  EXPECT_EQ(second.storedLevel, 3);
  EXPECT_EQ(second.storedMoney, 200);
}

TEST_F(GameFlow, ALevelLeftAloneIsLostAndRestarted) {
  // The first level waits for the player's first take; the second does not.
  StoreLevel(1);
  Outcome idle = Play(Options(GameOptions::BotMode::Idle, 2));
  ASSERT_EQ(idle.rows.size(), 2u) << idle.problem;
  for (const LevelResult& r : idle.rows) {
    EXPECT_EQ(r.index, 1);
    EXPECT_EQ(r.scene, "Level02");
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.throws, 0);
    EXPECT_EQ(r.kills, 0);
    EXPECT_EQ(r.money, 0);
  }
  EXPECT_EQ(idle.storedLevel, 1);
}

// The first level waits for a first take, so an idle run there never ends: the run gives up
// and names the level as its rows and the player do, counting from 1.
TEST_F(GameFlow, ALevelThatNeverEndsIsNamedByItsNumber) {
  GameOptions o = Options(GameOptions::BotMode::Idle, 1);
  o.levelTimeLimit = 2;
  Outcome run = Play(o);
  EXPECT_TRUE(run.rows.empty());
  EXPECT_EQ(run.problem, "level 1 did not end within 2 seconds of game time");
}

TEST_F(GameFlow, AfterTheLastLevelPlayWrapsToTheFirst) {
  StoreLevel(29);
  Outcome run = Play(Options(GameOptions::BotMode::Play, 2));
  ASSERT_EQ(run.rows.size(), 2u) << run.problem;
  EXPECT_EQ(run.rows[0].index, 29);
  EXPECT_EQ(run.rows[0].scene, "Level30");
  EXPECT_TRUE(run.rows[0].won);
  EXPECT_EQ(run.rows[1].index, 0);
  EXPECT_EQ(run.rows[1].scene, "Level01");
  EXPECT_EQ(run.storedLevel, 1);
}

TEST_F(GameFlow, AStartLevelIsStoredAndPlayedFirst) {
  GameOptions o = Options(GameOptions::BotMode::Play, 1);
  o.startLevel = 13;
  Outcome run = Play(o);
  ASSERT_EQ(run.rows.size(), 1u) << run.problem;
  EXPECT_EQ(run.rows[0].index, 13);
  EXPECT_EQ(run.rows[0].scene, "Level14");
  EXPECT_TRUE(run.rows[0].won) << run.table;
  EXPECT_GE(run.rows[0].enemies, run.rows[0].kills);
  EXPECT_EQ(run.storedLevel, 14);
}

TEST_F(GameFlow, AnalyticsOutboxesHoldTheGameAndLevelEventsInOrder) {
  Play(Options(GameOptions::BotMode::Play, 1));
  Play(Options(GameOptions::BotMode::Idle, 1));
  std::vector<std::string> expected = {"Game_Start", "Level_Started", "Level_Completed",
                                       "Game_Start", "Level_Started", "Level_Failed"};
  auto boxes = Outboxes();
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& [file, events] : boxes) EXPECT_EQ(events, expected) << file;
}

TEST_F(GameFlow, TheExpertBotWinsEveryLevelWithoutAnError) {
  GameOptions o = Options(GameOptions::BotMode::Play, 30);
  ASSERT_TRUE(BotSkill::FromName("expert", o.skill));
  Outcome run = Play(o);
  EXPECT_EQ(run.problem, "");
  ASSERT_EQ(run.rows.size(), 30u) << run.table;
  for (size_t i = 0; i < run.rows.size(); ++i) {
    EXPECT_EQ(run.rows[i].index, static_cast<int>(i)) << run.table;
    EXPECT_TRUE(run.rows[i].won) << run.table;
    EXPECT_GE(run.rows[i].kills, 1) << run.table;
  }
  EXPECT_EQ(run.errors, 0) << run.firstError;
}

TEST_F(GameFlow, TheSameSeedPlaysTheSameGame) {
  Outcome a = Play(Options(GameOptions::BotMode::Play, 3, 7));
  fs::remove(dir + "/prefs.json");
  Outcome b = Play(Options(GameOptions::BotMode::Play, 3, 7));
  ASSERT_EQ(a.rows.size(), 3u) << a.problem;
  EXPECT_EQ(a.table, b.table);
  EXPECT_EQ(a.hash, b.hash);
}

TEST_F(GameFlow, HitsShatterTheArmourOnEnemiesLimbs) {
  StoreLevel(5);
  GameRun run(Options(GameOptions::BotMode::Play, 1));
  std::string error;
  ASSERT_TRUE(run.Start(error)) << error;
  while (run.Results().empty() && run.Step()) {
  }
  ASSERT_EQ(run.Results().size(), 1u) << run.Problem();
  ASSERT_EQ(run.Results()[0].scene, "Level06");
  int pieces = 0, shattered = 0;
  for (Enemy* enemy : run.GetEngine().FindAllActive<Enemy>()) {
    // A shattered piece's own object goes inactive; its fragments take its place.
    std::vector<DestroyableEntity*> armour;
    enemy->GetObject()->GetComponentsInChildren<DestroyableEntity>(armour, true);
    for (DestroyableEntity* d : armour) {
      ++pieces;
      shattered += d->Destroyed() ? 1 : 0;
    }
  }
  EXPECT_EQ(pieces, 6);  // three armoured enemies, a helmet and a shield each
  // Each takes two hits; the first knocks a piece off, the second fells the enemy.
  EXPECT_GE(shattered, 3);
}

TEST_F(GameFlow, WithNothingNearTheBotTakesAnItemFromFarOff) {
  // These plays of the glass level once never ended: every item had been thrown wide to the
  // far border, the last enemy stood pressed against an unbroken pane, and the player took
  // nothing farther off than 40 m. The items there can be taken, and a player with nothing
  // nearer goes for them.
  for (uint64_t seed : {13u, 43u}) {
    SCOPED_TRACE(seed);
    GameOptions o = Options(GameOptions::BotMode::Play, 1, seed);
    ASSERT_TRUE(BotSkill::FromName("casual", o.skill));
    o.startLevel = 10;
    o.levelTimeLimit = 120;
    Outcome run = Play(o);
    ASSERT_EQ(run.rows.size(), 1u) << run.problem;
    EXPECT_EQ(run.rows[0].scene, "Level11");
    EXPECT_LT(run.rows[0].seconds, 60) << run.table;
  }
}
