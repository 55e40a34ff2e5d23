/*
 * Checks the basic contract of routines: when steps run, how waits count, and what ends or refuses
 * a routine. A test starts coroutines on a host component, advances the engine by whole frames and
 * reads what they wrote to a local log. Starting a routine already runs it up to its first wait,
 * so some entries are there before any frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kit/TestEngine.h"
#include "platform/core/Log.h"

namespace {
class Host : public Behaviour {};
using Routines = EngineTest;

// Logs n numbered steps and then an end line, so it needs n frames after the start to finish. With
// n = 2 and tag "a" that is a0 at once, then a1, then aend.
Routine Steps(std::vector<std::string>* log, std::string tag, int n) {
  for (int i = 0; i < n; ++i) {
    log->push_back(tag + std::to_string(i));
    co_await NextFrame();
  }
  log->push_back(tag + "end");
}

Routine After(std::vector<std::string>* log, double s) {
  co_await WaitSeconds(s);
  log->push_back("waited");
}
}  // namespace

TEST_F(Routines, FirstStepRunsInsideStartThenOnePerFrameInStartOrder) {
  MakeScene();
  auto* h = SceneObject::Create("h")->AddComponent<Host>();
  std::vector<std::string> log;
  h->StartRoutine(Steps(&log, "a", 2));
  h->StartRoutine(Steps(&log, "b", 1));
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0"}));
  engine->Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0", "a1", "bend"}));
  engine->Frame();
  EXPECT_EQ(log.back(), "aend");
}

TEST_F(Routines, SecondsOfScaledTimeZeroWaitsOneFrame) {
  MakeScene();
  auto* h = SceneObject::Create("h")->AddComponent<Host>();
  std::vector<std::string> log;
  h->StartRoutine(After(&log, 0));
  EXPECT_TRUE(log.empty());
  engine->Frame();
  EXPECT_EQ(log.size(), 1u);
  log.clear();
  h->StartRoutine(After(&log, 1.0));
  // A wait of one second is not over after 59 frames and is over after the 60th, so a default
  // frame counts as a sixtieth of a second.
  for (int i = 0; i < 59; ++i) engine->Frame();
  EXPECT_TRUE(log.empty());
  engine->Frame();
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(Routines, StopAndDeactivationEndRoutinesForGood) {
  MakeScene();
  SceneObject* o = SceneObject::Create("h");
  auto* h = o->AddComponent<Host>();
  std::vector<std::string> log;
  RoutineHandle a = h->StartRoutine(Steps(&log, "a", 5));
  h->StopRoutine(a);
  EXPECT_FALSE(a.IsRunning());
  h->StartRoutine(After(&log, 0.1));
  o->SetActive(false);
  // Switching the host back on does not revive the routine: the 20 frames below are well past its
  // 0.1 seconds, yet nothing is logged.
  o->SetActive(true);
  engine->Frames(20);
  EXPECT_EQ(log, (std::vector<std::string>{"a0"}));
  // Disabling the behaviour alone does not stop its routines.
  h->StartRoutine(After(&log, 0));
  h->SetEnabled(false);
  engine->Frame();
  EXPECT_EQ(log.back(), "waited");
}

TEST_F(Routines, StartingTwiceAndOnInactiveHostsIsRefused) {
  MakeScene();
  SceneObject* o = SceneObject::Create("h");
  auto* h = o->AddComponent<Host>();
  std::vector<std::string> log;
  Routine r = Steps(&log, "a", 1);
  EXPECT_TRUE(h->StartRoutine(std::move(r)));
  // The first call moved the coroutine out of r, so there is nothing left to start.
  EXPECT_FALSE(h->StartRoutine(std::move(r)));
  o->SetActive(false);
  EXPECT_FALSE(h->StartRoutine(Steps(&log, "b", 1)));
  // There is no "b0", so a refused routine does not run even its first step.
  EXPECT_EQ(log, (std::vector<std::string>{"a0"}));
  EXPECT_GE(Log::ErrorCount(), 2);
}

TEST_F(Routines, DestroyingTheHostMidWaitNeverResumes) {
  MakeScene();
  SceneObject* o = SceneObject::Create("h");
  auto* h = o->AddComponent<Host>();
  std::vector<std::string> log;
  h->StartRoutine(After(&log, 0.05));
  engine->Destroy(o);
  // Ten frames go well beyond the wait of 0.05 seconds, about three frames, so a routine that
  // outlived its host would have logged by now.
  engine->Frames(10);
  EXPECT_TRUE(log.empty());
}
