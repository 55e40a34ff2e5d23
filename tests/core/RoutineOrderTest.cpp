/*
 * Checks the order in which routines of one host resume when several are due in the same frame,
 * and that stopping, deactivating or destroying takes effect within that frame. The routines write
 * to a log owned by the test, which is compared after a set number of frames. The frame time is
 * fixed, so waits in seconds fall on known frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/TestEngine.h"
#include "platform/core/Log.h"

namespace {
class Host : public Behaviour {};
class RoutineOrder : public EngineTest {
 protected:
  // An eighth of a second is exact in binary, so a wait of 0.125 is due after one frame and 0.25
  // after two, with no rounding.
  EngineOptions Options() override { return EngineOptions{.frameTime = 0.125f}; }
};

// The tag is taken by value, so the coroutine keeps its own copy across the wait; a reference to a
// temporary would dangle by then. The log must outlive the routine.
Routine LogAfterSeconds(std::vector<std::string>* log, std::string tag, double s) {
  co_await WaitSeconds(s);
  log->push_back(tag);
}
Routine LogAfterFrame(std::vector<std::string>* log, std::string tag) {
  co_await NextFrame();
  log->push_back(tag);
}
// Runs `step` after one frame, then logs; the step may stop this very routine.
Routine StepThenLog(std::vector<std::string>* log, std::string tag, std::function<void()> step) {
  co_await NextFrame();
  step();
  // Runs even if step() has just stopped this routine: the code goes on to its next co_await, and
  // what is cut off is everything after that.
  log->push_back(tag + " after step");
  co_await NextFrame();
  log->push_back(tag + " next frame");
}
}  // namespace

TEST_F(RoutineOrder, DueRoutinesOfOneHostResumeInStartOrderWhateverTheyWaitOn) {
  MakeScene();
  auto* h = SceneObject::Create("h")->AddComponent<Host>();
  std::vector<std::string> log;
  h->StartRoutine(LogAfterSeconds(&log, "seconds", 0.125));
  h->StartRoutine(LogAfterFrame(&log, "frame"));
  h->StartRoutine(LogAfterSeconds(&log, "zero", 0));
  engine->Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"seconds", "frame", "zero"}));
}

TEST_F(RoutineOrder, AStoppedRoutineRunsNothingMoreEvenWhenStoppedFromItsOwnStep) {
  MakeScene();
  SceneObject* o = SceneObject::Create("h");
  auto* h = o->AddComponent<Host>();
  std::vector<std::string> log;
  // Shared, because the lambda needs the handle before StartRoutine has returned it. The step
  // waits a frame first, so the handle is filled in by the time it is used.
  auto self = std::make_shared<RoutineHandle>();
  *self = h->StartRoutine(StepThenLog(&log, "self", [h, self] { h->StopRoutine(*self); }));
  // A routine due later in the same frame, stopped by an earlier one, does not resume.
  auto victim = std::make_shared<RoutineHandle>();
  h->StartRoutine(StepThenLog(&log, "killer", [h, victim] { h->StopRoutine(*victim); }));
  *victim = h->StartRoutine(LogAfterFrame(&log, "victim"));
  // Deactivating the host from a step ends that routine too.
  h->StartRoutine(StepThenLog(&log, "deactivator", [o] { o->SetActive(false); }));
  engine->Frames(3);
  // The victim was due between killer and deactivator and is missing. No "next frame" line
  // appears, not even the killer's, since the host went inactive in that same frame.
  EXPECT_EQ(log, (std::vector<std::string>{"self after step", "killer after step", "deactivator after step"}));
  EXPECT_FALSE(self->IsRunning());
  EXPECT_FALSE(victim->IsRunning());
}

TEST_F(RoutineOrder, HostsAreIndependent) {
  MakeScene();
  auto* a = SceneObject::Create("a")->AddComponent<Host>();
  auto* b = SceneObject::Create("b")->AddComponent<Host>();
  std::vector<std::string> log;
  a->StartRoutine(LogAfterSeconds(&log, "a", 0.25));
  RoutineHandle hb = b->StartRoutine(LogAfterSeconds(&log, "b", 0.25));
  a->StopRoutine(hb);  // not a's routine: nothing happens
  b->StopAllRoutines();
  engine->Frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

namespace {
// Starts a routine on itself while it is being destroyed.
class LastWish : public Behaviour {
 public:
  std::vector<std::string>* log = nullptr;
  RoutineHandle started;
  void OnDestroy() override { started = StartRoutine(LogAfterFrame(log, "after death")); }
};
}  // namespace

TEST_F(RoutineOrder, AHostBeingDestroyedStartsNoRoutine) {
  MakeScene();
  SceneObject* o = SceneObject::Create("h");
  auto* h = o->AddComponent<LastWish>();
  std::vector<std::string> log;
  h->log = &log;
  engine->Destroy(o);
  // Carries out the destruction and so calls OnDestroy. The two frames after it would give a
  // wrongly started routine time to log.
  engine->Frame();
  engine->Frames(2);
  EXPECT_TRUE(log.empty());
  EXPECT_GE(Log::ErrorCount(), 1);
}
