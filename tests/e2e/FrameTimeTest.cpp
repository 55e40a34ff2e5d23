#include <gtest/gtest.h>

#include "GameRun.h"
#include "kit/TestEngine.h"

namespace {
class StepCounter : public Behaviour {
 public:
  int steps = 0;
  void PhysicsUpdate() override { ++steps; }
};

class FrameTime : public EngineTest {};
}  // namespace

// A displayed frame stands for the real time it took, up to the engine's steps in one frame.
TEST(GameRunFrameTime, RealTimeUpToTheStepsOfOneFrame) {
  struct Case {
    double elapsed;
    float want;
  } cases[] = {{1.0 / 60, 1.0f / 60}, {1.0 / 15, 1.0f / 15}, {0.15, 0.15f}, {0.5, 0.16f}, {-0.01, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(GameRun::FrameTime(c.elapsed, 0.02f), c.want) << c.elapsed;
}

// At 15 frames a second, and on a slow frame of 150 ms, game time keeps pace with real time.
TEST_F(FrameTime, GameTimeKeepsPaceAtFifteenFramesASecond) {
  MakeScene();
  auto* counter = SceneObject::Create("Counter")->AddComponent<StepCounter>();
  engine->Frame(0);  // its Start
  for (int i = 0; i < 15; ++i) engine->Frame(GameRun::FrameTime(1.0 / 15, 0.02f));
  EXPECT_NEAR(counter->steps, 50, 1);
  counter->steps = 0;
  engine->Frame(GameRun::FrameTime(0.15, 0.02f));
  engine->Frame(GameRun::FrameTime(0.15, 0.02f));
  EXPECT_NEAR(counter->steps, 15, 1);
}
