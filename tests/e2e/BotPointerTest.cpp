// The bot plays only as a finger would: through the pointer. With every pointer event
// dropped before the game sees it, the bot takes nothing and the view does not turn; with
// them delivered, the same run takes an item and turns the view within the same frames, so
// the first half cannot pass for want of time.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GameRun.h"
#include "grab/CameraRotator.h"
#include "grab/Taker.h"
#include "kit/TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/Log.h"
#include "platform/ui/EventSystem.h"

namespace {

// Runs before the event system in the input step and throws its queue away.
class DropPointerInput : public EngineSystem {
 public:
  void ProcessInput() override { EventSystem::Current()->DropQueuedInput(); }
  int Order() const override { return -100; }
};

struct Watched {
  int framesWithATake = 0;  // frames in which the controller was taking or holding an item
  float largestTurn = 0;    // degrees the view moved from where the level set it
  bool sawController = false;
};

Watched Play(const std::string& dir, bool dropPointer) {
  GameOptions o;
  o.bot = GameOptions::BotMode::Play;
  o.seed = 1;
  o.frames = 900;  // 15 s of game time: the first take comes within a few seconds
  o.prefs = dir + "/prefs.json";
  o.persistentDataPath = dir + "/player";
  o.data = "data";
  Watched w;
  GameRun run(o);
  std::string error;
  EXPECT_TRUE(run.Start(error)) << error;
  if (!error.empty()) return w;
  Log::SetEcho(false, false);
  if (dropPointer) run.GetEngine().AddSystem<DropPointerInput>();
  bool haveStart = false;
  Vector3 start;
  while (run.Step()) {
    Taker* taker = run.GetEngine().FindFirstActive<Taker>();
    CameraRotator* rotator = run.GetEngine().FindFirstActive<CameraRotator>();
    if (!taker || !rotator) continue;
    w.sawController = true;
    if (taker->CurrentTakenObject()) ++w.framesWithATake;
    Vector3 e = rotator->EulerAngles();
    if (!haveStart) start = e, haveStart = true;
    w.largestTurn = std::fmax(w.largestTurn, std::fmax(std::fabs(e.x - start.x), std::fabs(e.y - start.y)));
  }
  run.Finish();
  return w;
}

}  // namespace

TEST(BotPointer, WithThePointerTakenAwayTheBotTakesNothingAndTurnsNothing) {
  TempFolder folder("botpointer");
  Watched dropped = Play(folder.string() + "/dropped", true);
  ASSERT_TRUE(dropped.sawController);
  EXPECT_EQ(dropped.framesWithATake, 0) << "the bot took an item without the pointer";
  EXPECT_LT(dropped.largestTurn, 0.01f) << "the bot turned the view without the pointer";

  Watched delivered = Play(folder.string() + "/delivered", false);
  ASSERT_TRUE(delivered.sawController);
  EXPECT_GT(delivered.framesWithATake, 0) << "with the pointer the bot took nothing in the same frames";
  EXPECT_GT(delivered.largestTurn, 1.0f) << "with the pointer the bot never turned the view";
}
